/*
 * Tests the settings and certificate screen for the MDF-e, its import dialog and the certificate
 * picker. In the fixture, abrir queues the checks with QuandoAbrir and then shows the screen
 * modally through showConfig. Dialogs opened from the screen are driven by nested QuandoAbrir
 * calls, queued before the button that opens them. The certificate store folder, the picker and
 * the logo and file choosers are replaced by test values. Questions are answered through
 * DialogosRoteiro::responder, and stored values are read back over a second connection from
 * CERTIFICADO_CONFIG for company 1 and model 58.
 */
#include "TelasTeste.h"

#include "data/DataSet.h"
#include "data/ProtecaoSegredos.h"
#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "screens/FrmCERTIFICADOconfig.h"
#include "screens/FrmImportarCertificado.h"
#include "screens/SeletorCertificado.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/engine/TokenTeste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace varmet;
using namespace varmet::testing;
using screens::TDocModelo;
using screens::TfrmCERTIFICADOconfig;

namespace {

// Prefix of every validation message shown when Confirmar finds a missing field.
const std::string kErroConfirmar =
    "Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n";

class Configuracao : public ::testing::Test {
protected:
    // Company 1 must exist and be loaded into the emitente before the screen opens; a failed
    // ASSERT here ends the test.
    void SetUp() override {
        b_.empresaCompleta(1, "ALFA");
        b_.emitente.GetEmpresa(1);
        ASSERT_EQ(b_.emitente.ID, 1);
    }
    // Shows the screen for the MDF-e and runs `acao` on it.
    void abrir(std::function<void(TfrmCERTIFICADOconfig&)> acao) {
        // Fails the test if the callback never ran, for example if the screen did not open as a
        // modal dialog.
        bool rodou = false;
        QuandoAbrir<TfrmCERTIFICADOconfig>([&](TfrmCERTIFICADOconfig& t) {
            rodou = true;
            acao(t);
            // Closes a screen that the action left open, so showConfig returns.
            if (t.isVisible())
                t.btnCancelar->click();
        });
        TfrmCERTIFICADOconfig::showConfig(b_.dtm, b_.dialogos, TDocModelo::mMDFe);
        EXPECT_TRUE(rodou);
    }
    static void escolher(QComboBox& c, const QString& texto) {
        const int i = c.findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice;
        // emitting it runs the screen's handlers.
        c.setCurrentIndex(i);
        Q_EMIT c.activated(i);
    }
    static void digitar(QLineEdit& e, const char* texto) {
        // keyClicks sends the characters one key at a time, appending to whatever the edit already
        // holds.
        QTest::keyClicks(&e, texto);
        Q_EMIT e.editingFinished(); // numbers are taken when the edit is left
    }
    // The stored row as another workstation reads it (raw columns, committed only).
    std::string gravado(const std::string& coluna) {
        data::Connection outra;
        outra.open(b_.db.params());
        data::DataSet q(outra);
        q.setSql("SELECT " + coluna +
                 " FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = 1 AND ID_MODELO = 58");
        q.open();
        return q.isEmpty() ? "<nenhuma>" : q.field(0).asString();
    }
    std::string ultimoTexto() const {
        return b_.dialogos.ultimo() ? b_.dialogos.ultimo()->texto : std::string("<nada>");
    }

