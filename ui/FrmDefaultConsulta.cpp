/*
 * A list screen. dtsDefault holds the list query (qryDefault_ when a connection is given), which
 * dbGrid shows through a DataSetModel and navDefault navigates; dtstabDefault names the table the
 * record screens maintain. On show, PosOnShow keeps the base statement, calls ConfigurarConsulta,
 * closes the list and may run the search. Inserir, Alterar and Excluir open a record screen from
 * FFormCadastro on FTabelaCpChave and then reopen the list on a key. Acompanhamento opens and
 * closes the table with the list, and the buttons follow each notice of dtsDefault. Manutencao can
 * also host the screen in a panel.
 */
#include "ui/FrmDefaultConsulta.h"

#include "data/DataSet.h"
#include "data/ReabrirQuery.h"
#include "ui/DataSetModel.h"
#include "ui/DataSource.h"
#include "ui/LayoutFluxo.h"
#include "ui/NavegadorDataSet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace varmet::ui {

namespace {

const char* kSemTabela = "DataSet não foi assinalado no formulário de manutenção, favor corrigir!";
const char* kSemLista = "DataSet não foi assinalado, favor conferir!";
const char* kErroPesquisa = "Ocorreu o erro abaixo ao executar o processo escolhido.\r\n";

// True for an empty string or one made only of blanks, tabs and line breaks.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

} // namespace

// Opens and closes the table dataset of dtstabDefault with the list query.
class TfrmDefaultConsulta::Acompanhamento final : public data::DataSetObserver {
public:
    explicit Acompanhamento(TfrmDefaultConsulta& tela) : tela_(tela) {}
    ~Acompanhamento() override { seguir(nullptr); }

    void seguir(data::DataSet* lista) {
        // The old list is deregistered first, so at most one list notifies this observer. ativa_
        // starts from the new list's state, so the next notice is compared against it.
        if (lista == lista_) return;
        if (lista_) lista_->removeObserver(*this);
        lista_ = lista;
        if (lista_) lista_->addObserver(*this);
        ativa_ = lista_ && lista_->active();
    }

private:
    void stateChanged(data::DataSet& lista) override {
        // Only changes of the active flag matter. Other state notices, such as Browse to Edit,
        // leave it unchanged and stop here.
        if (lista.active() == ativa_) return;
        ativa_ = lista.active();
        data::DataSet* tabela = tela_.dtstabDefault->dataSet();
        // A missing table, a table with no statement, or the list itself serving as the table is
        // left untouched.
        if (!tabela || tabela->sql().empty() || tabela == &lista) return;
        if (ativa_) {
            if (!tabela->active()) tabela->open();
        } else {
            tabela->close();
        }
    }
    void dataSetDestroyed(data::DataSet&) override {
        // The list is being destroyed, so it is only forgotten; removeObserver is not called on
        // it.
        lista_ = nullptr;
        ativa_ = false;
    }

    TfrmDefaultConsulta& tela_;
    data::DataSet* lista_ = nullptr;
    bool ativa_ = false;
};

