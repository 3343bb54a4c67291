/*
 * Builds the two dialogs that finish an authorised manifest: one takes the cancellation
 * justification, the other shows the manifest's model, series, number and emission in disabled
 * fields. Each static entry point builds its dialog on the stack and runs it modally, so the
 * dialog lives only for that call. Confirmar hands the stored XML to lifecycle, together with the
 * justification when cancelling. It calls the base Confirmar only when that call returns true; a
 * false result leaves the dialog open.
 */
#include "screens/mdfe/FrmMDFEeventos.h"

#include "data/DtmMDFE.h"
#include "lifecycle/Eventos.h"
#include "ui/LarguraCampo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace varmet::screens {

namespace {

// Cap enforced by the textChanged handler below; longer text is cut to its first 1000 characters.
constexpr int kMaxJustificativa = 1000;

// Returns the panel's vertical layout, creating it on first use, so successive calls append to the
// same layout.
QVBoxLayout* Corpo(QWidget* pnlCorpo) {
    if (auto* l = qobject_cast<QVBoxLayout*>(pnlCorpo->layout()))
        return l;
    return new QVBoxLayout(pnlCorpo); // owned by the panel
}

} // namespace

TfrmMDFEcancela::TfrmMDFEcancela(data::TdtmMDFE& dtm, std::string xmlAutorizado, QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dtm.dialogos()), dtm_(dtm), xml_(std::move(xmlAutorizado)) {
    setObjectName("frmMDFEcancela");
    setWindowTitle("Cancelamento do MDF-e");
    auto* grupo = new QGroupBox("Informe o Motivo do cancelamento da MDF-e", pnlCorpo);
    memJustificativa = new QPlainTextEdit(grupo);
    memJustificativa->setObjectName("memJustificativa");
    memJustificativa->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memJustificativa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(grupo))->addWidget(memJustificativa);
    Corpo(pnlCorpo)->addWidget(grupo);
    // One line of at most 1000 characters: line breaks (typed or pasted) are dropped.
    connect(memJustificativa, &QPlainTextEdit::textChanged, this, [this] {
        QString t = memJustificativa->toPlainText();
        QString limpo = t;
        limpo.remove(QChar('\n')).remove(QChar('\r'));
        limpo.truncate(kMaxJustificativa);
        if (limpo != t) {
            // Blocks textChanged while the cleaned text is written back, since setPlainText would
            // otherwise re-enter this handler. Example: pasting the two lines "abc" and "def"
            // leaves "abcdef".
            const QSignalBlocker bloqueio(memJustificativa);
            memJustificativa->setPlainText(limpo);
            // setPlainText puts the cursor at the start, so it is moved back to the end for typing
            // to continue.
            memJustificativa->moveCursor(QTextCursor::End);
        }
    });
    resize(520, 260);
}

int TfrmMDFEcancela::Cancela(data::TdtmMDFE& dtm, const std::string& xmlAutorizado) {
    TfrmMDFEcancela tela(dtm, xmlAutorizado);
    return tela.exec();
}

void TfrmMDFEcancela::Confirmar() {
    if (lifecycle::Cancelar(dtm_, xml_, memJustificativa->toPlainText().toStdString()))
        ui::TfrmDefaultClean::Confirmar();
}

TfrmMDFEencerramento::TfrmMDFEencerramento(data::TdtmMDFE& dtm, std::string xmlAutorizado,
                                           QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dtm.dialogos()), dtm_(dtm), xml_(std::move(xmlAutorizado)) {
    setObjectName("frmMDFEencerramento");
    setWindowTitle("Encerramento do MDF-e");
    // Read once here; the fields are not refreshed while the dialog is open.
    const lifecycle::DadosEncerramento dados = lifecycle::DadosParaEncerramento(dtm, xml_);
    auto* grupo = new QGroupBox("Dados Principais", pnlCorpo);
    auto* campos = new QFormLayout(grupo);
    auto campo = [&](const char* nome, const char* rotulo, const std::string& valor) {
        auto* e = new QLineEdit(QString::fromStdString(valor), grupo);
        e->setObjectName(nome);
        e->setEnabled(false);
        campos->addRow(QString::fromUtf8(rotulo), e);
        return e;
    };
    edtID_MODELO = campo("edtID_MODELO", "Modelo*", dados.modelo);
    edtID_SERIE = campo("edtID_SERIE", "Série*", dados.serie);
    edtID_MDFE = campo("edtID_MDFE", "Número*", dados.numero);
    edtDATA_HORA = campo("edtDATA_HORA", "Data e Hora de emissão *",
                         dados.dataHora.isNull() ? std::string()
                                                 : dados.dataHora.format("dd/mm/yyyy hh:nn:ss"));
    // Sized against the sample text so a full date-time fits without being clipped.
    ui::LarguraMinimaParaTexto(*edtDATA_HORA, QStringLiteral("00/00/0000 00:00:00"));
    Corpo(pnlCorpo)->addWidget(grupo);
}

int TfrmMDFEencerramento::Encerra(data::TdtmMDFE& dtm, const std::string& xmlAutorizado) {
    TfrmMDFEencerramento tela(dtm, xmlAutorizado);
    return tela.exec();
}

void TfrmMDFEencerramento::Confirmar() {
    if (lifecycle::Encerrar(dtm_, xml_))
        ui::TfrmDefaultClean::Confirmar();
}

} // namespace varmet::screens