    BancoTelas b_;
};

TEST_F(Configuracao, FirstOpeningCreatesTheRowWithTheDefaults) {
    EXPECT_EQ(screens::ModeloDoc(TDocModelo::mCTeOS), 67);
    abrir([&](TfrmCERTIFICADOconfig& t) {
        EXPECT_EQ(t.windowTitle(), "Configurações do Sistema - Inclusão");
        EXPECT_EQ(t.pageDefault->tabText(0), "Configurações");
        EXPECT_EQ(t.pageDefault->tabText(1), "Outras");
        // The list holds 27 states, and it starts on MG, the state of the company created in
        // SetUp.
        EXPECT_EQ(t.cbxWS_UF_DESTINO->count(), 27);
        EXPECT_EQ(t.cbxWS_UF_DESTINO->currentText(), "MG");
        EXPECT_EQ(t.cbxID_TIPO_AMBIENTE->currentText(), "Homologação");
        EXPECT_EQ(t.cbxID_SSL_TYPE->currentText(), "LT_SSHv2");
        EXPECT_EQ(t.cbxTIME_ZONE_MODO->currentText(), "Obter do Windows");
        EXPECT_FALSE(t.cbxTIME_ZONE_MANUAL->isEnabled());
        EXPECT_FALSE(t.chkEMAIL_ENVIAR->isChecked());
        EXPECT_FALSE(t.edtEMAIL_SERVIDOR->isEnabled());
        EXPECT_FALSE(t.chkEMAIL_SENHA_SEGURA->isEnabled());
        EXPECT_TRUE(t.chkEMAIL_SENHA_TLS->isEnabled());
        EXPECT_TRUE(t.chkEMAIL_SENHA_SEGURA->isChecked());
        EXPECT_FALSE(t.chkEMAIL_SENHA_TLS->isChecked());
        EXPECT_TRUE(t.chkMANTER_ARQUIVOS_TEMPORARIOS->isChecked());
        for (QLineEdit* senha : {t.edtCERTIFICADO_SENHA, t.edtWS_PROXY_SENHA, t.edtEMAIL_SENHA}) {
            EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
        }
        // Changed before confirming, so the stored "SP" proves the screen's value is saved and not
        // just the default.
        escolher(*t.cbxWS_UF_DESTINO, "SP");
        EXPECT_TRUE(SalvarImagem(t, "configuracoes"));
        t.pageDefault->setCurrentIndex(1);
        EXPECT_TRUE(SalvarImagem(t, "configuracoes-outras"));
        t.btnConfirmar->click();
        EXPECT_FALSE(t.isVisible()) << ultimoTexto();
    });
    // The first confirmation creates the row with id 1. The defaults are stored as codes:
    // Homologação as 1, LT_SSHv2 as 6, no email as "N".
    EXPECT_EQ(gravado("ID_CERTIFICADOCONFIG"), "1");
    EXPECT_EQ(gravado("WS_UF_DESTINO"), "SP");
    EXPECT_EQ(gravado("WS_TIMEOUT"), "5000");
    EXPECT_EQ(gravado("ID_TIPO_AMBIENTE"), "1");
    EXPECT_EQ(gravado("ID_SSL_TYPE"), "6");
    EXPECT_EQ(gravado("EMAIL_ENVIAR"), "N");

    // The second opening alters the same row.
    abrir([&](TfrmCERTIFICADOconfig& t) {
        EXPECT_EQ(t.windowTitle(), "Configurações do Sistema - Alteração");
        EXPECT_EQ(t.cbxWS_UF_DESTINO->currentText(), "SP");
    });
}

TEST_F(Configuracao, EmailSendingNeedsTheSmtpAccountAndItsPasswordIsStoredProtected) {
    abrir([&](TfrmCERTIFICADOconfig& t) {
        // Ticking email sending enables the SMTP fields; confirming without a server must fail.
        t.chkEMAIL_ENVIAR->click();
        EXPECT_TRUE(t.edtEMAIL_SERVIDOR->isEnabled());
        EXPECT_TRUE(t.chkEMAIL_SENHA_SEGURA->isEnabled());
        t.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), kErroConfirmar + "\r\nO Campo \"Servidor SMTP\" é obrigatório!");
        ASSERT_TRUE(t.isVisible());
        // The failed confirmation wrote nothing: the row still does not exist.
        EXPECT_EQ(gravado("EMAIL_ENVIAR"), "<nenhuma>");

        digitar(*t.edtEMAIL_SERVIDOR, "smtp.exemplo.com.br");
        digitar(*t.edtEMAIL_PORTA, "587");
        digitar(*t.edtEMAIL_USUARIO, "mdfe@exemplo.com.br");
        digitar(*t.edtEMAIL_SENHA, "s3gr3d0!");
        // The certificate password is typed too, so both password columns can be checked for
        // protection.
        digitar(*t.edtCERTIFICADO_SENHA, "senha do pfx");
        t.btnConfirmar->click();
        EXPECT_FALSE(t.isVisible()) << ultimoTexto();
    });
    EXPECT_EQ(gravado("EMAIL_SERVIDOR"), "smtp.exemplo.com.br"); // typed as it is
    EXPECT_EQ(gravado("EMAIL_PORTA"), "587");
    // Both passwords are stored in protected form, and neither column contains the email
    // password's text.
    for (const char* coluna : {"EMAIL_SENHA", "CERTIFICADO_SENHA"}) {
        const std::string guardado = gravado(coluna);
        EXPECT_TRUE(data::ProtecaoSegredos::Protegido(guardado)) << coluna;
        EXPECT_EQ(guardado.find("s3gr3d0"), std::string::npos);
    }
    abrir([&](TfrmCERTIFICADOconfig& t) {
        // When reopened, the stored value is turned back into the password, but the edit shows
        // eight copies of a single mask character.
        EXPECT_EQ(t.edtEMAIL_SENHA->text(), "s3gr3d0!"); // clear in memory, masked on screen
        EXPECT_EQ(t.edtEMAIL_SENHA->displayText(),
                  QString(8, t.edtEMAIL_SENHA->displayText().at(0)));
        EXPECT_NE(t.edtEMAIL_SENHA->displayText(), "s3gr3d0!");
    });
}

