/*
 * Dialog that collects the recipient, a period and two options, then hands them to the XML export
 * object it owns. The constructor builds the controls and fills the period from the data module's
 * clock. The recipient is read from the configuration on the first show and written back whenever
 * the dialog closes through done. Confirmar checks the period and the recipient, disables the
 * controls for the duration of the work, and passes the EscolherArquivo callback and the progress
 * panel to TExportacaoXml::Enviar.
 */
#include "screens/mdfe/FrmXMLgeracao.h"

#include "config/ConfigINI.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "lifecycle/Email.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "ui/PainelAndamento.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace varmet::screens {

namespace {

// Only year, month and day cross between the two date types, so any time of day in the core value
// is dropped; DataCore rebuilds one through fromParts.
QDate DataTela(const mdfe::DateTime& d) { return {d.year(), d.month(), d.day()}; }

mdfe::DateTime DataCore(const QDate& d) {
    return mdfe::DateTime::fromParts(d.year(), d.month(), d.day());
}

} // namespace

// exportacao_ takes ownership of the DAMDFE component. dtm_ is declared before exportacao_, so it
// is bound first.
TfrmXMLgeracao::TfrmXMLgeracao(data::TdtmMDFE& dtm, std::unique_ptr<engine::TDAMDFeClass> damdfe,
                               QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dtm.dialogos()), dtm_(dtm),
      exportacao_(dtm, std::move(damdfe)) {
    setObjectName("frmXMLgeracao");
    setWindowTitle("E-Mail");
    btnConfirmar->setText("Enviar");
    btnCancelar->setText("Fechar");
    // The public callback wraps the private file dialog by default. Confirmar always calls the
    // member, so a replacement assigned after construction takes effect.
    EscolherArquivo = [this](const std::string& proposto) { return escolherArquivo(proposto); };

    // Owned by the dialog (Qt parents).
    auto* corpo = new QVBoxLayout(pnlCorpo);
    // Every widget here is created with pnlCorpo as its parent, so the dialog frees them.
    corpo->setContentsMargins(10, 10, 10, 4);
    auto* grade = new QGridLayout;
    grade->addWidget(new QLabel("E-Mail do Escritório Contábil", pnlCorpo), 0, 0, 1, 4);
    edtEMAILdestinatario = new QLineEdit(pnlCorpo);
    edtEMAILdestinatario->setObjectName("edtEMAILdestinatario");
    ui::EntradaLivre(*edtEMAILdestinatario);
    grade->addWidget(edtEMAILdestinatario, 1, 0, 1, 4);
    grade->addWidget(new QLabel("Periodo", pnlCorpo), 2, 0, 1, 4);
    // Builds both date edits with the same dd/MM/yyyy format and a calendar popup.
    auto data = [this](const char* nome) {
        auto* d = new QDateEdit(pnlCorpo);
        d->setObjectName(nome);
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
        return d;
    };
    edtDataInicial = data("edtDataInicial");
    edtDataFinal = data("edtDataFinal");
    grade->addWidget(edtDataInicial, 3, 0);
    grade->addWidget(new QLabel("a", pnlCorpo), 3, 1);
    grade->addWidget(edtDataFinal, 3, 2);
    // Only column 3 stretches, so the two date fields and the "a" label keep their natural width.
    grade->setColumnStretch(3, 1);
    corpo->addLayout(grade);
    chkCONFIRMACAO = new QCheckBox("Requisitar confirmação de leitura", pnlCorpo);
    chkCONFIRMACAO->setObjectName("chkCONFIRMACAO");
    chkAnexarPDF = new QCheckBox("Anexar Arquivo PDF", pnlCorpo);
    chkAnexarPDF->setObjectName("chkAnexarPDF");
    corpo->addWidget(chkCONFIRMACAO);
    corpo->addWidget(chkAnexarPDF);
    pnlAndamento = new ui::PainelAndamento(pnlCorpo);
    corpo->addWidget(pnlAndamento);
    corpo->addStretch(1);

    // The default period comes from PeriodoPadrao applied to the data module's clock, not the
    // system clock.
    const lifecycle::Periodo periodo = lifecycle::PeriodoPadrao(dtm.Agora());
    edtDataInicial->setDate(DataTela(periodo.inicial));
    edtDataFinal->setDate(DataTela(periodo.final));
    resize(480, 280);
}