TfrmDefaultConsulta::TfrmDefaultConsulta(data::Connection* conexao, config::Dialogos* dialogos,
                                         QWidget* parent)
    : TfrmDefault(parent, dialogos) {
    // Widgets, layouts and data sources are owned by the screen (Qt parents).
    if (conexao) qryDefault_ = std::make_unique<data::DataSet>(*conexao, "qryDefault");
    dtsDefault = new TDataSource(this);
    dtsDefault->setObjectName("dtsDefault");
    dtstabDefault = new TDataSource(this);
    dtstabDefault->setObjectName("dtstabDefault");
    acompanhamento_ = std::make_unique<Acompanhamento>(*this);

    dbGrid = new QTableView(this);
    dbGrid->setObjectName("dbGrid");
    // The model starts with no dataset; the dataSetMudou handler below gives it the list.
    modeloGrade = LigarGrade(*dbGrid, nullptr);

    navDefault = new NavegadorDataSet(*dtsDefault, this);
    labNavigator = new QLabel(this);
    labNavigator->setObjectName("labNavigator");
    auto* linhaNavegador = new QHBoxLayout;
    linhaNavegador->addWidget(navDefault);
    linhaNavegador->addStretch(1);
    linhaNavegador->addWidget(labNavigator);

    // The command bar wraps its buttons onto a second row when the screen is narrow; "Sair"
    // keeps its place at the right.
    pnlComandos = new QWidget(this);
    pnlComandos->setObjectName("pnlComandos");
    barraComandos_ = new LayoutFluxo(pnlComandos);
    barraComandos_->setContentsMargins(0, 0, 0, 0);
    auto botao = [](QWidget* pai, const char* nome, const char* titulo, const char* dica) {
        auto* b = new QPushButton(QString::fromUtf8(titulo), pai);
        b->setObjectName(nome);
        b->setToolTip(QString::fromUtf8(dica));
        b->setStatusTip(QString::fromUtf8(dica));
        b->setAutoDefault(false);
        return b;
    };
    auto comando = [&](const char* nome, const char* titulo, const char* dica) {
        QPushButton* b = botao(pnlComandos, nome, titulo, dica);
        barraComandos_->insertWidget(barraComandos_->count(), b);
        return b;
    };
    btnNovo = comando("btnNovo", "Inserir", "Incluir registro novo");
    btnAlterar = comando("btnAlterar", "Alterar", "Alterar registro selecionado");
    btnDeletar = comando("btnDeletar", "Excluir", "Excluir registro selecionado");
    btnAtualizar = comando("btnAtualizar", "Atualizar", "Atualizar grid de dados");
    // "Sair" is parented to the screen, not the wrapping bar, so it stays at the right of the
    // command row.
    btnSair = botao(this, "btnSair", "  Sair", "Fechar formulário atual");
    auto* linhaComandos = new QHBoxLayout;
    linhaComandos->addWidget(pnlComandos, 1);
    linhaComandos->addWidget(btnSair, 0, Qt::AlignTop);

    boxPesquisa = new QGroupBox("Àrea de Pesquisa", this);
    boxPesquisa->setObjectName("boxPesquisa");
    auto* pesquisa = new QHBoxLayout(boxPesquisa);
    labTexto = new QLabel("Texto", boxPesquisa);
    edtTextoPesquisa = new QLineEdit(boxPesquisa);
    edtTextoPesquisa->setObjectName("edtTextoPesquisa");
    EntradaMaiuscula(*edtTextoPesquisa);
    btnPesquisar = new QPushButton(" Pesquisar", boxPesquisa);
    btnPesquisar->setObjectName("btnPesquisar");
    btnPesquisar->setAutoDefault(false);
    pesquisa->addWidget(labTexto);
    pesquisa->addWidget(edtTextoPesquisa, 1);
    pesquisa->addWidget(btnPesquisar);

    auto* tela = new QVBoxLayout(this);
    tela->setContentsMargins(2, 2, 2, 2);
    tela->addWidget(dbGrid, 1);
    tela->addLayout(linhaNavegador);
    tela->addLayout(linhaComandos);
    tela->addWidget(boxPesquisa);

    connect(btnPesquisar, &QPushButton::clicked, this, [this] { Protegido([this] { ExecutarPesquisa(); }); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { Protegido([this] { Atualizar(); }); });
    connect(btnNovo, &QPushButton::clicked, this, [this] { Protegido([this] { Inserir(); }); });
    connect(btnAlterar, &QPushButton::clicked, this, [this] { Protegido([this] { Alterar(); }); });
    connect(btnDeletar, &QPushButton::clicked, this, [this] { Protegido([this] { Excluir(); }); });
    connect(btnSair, &QPushButton::clicked, this, [this] { Sair(); });
    // A double-click follows the same rule as the button, so it does nothing on an empty or closed
    // list.
    connect(dbGrid, &QTableView::doubleClicked, this, [this] {
        if (btnAlterar->isEnabled()) Protegido([this] { Alterar(); });
    });

    // A window the grid asked for while scrolling could not be read: told once the scroll ends.
    connect(
        modeloGrade, &DataSetModel::erroLeitura, this,
        [this](const QString& m) {
            // Throwing inside Protegido only reuses its error box. The queued connection delivers
            // the message after the scroll has ended, and m is valid during this synchronous call.
            Protegido([&m] { throw std::runtime_error(kErroPesquisa + m.toStdString()); });
        },
        Qt::QueuedConnection);
    // Connected before the setDataSet call at the end of the constructor, so the first list also
    // reaches the grid and Acompanhamento.
    connect(dtsDefault, &TDataSource::dataSetMudou, this, [this] {
        modeloGrade->setDataSet(dtsDefault->dataSet());
        acompanhamento_->seguir(dtsDefault->dataSet());
    });
    for (auto sinal : {&TDataSource::dataSetMudou, &TDataSource::estadoMudou,
                       &TDataSource::dadosMudaram, &TDataSource::linhaMudou}) {
        // Each of the four signals refreshes the buttons and the row counter.
        connect(dtsDefault, sinal, this, [this] { atualizarComandos(); });
    }
    dtsDefault->setDataSet(qryDefault_.get());
    atualizarComandos();
}

TfrmDefaultConsulta::~TfrmDefaultConsulta() {
    // The grid and the data sources let the list query go before it is destroyed.
    QObject::disconnect(dtsDefault, nullptr, this, nullptr);
    acompanhamento_.reset();
    modeloGrade->setDataSet(nullptr);
    dtsDefault->setDataSet(nullptr);
}

TfrmDefaultConsulta* TfrmDefaultConsulta::Hospedada(const QWidget* pai) {
    // Looks only at direct children and returns the first list screen found.
    return pai ? pai->findChild<TfrmDefaultConsulta*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void TfrmDefaultConsulta::LiberarHospedada(QWidget* pai) {
    // Owned by `pai` (Qt parent); deleting it also takes it out of the layout.
    while (TfrmDefaultConsulta* tela = Hospedada(pai)) delete tela;
}

TfrmDefaultConsulta* TfrmDefaultConsulta::Manutencao(const Fabrica& criar, QWidget* pai) {
    LiberarHospedada(pai);
    std::unique_ptr<TfrmDefaultConsulta> tela = criar();
    // When the factory gives null, the previous hosted screen is already gone and nothing replaces
    // it.
    if (!tela) return nullptr;
    TfrmDefaultConsulta* hospedada = tela.release();  // owned by pai from here on
    hospedada->setParent(pai);
    // Qt::Widget turns the dialog into an embedded child. isWindow() is then false, so TfrmDefault
    // does not move it.
    hospedada->setWindowFlags(Qt::Widget);
    hospedada->setContentsMargins(0, 0, 0, 0);
    // A panel with no layout gets a zero-margin grid, so the screen fills it.
    if (!pai->layout()) {
        auto* grade = new QGridLayout(pai);  // owned by pai
        grade->setContentsMargins(0, 0, 0, 0);
    }
    if (auto* grade = qobject_cast<QGridLayout*>(pai->layout())) {
        grade->addWidget(hospedada, 0, 0);  // over whatever fills the panel (its background)
    } else {
        pai->layout()->addWidget(hospedada);
    }
    hospedada->raise();
    hospedada->show();
    return hospedada;
}

void TfrmDefaultConsulta::showEvent(QShowEvent* evento) {
    TfrmDefault::showEvent(evento);
    // The base show runs first and prepares the controls. An error from PosOnShow, such as a
    // missing list, is shown while the screen stays open.
    Protegido([this] { PosOnShow(); });
}

void TfrmDefaultConsulta::PrepararConsulta() {
    // The base statement is taken once: later searches change the statement's text.
    if (data::DataSet* lista = dtsDefault->dataSet(); lista && FSQLPadrao.empty()) {
        FSQLPadrao = lista->sql();
    }
}

void TfrmDefaultConsulta::PosOnShow() {
    PrepararConsulta();
    ConfigurarConsulta();
    data::DataSet* lista = dtsDefault->dataSet();
    if (!lista) throw std::runtime_error(kSemLista);
    // With FAbrirQuery false the screen opens on an empty list until the operator searches.
    lista->close();
    if (FAbrirQuery) ExecutarPesquisa();
}

void TfrmDefaultConsulta::ExecutarPesquisa() {
    data::DataSet* lista = dtsDefault->dataSet();
    // With no base statement or no list, the search does nothing.
    if (blank(FSQLPadrao) || !lista) return;
    try {
        lista->close();
        // Example: base S, selection conditions X and Y, and order O give S + "\r\nAND X\r\nAND Y"
        // + O.
        lista->setSql(FSQLPadrao + GetCondicaoSQL() + FSQLOrdem);
        lista->open();
    } catch (const std::exception& e) {
        throw std::runtime_error(kErroPesquisa + std::string(e.what()));
    }
}

void TfrmDefaultConsulta::Atualizar() {
    // The button is disabled during the read. atualizarComandos turns it back on both after
    // success and before the error is rethrown.
    btnAtualizar->setEnabled(false);
    data::DataSet* lista = dtsDefault->dataSet();
    if (lista && !lista->sql().empty()) {
        try {
            // Read again in place: a failed read keeps the list that was shown.
            if (lista->active()) {
                lista->refresh();
            } else {
                lista->open();
            }
        } catch (const std::exception& e) {
            atualizarComandos();
            throw std::runtime_error(kErroPesquisa + std::string(e.what()));
        }
    }
    atualizarComandos();
}

data::DataSet& TfrmDefaultConsulta::tabelaExigida() const {
    data::DataSet* tabela = dtstabDefault->dataSet();
    if (!tabela) throw std::runtime_error(kSemTabela);
    return *tabela;
}

data::Value TfrmDefaultConsulta::chaveAtual() const {
    data::DataSet* lista = dtsDefault->dataSet();
    // Gives an empty Value when there is no current row to take the key from.
    if (!lista || !lista->active() || lista->isEmpty()) return {};
    return lista->field(FTabelaCpChave).value();
}

void TfrmDefaultConsulta::reabrir(const data::Value& chave) {
    data::DataSet* lista = dtsDefault->dataSet();
    if (!lista) return;
    // The key is passed as plain text, along with the key field name, to ReabrirQuery.
    data::ReabrirQuery(*lista, FTabelaCpChave, data::PlainText(chave));
}

void TfrmDefaultConsulta::Inserir() {
    // Called only for its check: without a table the record screen is never opened.
    tabelaExigida();
    const TRetornoCadastro r = TfrmDefaultCadastro::incluir(FFormCadastro, FTabelaCpChave);
    // The list is reopened, on the identifier the record screen returned, only when that screen
    // reports a change.
    if (r.Alterado) reabrir(r.Identificador);
}

void TfrmDefaultConsulta::Alterar() {
    tabelaExigida();
    const TRetornoCadastro r =
        TfrmDefaultCadastro::alterar(FFormCadastro, FTabelaCpChave, chaveAtual());
    if (r.Alterado) reabrir(r.Identificador);
}

void TfrmDefaultConsulta::Excluir() {
    tabelaExigida();
    const data::Value chave = chaveAtual();
    // The list is reopened on the old key whether the deletion succeeds or fails. On failure the
    // exception is rethrown afterwards so that Protegido shows it.
    try {
        TfrmDefaultCadastro::excluir(FFormCadastro, FTabelaCpChave, chave);
    } catch (...) {
        reabrir(chave);
        throw;
    }
    reabrir(chave);
}

void TfrmDefaultConsulta::Sair() {
    setResult(QDialog::Rejected);
    // hide removes the screen from view even though close() is refused.
    hide();
    close();  // refused while FFecharOK is false: a hosted list stays until replaced
}

void TfrmDefaultConsulta::atualizarComandos() {
    const data::DataSet* lista = dtsDefault->dataSet();
    // Alterar and Excluir need a current row; Inserir and Atualizar only need a list.
    const bool comLinhas = lista && lista->active() && !lista->isEmpty();
    btnNovo->setEnabled(lista != nullptr);
    btnAtualizar->setEnabled(lista != nullptr);
    btnAlterar->setEnabled(comLinhas);
    btnDeletar->setEnabled(comLinhas);
    if (!lista) {
        labNavigator->clear();
    } else {
        // A list read in windows counts the rows read so far; "+" says more follow.
        labNavigator->setText(QString("   %1 de %2%3 Registro(s)   ")
                                  .arg(lista->recNo())
                                  .arg(lista->recordCount())
                                  .arg(lista->canFetchMore() ? "+" : ""));
    }
}

} // namespace varmet::ui