TEST_F(Configuracao, ManualTimeZoneNeedsTheOffset) {
    abrir([&](TfrmCERTIFICADOconfig& t) {
        // Manual mode enables the offset list, and the offset becomes required.
        escolher(*t.cbxTIME_ZONE_MODO, "Entrada Manual");
        EXPECT_TRUE(t.cbxTIME_ZONE_MANUAL->isEnabled());
        t.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), kErroConfirmar + "\r\nO Campo \"Fuso Horário\" é obrigatório!");
        ASSERT_TRUE(t.isVisible());
        escolher(*t.cbxTIME_ZONE_MANUAL, "-03:00");
        t.btnConfirmar->click();
        EXPECT_FALSE(t.isVisible()) << ultimoTexto();
    });
    // Both are stored as codes: the manual mode as 2 and the chosen "-03:00" as 1.
    EXPECT_EQ(gravado("TIME_ZONE_MODO"), "2");
    EXPECT_EQ(gravado("TIME_ZONE_MANUAL"), "1");
}

TEST_F(Configuracao, CertificateFromTheStoreLogoAndCancelledChoices) {
    // A private store in a temporary folder holding only the company's PFX.
    const CertificadosTeste& c = Certificados();
    TempDir loja;
    const engine::RepositorioCertificados repositorio(loja.path());
    repositorio.Importar(ReadFile(c.empresaPfx), c.senha);

    abrir([&](TfrmCERTIFICADOconfig& t) {
        t.PastaRepositorio = loja.path().string();
        engine::TListaCertificados vistos;
        // Captured by reference, so clearing it later makes the picker return empty, as a
        // cancelled choice does.
        std::string resposta = c.serieEmpresa;
        t.Seletor = [&](const engine::TListaCertificados& lista) {
            vistos = lista;
            return resposta;
        };

        // Chosen before its password is typed: the key is opened only when it signs.
        t.btnCertificado->click();
        // The picker is offered the single certificate in the store; choosing it shows its data
        // and asks for nothing.
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_EQ(vistos[0].CNPJ, c.cnpjEmpresa);
        EXPECT_EQ(t.edtCERTIFICADO_NUMERO->text().toStdString(), c.serieEmpresa);
        EXPECT_EQ(ultimoTexto(), "<nada>");
        EXPECT_TRUE(t.lblCertificadoDados->text().startsWith(
            "EMPRESA TESTE LTDA  -  CNPJ 11.222.333/0001-81  -  emitido por AC VARMET TESTE  -  "
            "válido até "))
            << t.lblCertificadoDados->text().toStdString();
        digitar(*t.edtCERTIFICADO_SENHA, c.senha.c_str());

        // Cancelling the picker keeps the certificate set.
        resposta.clear();
        t.btnCertificado->click();
        EXPECT_EQ(t.edtCERTIFICADO_NUMERO->text().toStdString(), c.serieEmpresa);

        // An empty result from the logo chooser counts as cancelled and leaves the path as it was.
        t.EscolherLogomarca = [] { return std::string("/srv/logos/Logo Alfa.jpg"); };
        t.btnLogomarca->click();
        EXPECT_EQ(t.edtLOGOMARCA->text(), "/srv/logos/Logo Alfa.jpg");
        t.EscolherLogomarca = [] { return std::string(); }; // cancelled: nothing changes
        t.btnLogomarca->click();
        EXPECT_EQ(t.edtLOGOMARCA->text(), "/srv/logos/Logo Alfa.jpg");
        t.btnConfirmar->click();
        EXPECT_FALSE(t.isVisible()) << ultimoTexto();
    });
    EXPECT_EQ(gravado("CERTIFICADO_NUMERO"), c.serieEmpresa);
    EXPECT_EQ(gravado("LOGOMARCA"), "/srv/logos/Logo Alfa.jpg");

    // A serial this computer's store does not hold is said so.
    abrir([&](TfrmCERTIFICADOconfig& t) {
        // A folder that does not exist stands for a computer whose store lacks the serial; setting
        // the number's text updates the label directly.
        t.PastaRepositorio = (loja.path() / "vazia").string();
        t.edtCERTIFICADO_NUMERO->setText("ABCDEF");
        EXPECT_EQ(t.lblCertificadoDados->text(),
                  "Certificado não encontrado neste computador: importe o arquivo do certificado "
                  "(\"Importar...\").");
    });
}