// The e-mail argument is not used. The dialog lives on the stack, and exec blocks until it is
// closed.
void TfrmXMLgeracao::Gerar(data::TdtmMDFE& dtm, const std::string&) {
    TfrmXMLgeracao tela(dtm, std::make_unique<report::TMotorMDFeDAMDFeRL>());
    tela.exec();
}

void TfrmXMLgeracao::showEvent(QShowEvent* evento) {
    // mostrado_ limits loading the configured recipient to the first show, so hiding and
    // re-showing keeps what the operator typed.
    if (!mostrado_) {
        mostrado_ = true;
        edtEMAILdestinatario->setText(
            QString::fromStdString(dtm_.dtmDefault().config().EMAILcontabilidade()));
    }
    ui::TfrmDefaultClean::showEvent(evento);
}

void TfrmXMLgeracao::done(int resultado) {
    // done runs for both "Enviar" and "Fechar", so the recipient is saved even when nothing was
    // sent, including an empty one.
    dtm_.dtmDefault().config().setEMAILcontabilidade(edtEMAILdestinatario->text().toStdString());
    ui::TfrmDefaultClean::done(resultado);
}

std::optional<std::string> TfrmXMLgeracao::escolherArquivo(const std::string& proposto) {
    // In the folder of the file chosen before, else the user's home folder.
    const QString pasta = exportacao_.ArquivoZip().empty()
                              ? QDir::homePath()
                              : QFileInfo(QString::fromStdString(exportacao_.ArquivoZip()))
                                    .absolutePath();
    // The proposed base name gets ".zip". The folder is that of the last ZIP the export chose, or
    // the home folder when none was chosen yet.
    QFileDialog d(this, "Criar novo arquivo de backup",
                  QDir(pasta).filePath(QString::fromStdString(proposto) + ".zip"),
                  "Arquivos de backup (*.zip)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets .zip appended.
    d.setDefaultSuffix("zip");
    // Cancelling, or accepting with no file, returns nullopt, which is how Enviar learns that no
    // file was chosen.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return d.selectedFiles().front().toStdString();
}

void TfrmXMLgeracao::Confirmar() {
    // The options are filled before validation. The period is checked first, so when both are
    // wrong the period message is the one thrown.
    lifecycle::OpcoesExportacao opcoes;
    opcoes.destinatario = edtEMAILdestinatario->text().toStdString();
    opcoes.periodo = {DataCore(edtDataInicial->date()), DataCore(edtDataFinal->date())};
    opcoes.anexarPdf = chkAnexarPDF->isChecked();
    opcoes.confirmacaoLeitura = chkCONFIRMACAO->isChecked();
    if (edtDataInicial->date() > edtDataFinal->date())
        throw std::runtime_error(lifecycle::kMsgPeriodoIncorreto);
    if (edtEMAILdestinatario->text().trimmed().isEmpty()) {
        edtEMAILdestinatario->setFocus();
        throw std::runtime_error(lifecycle::kMsgDestinatarioNaoInformado);
    }
    // Disables the listed controls while Enviar runs. Its destructor runs when Confirmar leaves,
    // whether normally or by an exception.
    const ui::EmAndamento trabalho(*pnlAndamento,
                                   {edtEMAILdestinatario, edtDataInicial, edtDataFinal,
                                    chkCONFIRMACAO, chkAnexarPDF, btnConfirmar, btnCancelar});
    exportacao_.Enviar(opcoes, EscolherArquivo, *pnlAndamento);
}

} // namespace varmet::screens
