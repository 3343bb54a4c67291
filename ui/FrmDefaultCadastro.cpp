/*
 * Runs one record operation per screen. incluir, alterar and excluir build the screen through
 * criar, open the dtsDefault dataset for the operation, run the screen modally and return
 * FRetornoCadastro. Confirmar posts or deletes and then commits; Cancelar cancels and rolls back.
 * Both end in Encerrar, which sets terminada_ so that the overridden done lets the close through.
 * A close that reaches done without terminada_ runs Desfazer first. The event override routes
 * widgets' status tips to statDefault.
 */
#include "ui/FrmDefaultCadastro.h"

#include "data/DataSet.h"
#include "ui/DataSource.h"

#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace varmet::ui {

namespace {

const char* kSemDataSetTela = "DataSet não foi setado na tela de cadastro, favor corrigir.";
const char* kSemDataSetOperacao =
    "DataSet não foi assinalado no formulário de cadastro, favor corrigir.";
const char* kErroConfirmar = "Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n";

// True for an empty string or one made only of blanks, tabs and line breaks.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

data::DataSet* exigirDataSet(data::DataSet* ds) {
    if (!ds) throw std::runtime_error(kSemDataSetTela);
    return ds;
}

} // namespace

TfrmDefaultCadastro::TfrmDefaultCadastro(data::DataSet* dataSet, QWidget* parent,
                                         config::Dialogos* dialogos)
    : TfrmDefaultClean(parent, dialogos) {
    // Checked before any widget is built, so a screen without a dataset fails in its constructor.
    exigirDataSet(dataSet);
    // Widgets are owned by the dialog (Qt parents).
    dtsDefault = new TDataSource(this);
    dtsDefault->setObjectName("dtsDefault");
    dtsDefault->setDataSet(dataSet);

    auto* corpo = new QVBoxLayout(pnlCorpo);
    corpo->setContentsMargins(4, 4, 4, 4);
    pageDefault = new QTabWidget(pnlCorpo);
    pageDefault->setObjectName("pageDefault");
    tabDefault = new QWidget(pageDefault);
    tabDefault->setObjectName("tabDefault");
    pageDefault->addTab(tabDefault, "Principal");
    corpo->addWidget(pageDefault);

    statDefault = new QStatusBar(this);
    statDefault->setObjectName("statDefault");
    statDefault->setSizeGripEnabled(false);
    statDefault->setMinimumWidth(200);
    // One line of hint text: an empty status bar would otherwise shrink to its frame.
    statDefault->setMinimumHeight(statDefault->fontMetrics().height() + 8);
    layoutTela_->addWidget(statDefault);

    btnConfirmar->setToolTip("Confirma operação atual");
    btnConfirmar->setStatusTip("Confirma operação atual");
    btnCancelar->setToolTip("Cancela operação atual");
    btnCancelar->setStatusTip("Cancela operação atual");
}

std::unique_ptr<TfrmDefaultCadastro> TfrmDefaultCadastro::criar(const Fabrica& tela) {
    // An empty factory builds the base screen with no dataset, and that constructor throws
    // kSemDataSetTela. A factory that returns null gets the same message here.
    std::unique_ptr<TfrmDefaultCadastro> f =
        tela ? tela() : std::make_unique<TfrmDefaultCadastro>(nullptr);
    if (!f) throw std::runtime_error(kSemDataSetTela);
    return f;
}

data::DataSet& TfrmDefaultCadastro::dataSetOperacao() const {
    data::DataSet* ds = dtsDefault->dataSet();
    if (!ds) throw std::runtime_error(kSemDataSetOperacao);
    return *ds;
}

TRetornoCadastro TfrmDefaultCadastro::incluir(const Fabrica& tela, const std::string& campoChave) {
    std::unique_ptr<TfrmDefaultCadastro> f = criar(tela);
    // Throws before the dataset is touched if the data source no longer has a dataset.
    data::DataSet& ds = f->dataSetOperacao();
    f->FOperacao = data::TOperacao::TIncluir;
    f->FCampoChave = campoChave;
    ds.close();
    // No key: the set holds no row (a key left from an earlier operation is cleared).
    if (!campoChave.empty() && ds.hasParam(campoChave)) ds.setParam(campoChave, data::Value{});
    // Opening and then appending leaves the operator on a new row in insert state.
    ds.open();
    ds.append();
    f->exec();
    return f->FRetornoCadastro;
}

void TfrmDefaultCadastro::abrirNaChave(const std::string& campoChave, const data::Value& valor) {
    data::DataSet& ds = dataSetOperacao();
    FCampoChave = campoChave;
    ds.close();
    // The dataset is already closed when this check throws, so a missing parameter leaves it
    // closed.
    if (!ds.hasParam(campoChave)) {
        throw std::runtime_error("Parâmetro \"" + campoChave + "\" não encontrado em \"" +
                                 ds.name() + "\".");
    }
    ds.setParam(campoChave, valor);
    // prepare follows setParam, so the open reads with the new key value.
    ds.prepare();
    ds.open();
    // A row removed meanwhile must not turn into a new one when the operator types.
    if (ds.isEmpty()) throw std::runtime_error("Registro não encontrado.");
}