// "Importar...": the file and its password are checked, its data shown and confirmed; what
// cannot sign is refused with the store left as it was; the imported certificate becomes the
// company's, with its password.
TEST_F(Configuracao, ImportingACertificateFromTheScreen) {
    const CertificadosTeste& c = Certificados();
    TempDir loja;
    TempDir arquivos;
    // A text file given a .pfx name, for the "not PKCS#12" refusal.
    const std::string texto = arquivos.write("nota.pfx", "isto não é um certificado").string();
    abrir([&](TfrmCERTIFICADOconfig& t) {
        t.PastaRepositorio = loja.path().string();
        EXPECT_EQ(t.btnImportarCertificado->text(), "Importar...");
        bool importou = false;
        // Queued before Importar is clicked, so it runs inside the screen's modal loop once the
        // import dialog shows.
        QuandoAbrir<screens::TfrmImportarCertificado>([&](screens::TfrmImportarCertificado& d) {
            EXPECT_EQ(d.windowTitle(), "Importar Certificado Digital");
            EXPECT_EQ(d.btnConfirmar->text(), "Importar");
            EXPECT_EQ(d.edtSenha->echoMode(), QLineEdit::Password);
            // Only a prefix of each message is compared, since the expired case goes on after
            // "venceu". After every refusal the dialog stays open and the store stays empty.
            const struct {
                std::string arquivo, senha, erro;
            } recusas[] = {
                {"", "", "Informe o arquivo do certificado (PFX/P12)."},
                {c.empresaPfx.string(), "errada", "Senha do certificado inválida."},
                {texto, c.senha, "Arquivo PFX inválido: não é um certificado PKCS#12."},
                {arquivos.path().string(), c.senha,
                 "O caminho " + arquivos.path().string() + " é uma pasta, não um arquivo."},
                {c.semChavePfx.string(), c.senha,
                 "O arquivo PFX não contém a chave privada do certificado."},
                {c.vencidoPfx.string(), c.senha, "O certificado de EMPRESA VENCIDA LTDA venceu"},
            };
            for (const auto& r : recusas) {
                SCOPED_TRACE(r.arquivo + " " + r.senha);
                d.edtArquivo->setText(QString::fromStdString(r.arquivo));
                d.edtSenha->setText(QString::fromStdString(r.senha));
                d.btnConfirmar->click();
                EXPECT_EQ(ultimoTexto().substr(0, r.erro.size()), r.erro);
                EXPECT_TRUE(d.isVisible());
                EXPECT_TRUE(engine::RepositorioCertificados(loja.path()).Listar().empty());
            }
            // The file dialog fills the path; the data shows before the question.
            d.EscolherArquivo = [&] { return c.empresaPfx.string(); };
            d.btnProcurar->click();
            d.edtSenha->setText(QString::fromStdString(c.senha));
            // The question is declined: the certificate's data is already shown, but the dialog
            // stays open and nothing is stored.
            b_.dialogos.responder(false);
            d.btnConfirmar->click();
            EXPECT_EQ(d.lblTitular->text(), "EMPRESA TESTE LTDA");
            EXPECT_EQ(d.lblCNPJ->text(), "11.222.333/0001-81");
            EXPECT_EQ(d.lblEmissor->text(), "AC VARMET TESTE");
            ASSERT_NE(b_.dialogos.ultimo(), nullptr);
            EXPECT_EQ(b_.dialogos.ultimo()->texto.rfind(
                          "Importar este certificado para uso no programa?\r\n\r\nTitular: "
                          "EMPRESA TESTE LTDA\r\nCNPJ: 11.222.333/0001-81\r\nEmitido por: AC "
                          "VARMET TESTE\r\nVálido até: ",
                          0),
                      0u)
                << ultimoTexto();
            EXPECT_TRUE(d.isVisible()); // declined: nothing stored
            EXPECT_TRUE(engine::RepositorioCertificados(loja.path()).Listar().empty());
            EXPECT_TRUE(SalvarImagem(d, "importar-certificado"));
            // The question is accepted: the import runs and the dialog closes.
            b_.dialogos.responder(true);
            d.btnConfirmar->click();
            EXPECT_FALSE(d.isVisible()) << ultimoTexto();
            importou = true;
        });
        t.btnImportarCertificado->click();
        ASSERT_TRUE(importou);
        EXPECT_EQ(ultimoTexto(), "Certificado importado com sucesso.");
        // The imported certificate's serial and the password typed in the dialog pass back to the
        // screen.
        EXPECT_EQ(t.edtCERTIFICADO_NUMERO->text().toStdString(), c.serieEmpresa);
        EXPECT_EQ(t.edtCERTIFICADO_SENHA->text().toStdString(), c.senha);
        EXPECT_TRUE(t.lblCertificadoDados->text().startsWith("EMPRESA TESTE LTDA"));
        EXPECT_TRUE(SalvarImagem(t, "configuracoes-certificado"));
        t.btnConfirmar->click();
        EXPECT_FALSE(t.isVisible()) << ultimoTexto();
    });
    EXPECT_EQ(gravado("CERTIFICADO_NUMERO"), c.serieEmpresa);
    // The store now holds exactly one certificate, and its key opens with the saved password.
    ASSERT_EQ(engine::RepositorioCertificados(loja.path()).Listar().size(), 1u);
    // The stored key opens with the stored password.
    EXPECT_TRUE(engine::RepositorioCertificados(loja.path()).Carregar(c.serieEmpresa, c.senha)
                    .TemChave());
}

