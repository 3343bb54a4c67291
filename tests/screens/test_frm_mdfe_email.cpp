// The e-mail dialog of one manifest and the accountant export dialog, driven as the operator
// drives them, against the loopback SMTP server and the program's own DAMDFE component.

#include "TelaMDFETeste.h"

#include "config/ConfigINI.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "engine/MotorMDFe.h"
#include "lifecycle/Email.h"
#include "lifecycle/ExportacaoXml.h"
#include "lifecycle/Manutencao.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "screens/mdfe/FrmENVIARemail.h"
#include "screens/mdfe/FrmMDFEmanutencao.h"
#include "screens/mdfe/FrmXMLgeracao.h"
#include "tests/engine/ServidorSmtpTeste.h"
#include "tests/lifecycle/BancoManifestos.h"
#include "tests/screens/TelasTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"
#include "ui/PainelAndamento.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gmock/gmock.h>

#include <filesystem>

using namespace varmet;
using namespace varmet::testing;
using screens::TfrmENVIARemail;
using screens::TfrmXMLgeracao;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Access key stored in XML_CHAVE of every manifest made by autorizado; the expected names of the
// mailed attachments and of the ZIP entries are built from it, as the key followed by -mdfe.xml,
// -mdfe.pdf or -procMDFe.xml.
const std::string kChave = "35240511222333000181580010000012341246813572";

// Each test gets its own manifest database, a loopback SMTP server and a DAMDFE report component,
// so messages and PDFs never leave the process.
class EmailTelas : public ::testing::Test {
protected:
    EmailTelas() {
        // The port comes from the running server, so the e-mail settings reach it whatever port it
        // was given; a test that changes EMAIL_PORTA must put this value back before it expects a
        // send to succeed.
        b_.configuracao({{"EMAIL_SERVIDOR", "127.0.0.1"}, {"EMAIL_PORTA", smtp_.porta()}});
        // The engine keeps only a pointer to the fixture's component, which is destroyed before b_
        // because members die in reverse order; the destructor clears the pointer for that reason.
        b_.dtm().MotorMDFe.SetDAMDFE(&damdfe_);
    }
    ~EmailTelas() override { b_.dtm().MotorMDFe.SetDAMDFE(nullptr); }

    // An authorised manifest (the command-line tests' document) issued on `emissao`.
    int autorizado(const char* emissao) {
        // Situation E marks it authorised; the protocol XML is the file held in xml_, which
        // supplies the nProt that the XML attachment is checked for.
        const int n = b_.novo({{"ID_SITUACAO", std::string("E")},
                               {"XML_CHAVE", kChave},
                               {"XML_STRING_PROTOCOLO", xml_},
                               {"DATAHORA_EMISSAO", std::string(emissao)}});
        // Stored before returning, so the screens opened afterwards read the row from the
        // database.
        b_.gravar();
        return n;
    }
    std::string ultimoTexto() {
        // Falls back to a fixed text when no dialog was shown, so assertions and failure messages
        // never dereference a missing record.
        return b_.dialogos().ultimo() ? b_.dialogos().ultimo()->texto : std::string("<nada>");
    }

    BancoManifestos b_;
    ServidorSmtpTeste smtp_{ServidorSmtpTeste::Opcoes{}};
    report::TMotorMDFeDAMDFeRL damdfe_;
    // Read once per fixture from the source tree; autorizado stores it as each manifest's protocol
    // XML.
    const std::string xml_ =
        ReadFile(fs::path(VARMET_TEST_SOURCE_DIR) / "tests/cli/dados/mdfe_autorizado.xml");
};