TRetornoCadastro TfrmDefaultCadastro::alterar(const Fabrica& tela, const std::string& campoChave,
                                              const data::Value& valor) {
    std::unique_ptr<TfrmDefaultCadastro> f = criar(tela);
    f->FOperacao = data::TOperacao::TEditar;
    // A throw here (missing parameter, no row) leaves alterar before exec. The unique_ptr frees
    // the screen, and the error goes on to the caller.
    f->abrirNaChave(campoChave, valor);
    f->exec();
    return f->FRetornoCadastro;
}

TRetornoCadastro TfrmDefaultCadastro::excluir(const Fabrica& tela, const std::string& campoChave,
                                              const data::Value& valor) {
    std::unique_ptr<TfrmDefaultCadastro> f = criar(tela);
    f->FOperacao = data::TOperacao::TExcluir;
    // Disabling the tab page keeps every field control read-only while the row is shown for
    // deletion.
    f->pageDefault->setEnabled(false);
    f->abrirNaChave(campoChave, valor);
    f->dataSetOperacao().edit();
    f->exec();
    return f->FRetornoCadastro;
}

void TfrmDefaultCadastro::PosOnShow() {
    // Indexed by the integer value of FOperacao, so this order has to follow the enum's order.
    static const char* const sufixos[] = {" - Inclusão", " - Alteração", " - Exclusão",
                                          " - Consulta", " - Registro Default"};
    // The caption without a suffix is kept from the first show. Later shows replace the suffix
    // instead of adding another one.
    if (tituloBase_.isNull()) tituloBase_ = windowTitle();
    setWindowTitle(tituloBase_ + QString::fromUtf8(sufixos[static_cast<int>(FOperacao)]));
}

void TfrmDefaultCadastro::showEvent(QShowEvent* evento) {
    PosOnShow();
    TfrmDefaultClean::showEvent(evento);
}

bool TfrmDefaultCadastro::event(QEvent* evento) {
    // A QDialog has no status bar of its own, so the QStatusTipEvent sent for a hovered widget
    // with a status tip is shown in statDefault.
    if (evento->type() == QEvent::StatusTip) {
        statDefault->showMessage(static_cast<QStatusTipEvent*>(evento)->tip());
        return true;
    }
    return TfrmDefaultClean::event(evento);
}

void TfrmDefaultCadastro::Confirmar() {
    // Set before the work starts. If the work fails, Escape or the close button can then close the
    // screen, and done undoes the pending work because terminada_ is still false.
    FFecharOK = true;
    try {
        data::DataSet& ds = dataSetOperacao();
        switch (FOperacao) {
        case data::TOperacao::TIncluir:
        case data::TOperacao::TEditar:
        case data::TOperacao::TRegistroDefault:
            // post runs only while the dataset is editing, so a row already in browse state goes
            // straight to the commit.
            if (ds.editing()) ds.post();
            break;
        case data::TOperacao::TExcluir: ds.deleteRecord(); break;
        case data::TOperacao::TConsulta: break;
        }
        // The commit is in the same try as post and delete, so a failed post or delete reaches the
        // catch before anything is committed.
        ds.connection().CommitRetaining();
        if ((FOperacao == data::TOperacao::TIncluir || FOperacao == data::TOperacao::TEditar) &&
            !blank(FCampoChave)) {
            FRetornoCadastro.Identificador = ds.field(FCampoChave).value();
        }
        FRetornoCadastro.Alterado = true;
    } catch (const std::exception& e) {
        // FAlterado and Encerrar are not reached, so the screen stays open. The button's Protegido
        // shows this message.
        throw std::runtime_error(kErroConfirmar + std::string(e.what()));
    }
    FAlterado = true;
    Encerrar(QDialog::Accepted);
}

void TfrmDefaultCadastro::Desfazer() {
    data::DataSet& ds = dataSetOperacao();
    // The pending edit is cancelled first, and the transaction is then rolled back with its
    // context kept.
    ds.cancel();
    ds.connection().RollbackRetaining();
}

void TfrmDefaultCadastro::Cancelar() {
    Desfazer();
    FAlterado = false;
    FFecharOK = true;
    Encerrar(QDialog::Rejected);
}

void TfrmDefaultCadastro::Encerrar(int resultado) {
    // terminada_ is set before done, so the override skips the undo path.
    terminada_ = true;
    done(resultado);
}

void TfrmDefaultCadastro::done(int resultado) {
    // Example: the operator presses Escape after a failed Confirmar. reject passes because
    // FFecharOK is true, QDialog::reject calls done(Rejected), and terminada_ is false, so
    // Desfazer runs and the result becomes Rejected.
    if (!terminada_) {
        // Closed after a failed "Confirmar" (or by anything but the buttons): what was posted
        // before goes back, as "Cancelar" does.
        terminada_ = true;
        FAlterado = false;
        FFecharOK = true;
        // An error while undoing is shown, but the close still goes on.
        Protegido([this] { Desfazer(); });
        resultado = QDialog::Rejected;
    }
    TfrmDefaultClean::done(resultado);
}

} // namespace varmet::ui