TEST_F(Configuracao, CertificateOnATokenChosenBesideTheStoresAndStoredByItsUri) {
    const CertificadosTeste& c = Certificados();
    TokenTeste token;
    TempDir loja;
    engine::RepositorioCertificados(loja.path()).Importar(ReadFile(c.empresaPfx), c.senha);
    std::string uri;
    abrir([&](TfrmCERTIFICADOconfig& t) {
        t.PastaRepositorio = loja.path().string();
        // With a PKCS#11 module set, the picker lists the token's certificates after those in the
        // store.
        t.edtPKCS11_MODULO->setText(QString::fromStdString(token.Modulo()));
        engine::TListaCertificados vistos;
        t.Seletor = [&](const engine::TListaCertificados& lista) {
            vistos = lista;
            return lista.empty() ? std::string() : engine::IdentificacaoCertificado(lista.back());
        };
        t.btnCertificado->click();
        ASSERT_EQ(vistos.size(), 2u); // the store's, then the token's
        EXPECT_TRUE(vistos[0].UriPkcs11.empty());
        EXPECT_EQ(vistos[1].Token, token.rotulo);
        uri = vistos[1].UriPkcs11;
        EXPECT_EQ(t.edtCERTIFICADO_NUMERO->text().toStdString(), uri);
        EXPECT_TRUE(t.lblCertificadoDados->text().startsWith("EMPRESA TESTE LTDA  -  CNPJ 11.222.333/0001-81"))
            << t.lblCertificadoDados->text().toStdString();
        EXPECT_TRUE(t.lblCertificadoDados->text().endsWith("  -  token TOKEN VARMET"));
        t.btnConfirmar->click();
        EXPECT_FALSE(t.isVisible()) << ultimoTexto();
    });
    EXPECT_TRUE(uri.starts_with("pkcs11:")) << uri;
    EXPECT_EQ(gravado("CERTIFICADO_NUMERO"), uri);
    EXPECT_EQ(gravado("PKCS11_MODULO"), token.Modulo());
    // Opened again, a stored URI is described without reaching the token.
    abrir([&](TfrmCERTIFICADOconfig& t) {
        EXPECT_EQ(t.lblCertificadoDados->text(),
                  "Certificado em token ou cartão (A3): o PIN é pedido na primeira assinatura.");
    });
}

} // namespace