// "Enviar E-Mail" of the manifest list opens the dialog on the row; the dialog needs a
// recipient, names the server when sending fails and stays open, and closes after a send.
TEST_F(EmailTelas, OneManifestFromTheListWithItsPdf) {
    autorizado("2025-03-07 09:00:00");
    QWidget pnlMaster;
    pnlMaster.resize(1200, 500);
    pnlMaster.show();
    // The list is built through the factory and placed in pnlMaster; the cast gives the test
    // access to the list's own buttons.
    auto* lista = static_cast<screens::TfrmMDFEmanutencao*>(ui::TfrmDefaultConsulta::Manutencao(
        [&] {
            return std::make_unique<screens::TfrmMDFEmanutencao>(b_.dtmDefault(), b_.dtm(),
                                                                 b_.dialogos());
        },
        &pnlMaster));
    ASSERT_NE(lista, nullptr);
    bool aberto = false;
    // The handler drives the dialog while it is open; aberto proves it ran at all, since
    // assertions inside would otherwise be silently skipped.
    AoAbrir<TfrmENVIARemail>([&](TfrmENVIARemail& t) {
        aberto = true;
        EXPECT_EQ(t.windowTitle(), "E-Mail");
        EXPECT_EQ(t.btnConfirmar->text(), "Enviar");
        EXPECT_EQ(t.btnCancelar->text(), "Fechar");
        EXPECT_EQ(t.edtEMAILdestinatario->text(), "");
        EXPECT_FALSE(t.chkPDF->isChecked());
        EXPECT_EQ(t.chkCONFIRMACAO->text(), "Requisitar confirmação de leitura");
        EXPECT_FALSE(t.chkCONFIRMACAO->isChecked());
        EXPECT_TRUE(t.rbdRETRATO->isChecked());
        EXPECT_FALSE(t.pnlAndamento->isVisible());

        t.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), lifecycle::kMsgDestinatarioNaoInformado);
        EXPECT_TRUE(t.isVisible());

        // Nothing listens on port 1: the failure names the server; the dialog stays open.
        b_.configuracao({{"EMAIL_PORTA", 1}});
        Digitar(*t.edtEMAILdestinatario, "cliente@exemplo.com.br");
        t.btnConfirmar->click();
        EXPECT_THAT(ultimoTexto(),
                    StartsWith(std::string(lifecycle::kMsgErroEnviarMDFe) +
                               "\r\n\r\nErro ao enviar o e-mail pelo servidor 127.0.0.1:1: "
                               "Não foi possível conectar ao servidor de e-mail"));
        EXPECT_TRUE(t.isVisible());
        EXPECT_TRUE(t.btnConfirmar->isEnabled());
        // The failed attempt delivered nothing, so the single message counted after the dialog
        // closes comes from the successful send.
        EXPECT_EQ(smtp_.mensagens(), 0);

        b_.configuracao({{"EMAIL_PORTA", smtp_.porta()}});
        // Checking the box attaches the DAMDFE PDF produced by the fixture's component; the check
        // that its bytes begin with %PDF depends on this click.
        t.chkPDF->click();
        EXPECT_TRUE(SalvarImagem(t, "enviar-email"));
        t.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), lifecycle::kMsgEnviadoComSucessoEmail);
        EXPECT_FALSE(t.isVisible());
    });
    lista->btnEmailEnviar->click();
    ASSERT_TRUE(aberto) << ultimoTexto();
    ASSERT_EQ(smtp_.mensagens(), 1);
    // Messages are numbered from 1 in the order the server received them.
    const auto m = smtp_.mensagem(1);
    EXPECT_THAT(m.para, HasSubstr("cliente@exemplo.com.br"));
    EXPECT_THAT(m.anexo(kChave + "-mdfe.xml"), HasSubstr("<nProt>935240000000001</nProt>"));
    EXPECT_THAT(m.anexo(kChave + "-mdfe.pdf"), StartsWith("%PDF"));

    // A manifest without its authorised XML has nothing to send.
    EXPECT_EQ(MensagemDe([&] { TfrmENVIARemail::EnviarEMAIL(b_.dtm(), " ", ""); }),
              lifecycle::kMsgXmlNaoEncontrado);
}

