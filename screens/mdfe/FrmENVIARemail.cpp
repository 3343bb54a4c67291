/*
 * Builds the e-mail dialog on the inherited body panel. On "Enviar" it gathers the recipient and
 * options into `OpcoesEmailMDFe` and passes them, with the XML taken at construction, to
 * `lifecycle::EnviarEmailMDFe`. `EnviarEMAIL` refuses a blank XML before any window is built.
 * `Confirmar` calls the base confirmation only when the send reports success.
 */
#include "screens/mdfe/FrmENVIARemail.h"

#include "data/DtmMDFE.h"
#include "lifecycle/Email.h"
#include "lifecycle/Manutencao.h"
#include "ui/PainelAndamento.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace varmet::screens {

TfrmENVIARemail::TfrmENVIARemail(data::TdtmMDFE& dtm, std::string xmlAutorizado, QWidget* parent)
    : ui::TfrmDefaultClean(parent, &dtm.dialogos()), dtm_(dtm), xml_(std::move(xmlAutorizado)) {
    setObjectName("frmENVIARemail");
    setWindowTitle("E-Mail");
    btnConfirmar->setText("Enviar");
    btnCancelar->setText("Fechar");

    // Owned by the dialog (Qt parents).
    auto* corpo = new QVBoxLayout(pnlCorpo);
    corpo->setContentsMargins(10, 10, 10, 4);
    corpo->addWidget(new QLabel("E-Mail do destinatário", pnlCorpo));
    edtEMAILdestinatario = new QLineEdit(pnlCorpo);
    edtEMAILdestinatario->setObjectName("edtEMAILdestinatario");
    ui::EntradaLivre(*edtEMAILdestinatario);
    corpo->addWidget(edtEMAILdestinatario);
    chkPDF = new QCheckBox("Anexar PDF", pnlCorpo);
    chkPDF->setObjectName("chkPDF");
    chkCONFIRMACAO = new QCheckBox("Requisitar confirmação de leitura", pnlCorpo);
    chkCONFIRMACAO->setObjectName("chkCONFIRMACAO");
    corpo->addWidget(chkPDF);
    corpo->addWidget(chkCONFIRMACAO);
    auto* grpOrientacao = new QGroupBox("Escolha como deseja enviar o DAMDFE", pnlCorpo);
    grpOrientacao->setObjectName("grpOrientacao");
    auto* orientacao = new QHBoxLayout(grpOrientacao);
    rbdRETRATO = new QRadioButton("Retrato", grpOrientacao);
    rbdRETRATO->setObjectName("rbdRETRATO");
    // Portrait starts checked; both radio buttons share one group box, so checking one unchecks
    // the other.
    rbdRETRATO->setChecked(true);
    rdbPAISAGEM = new QRadioButton("Paisagem", grpOrientacao);
    rdbPAISAGEM->setObjectName("rdbPAISAGEM");
    orientacao->addWidget(rbdRETRATO);
    orientacao->addWidget(rdbPAISAGEM);
    orientacao->addStretch(1);
    corpo->addWidget(grpOrientacao);
    pnlAndamento = new ui::PainelAndamento(pnlCorpo);
    corpo->addWidget(pnlAndamento);
    corpo->addStretch(1);
    resize(480, 300);
}

int TfrmENVIARemail::EnviarEMAIL(data::TdtmMDFE& dtm, const std::string& xml,
                                 const std::string&) {
    // An empty XML, or one made only of spaces, tabs, CR and LF, counts as missing.
    if (xml.find_first_not_of(" \t\r\n") == std::string::npos)
        throw std::runtime_error(lifecycle::kMsgXmlNaoEncontrado);
    TfrmENVIARemail tela(dtm, xml);
    // The `exec` result is returned; it is Accepted only after the base `Confirmar` has run on a
    // successful send.
    return tela.exec();
}

void TfrmENVIARemail::Confirmar() {
    lifecycle::OpcoesEmailMDFe opcoes;
    // The recipient is stored as typed; only the emptiness test trims it.
    opcoes.destinatario = edtEMAILdestinatario->text().toStdString();
    // The focus moves before the throw, so the operator is back in the empty field once the
    // message is handled.
    if (edtEMAILdestinatario->text().trimmed().isEmpty()) {
        edtEMAILdestinatario->setFocus();
        throw std::runtime_error(lifecycle::kMsgDestinatarioNaoInformado);
    }
    opcoes.anexarPdf = chkPDF->isChecked();
    opcoes.confirmacaoLeitura = chkCONFIRMACAO->isChecked();
    // Landscape is represented as `retrato` false, since exactly one of the two buttons is
    // checked.
    opcoes.retrato = rbdRETRATO->isChecked();
    bool enviado = false;
    {
        // The orientation group is disabled through the portrait button's parent; the inner block
        // ends the guard's lifetime before the base `Confirmar` can close the dialog.
        const ui::EmAndamento trabalho(*pnlAndamento, {edtEMAILdestinatario, chkPDF, chkCONFIRMACAO,
                                                       rbdRETRATO->parentWidget(), btnConfirmar,
                                                       btnCancelar});
        enviado = lifecycle::EnviarEmailMDFe(dtm_, xml_, opcoes, *pnlAndamento);
    }
    // A false result leaves the dialog open with the recipient and options as entered.
    if (enviado)
        ui::TfrmDefaultClean::Confirmar();
}

} // namespace varmet::screens