namespace {

TEST(SeletorCertificado, ListsHolderCnpjIssuerAndValidityAndMarksExpiredOnes) {
    const CertificadosTeste& c = Certificados();
    engine::TListaCertificados lista;
    // The expired certificate goes in first, so row 0 is the one that cannot be chosen.
    for (const auto& arquivo : {c.vencidoPfx, c.empresaPfx})
        lista.push_back(engine::CertificadoX509::DePFX(ReadFile(arquivo), c.senha).Dados());
    // The same certificate on a token (A3) is chosen by its PKCS#11 URI.
    engine::TDadosCertificado a3 = lista.back();
    a3.Tipo = engine::TSSLTipoCertificado::tpcA3;
    a3.Token = "TOKEN VARMET";
    a3.UriPkcs11 = "pkcs11:token=TOKEN%20VARMET;id=%01;type=cert";
    lista.push_back(a3);

    screens::SeletorCertificado d(lista);
    EXPECT_EQ(d.windowTitle(), "Selecione um Certificado");
    ASSERT_EQ(d.grade->rowCount(), 3);
    QStringList titulos;
    for (int j = 0; j < d.grade->columnCount(); ++j)
        titulos << d.grade->horizontalHeaderItem(j)->text();
    EXPECT_EQ(titulos.join("|"), "Emitido para|CNPJ|Emitido por|Validade|Onde está|Número de Série");
    EXPECT_EQ(d.grade->item(1, 4)->text(), "Computador (A1)");
    EXPECT_EQ(d.grade->item(2, 4)->text(), "Token TOKEN VARMET (A3)");
    // The first certificate that can be chosen is offered.
    EXPECT_EQ(d.grade->currentRow(), 1);
    EXPECT_EQ(d.grade->item(1, 0)->text(), "EMPRESA TESTE LTDA");
    EXPECT_EQ(d.grade->item(1, 1)->text(), "11.222.333/0001-81");
    EXPECT_EQ(d.grade->item(1, 2)->text(), "AC VARMET TESTE");
    EXPECT_EQ(d.escolhido(), c.serieEmpresa);
    EXPECT_TRUE(d.btnOK->isEnabled());
    // An expired one is marked and cannot be chosen.
    EXPECT_TRUE(d.grade->item(0, 3)->text().endsWith(" (vencido)"));
    // Selecting the expired row disables OK and leaves escolhido empty, with a warning shown.
    d.grade->setCurrentCell(0, 0);
    EXPECT_FALSE(d.btnOK->isEnabled());
    EXPECT_EQ(d.escolhido(), "");
    EXPECT_EQ(d.lblAviso->text(), "Este certificado está vencido e não pode ser usado para assinar.");
    // For the token row, escolhido returns the URI rather than the serial number.
    d.grade->setCurrentCell(2, 0);
    EXPECT_EQ(d.escolhido(), a3.UriPkcs11);
    EXPECT_TRUE(SalvarImagem(d, "seletor-certificado"));
}

} // namespace