// The export dialog: last month by default, the recipient remembered in the configuration
// file, progress while it works, the ZIP mailed, and the dialog still open afterwards.
TEST_F(EmailTelas, AccountantExportShowsItsProgressAndRemembersTheRecipient) {
    // Issued inside the period the dialog proposes by default, so the export picks it up without
    // changing the dates.
    autorizado("2025-02-14 10:00:00");
    b_.dtmDefault().config().setEMAILcontabilidade("contador@escritorio.com.br");
    TempDir destino;
    const fs::path zip = destino.path() / "periodo.zip";
    bool aberto = false;
    QuandoAbrir<TfrmXMLgeracao>([&](TfrmXMLgeracao& t) {
        aberto = true;
        EXPECT_EQ(t.windowTitle(), "E-Mail");
        EXPECT_EQ(t.btnConfirmar->text(), "Enviar");
        EXPECT_EQ(t.btnCancelar->text(), "Fechar");
        EXPECT_EQ(t.edtEMAILdestinatario->text(), "contador@escritorio.com.br");
        // The month of the day 30 days before today (07/03/2025).
        EXPECT_EQ(t.edtDataInicial->date(), QDate(2025, 2, 1));
        EXPECT_EQ(t.edtDataFinal->date(), QDate(2025, 2, 28));
        EXPECT_EQ(t.chkAnexarPDF->text(), "Anexar Arquivo PDF");
        EXPECT_FALSE(t.chkAnexarPDF->isChecked());
        EXPECT_FALSE(t.chkCONFIRMACAO->isChecked());
        EXPECT_TRUE(SalvarImagem(t, "exportacao-contabilidade"));

        // A start later than the end is refused with the period message, and the valid start is
        // restored before the real export.
        t.edtDataInicial->setDate(QDate(2025, 3, 1));
        t.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), lifecycle::kMsgPeriodoIncorreto);
        t.edtDataInicial->setDate(QDate(2025, 2, 1));

        std::vector<std::string> propostos;
        // EscolherArquivo is asked for the ZIP path once the documents are written; the proposed
        // name is recorded, and the temporary path it returns is where the test later reads the
        // ZIP.
        t.EscolherArquivo = [&](const std::string& proposto) {
            propostos.push_back(proposto);
            // Midway: the progress shows and nothing can be clicked again.
            EXPECT_TRUE(t.pnlAndamento->isVisible());
            EXPECT_EQ(t.pnlAndamento->lblEtapa->text(),
                      "Gravando os documentos e os DAMDFE do período...");
            // A full bar at this point shows that every document of the period was written before
            // the file is chosen.
            EXPECT_EQ(t.pnlAndamento->barProgresso->value(),
                      t.pnlAndamento->barProgresso->maximum());
            EXPECT_FALSE(t.btnConfirmar->isEnabled());
            EXPECT_FALSE(t.btnCancelar->isEnabled());
            EXPECT_TRUE(SalvarImagem(t, "exportacao-contabilidade-andamento"));
            return std::optional<std::string>(zip.string());
        };
        t.chkAnexarPDF->click();
        t.edtEMAILdestinatario->setText("outro@escritorio.com.br");
        t.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), lifecycle::kMsgEnviadoComSucessoEmail);
        // Exactly one name is proposed, and it ends with the period's first and last day in year,
        // month, day order.
        EXPECT_EQ(propostos, std::vector<std::string>{"11222333000181_XML_20250201_20250228"});
        // Unlike the single-manifest dialog, this one stays open after a successful send, hides
        // its progress and enables its buttons again.
        EXPECT_TRUE(t.isVisible());
        EXPECT_FALSE(t.pnlAndamento->isVisible());
        EXPECT_TRUE(t.btnConfirmar->isEnabled());
        t.btnCancelar->click();
        EXPECT_FALSE(t.isVisible());
    });
    TfrmXMLgeracao::Gerar(b_.dtm(), "");
    ASSERT_TRUE(aberto);
    // The recipient typed over the remembered one is written back to the configuration.
    EXPECT_EQ(b_.dtmDefault().config().EMAILcontabilidade(), "outro@escritorio.com.br");
    ASSERT_EQ(smtp_.mensagens(), 1);
    const auto m = smtp_.mensagem(1);
    EXPECT_THAT(m.para, HasSubstr("outro@escritorio.com.br"));
    // The mailed attachment is byte for byte the file saved at the chosen path.
    EXPECT_EQ(m.anexo("periodo.zip"), ReadFile(zip));
    // The entries are listed by python3's zipfile module, sorted and joined by spaces, so the
    // check does not depend on the program's own ZIP code.
    const auto conteudo = Executar("python3 -c \"import sys, zipfile; print(' '.join(sorted("
                                   "zipfile.ZipFile(sys.argv[1]).namelist())))\" " +
                                   Aspas(zip));
    // With the PDF box checked, the ZIP holds the DAMDFE next to the processed XML, both under an
    // MDFE folder.
    EXPECT_EQ(conteudo.saida,
              "MDFE/" + kChave + "-mdfe.pdf MDFE/" + kChave + "-procMDFe.xml\n");
}

} // namespace
