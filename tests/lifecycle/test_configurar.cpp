/*
 * Tests for lifecycle::Configurar. Configurar reads the company's stored settings through the
 * BancoManifestos fixture and applies them to the data module's MDF-e engine, its mail engine, its
 * SSL facade and any attached DAMDFe, creating the document folders under the program folder. Each
 * test stores settings with b_.configuracao, calls configurar() and reads back the engine's
 * objects. Because the same module is reused, later calls see what earlier calls left, and a
 * second call is expected to change nothing on disk. The last test calls no Configurar and checks
 * how the engine's status changes reach the wait dialog recorded by DialogosRoteiro.
 */
#include "BancoManifestos.h"

#include "engine/DAMDFeClass.h"
#include "lifecycle/Configurar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace varmet;
using mdfe::TpcnTipoAmbiente;
using varmet::config::DialogosRoteiro;
using varmet::data::Value;
using varmet::testing::BancoManifestos;

namespace {

namespace fs = std::filesystem;

// Collects every path below pasta, recursively, so two snapshots of a folder tree can be compared
// as sets; file contents play no part in the comparison.
std::set<fs::path> Conteudo(const fs::path& pasta) {
    std::set<fs::path> r;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        r.insert(e.path());
    return r;
}

// Owns one BancoManifestos whose data module dtm() holds the engines under test; conf() reaches
// the MDF-e engine's configuration, and configurar() runs the set-up on that same module.
class ConfigurarTest : public ::testing::Test {
protected:
    engine::TConfiguracoesMDFe& conf() { return b_.dtm().MotorMDFe.Configuracoes(); }
    void configurar() { lifecycle::Configurar(b_.dtm()); }

    BancoManifestos b_;
};

TEST_F(ConfigurarTest, AppliesTheFolderLayoutAndTheCompanySettings) {
    engine::TDAMDFeClass damdfe;
    // The DAMDFe is attached before Configurar so that its PDF folder and logo can be checked, and
    // it is detached at the end because it is a local of this test.
    b_.dtm().MotorMDFe.SetDAMDFE(&damdfe);
    // Leftovers of another set-up: the bundle chosen last puts its own back-ends back.
    conf().Geral().SetSSLLib(engine::TSSLLib::libOpenSSL);
    conf().WebServices().Visualizar = true;
    // Each text is padded with spaces so the checks below show the trimming; the logo path is the
    // one text expected back exactly as stored, leading space included.
    b_.configuracao({{"CERTIFICADO_NUMERO", "  008a1b2c3d4e5f6071 "},
                     {"CERTIFICADO_SENHA", " s3gredo "},
                     {"WS_UF_DESTINO", "RS"},
                     {"ID_TIPO_AMBIENTE", 0},
                     {"WS_TIMEOUT", 25000},
                     {"WS_PROXY_HOST", " proxy.local "},
                     {"WS_PROXY_PORTA", 3128},
                     {"WS_PROXY_USUARIO", " joao "},
                     {"WS_PROXY_SENHA", " pr0xy "},
                     {"EMAIL_SERVIDOR", " smtp.teste.com.br "},
                     {"EMAIL_PORTA", 587},
                     {"EMAIL_USUARIO", " fiscal@teste.com.br "},
                     {"EMAIL_SENHA", " m41l "},
                     {"EMAIL_SENHA_SEGURA", "N"},
                     {"EMAIL_SENHA_TLS", "S"},
                     {"LOGOMARCA", " /opt/logo empresa.png"}});

    configurar();

    const fs::path programa = b_.pasta().path();
    const fs::path documentos = programa / "MDFe" / "DOCUMENTOS";
    // Three subfolders must exist under MDFe/DOCUMENTOS, while the Schemas folder is only named by
    // the path settings and is not created.
    for (const char* p : {"PDF", "ARQUIVOS", "TMP"})
        EXPECT_TRUE(fs::is_directory(documentos / p)) << p;
    EXPECT_FALSE(fs::exists(programa / "Schemas"));

    auto& a = conf().Arquivos();
    EXPECT_TRUE(a.AdicionarLiteral && a.EmissaoPathMDFe && a.SepararPorMes() && a.SepararPorCNPJ &&
                a.SepararPorModelo && a.Salvar);
    // Configured paths end in a separator: documents and events share ARQUIVOS, and saved
    // exchanges go to TMP.
    EXPECT_EQ(a.PathMDFe, (documentos / "ARQUIVOS/").string());
    EXPECT_EQ(a.PathEvento, (documentos / "ARQUIVOS/").string());
    EXPECT_EQ(a.PathSalvar(), (documentos / "TMP/").string());
    EXPECT_EQ(a.PathSchemas(), (programa / "Schemas/").string());

    auto& g = conf().Geral();
    EXPECT_EQ(g.FormaEmissao, mdfe::TpcnTipoEmissao::teNormal);
    EXPECT_TRUE(g.Salvar && g.ExibirErroSchema);
    // The OpenSSL library set above is replaced, so the same SSL back-ends come out whatever was
    // chosen before.
    EXPECT_EQ(g.SSLLib(), engine::TSSLLib::libCapicom);
    EXPECT_EQ(g.SSLCryptLib(), engine::TSSLCryptLib::cryCapicom);
    EXPECT_EQ(g.SSLHttpLib(), engine::TSSLHttpLib::httpWinINet);
    EXPECT_EQ(g.SSLXmlSignLib(), engine::TSSLXmlSignLib::xsMsXmlCapicom);
    EXPECT_EQ(g.FormatoAlerta(), "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");

    // Passwords arrive in clear (stored protected), every text trimmed.
    EXPECT_EQ(conf().Certificados().NumeroSerie(), "008A1B2C3D4E5F6071");
    // The serial number above comes back upper-cased as well as trimmed; the password is returned
    // readable through its accessor.
    EXPECT_EQ(conf().Certificados().Senha(), "s3gredo");

    auto& ws = conf().WebServices();
    EXPECT_EQ(ws.TimeOut(), 25000);
    // Only the time-out comes from WS_TIMEOUT here; the wait, interval and retry values are fixed,
    // and Visualizar, set true above, is switched back off.
    EXPECT_EQ(ws.AguardarConsultaRet, 5000);
    EXPECT_EQ(ws.IntervaloTentativas(), 3000u);
    EXPECT_EQ(ws.Tentativas(), 10);
    EXPECT_TRUE(ws.AjustaAguardaConsultaRet && ws.Salvar);
    EXPECT_FALSE(ws.Visualizar);
    EXPECT_EQ(ws.UF(), "RS");
    // Stored environment code 0 selects production.
    EXPECT_EQ(ws.Ambiente, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(ws.ProxyHost(), "proxy.local");
    // The proxy port, stored as a number, is exposed as text.
    EXPECT_EQ(ws.ProxyPort(), "3128");
    EXPECT_EQ(ws.ProxyUser(), "joao");
    EXPECT_EQ(ws.ProxyPass(), "pr0xy");
    // The SSL facade the HTTPS exchanges use got the same values.
    const auto& ssl = b_.dtm().MotorMDFe.SSL();
    EXPECT_EQ(ssl.TimeOut, 25000);
    EXPECT_EQ(ssl.ProxyHost, "proxy.local");
    EXPECT_EQ(ssl.NumeroSerie(), "008A1B2C3D4E5F6071");

    const auto& mail = b_.dtm().MotorMail;
    // The MDF-e engine sends mail through the module's own mail engine, so both refer to the same
    // object.
    EXPECT_EQ(b_.dtm().MotorMDFe.MAIL(), &mail);
    EXPECT_FALSE(mail.IsHTML);
    EXPECT_EQ(mail.Host, "smtp.teste.com.br");
    EXPECT_EQ(mail.Port, "587");
    EXPECT_EQ(mail.Username, "fiscal@teste.com.br");
    EXPECT_EQ(mail.Password(), "m41l");
    // EMAIL_SENHA_SEGURA "N" leaves implicit SSL off, while EMAIL_SENHA_TLS "S" turns STARTTLS on.
    EXPECT_FALSE(mail.SSLImplicito);
    EXPECT_TRUE(mail.STARTTLS);

    // The printer gets the PDF subfolder with a trailing separator.
    EXPECT_EQ(damdfe.PathPDF(), (documentos / "PDF/").string());
    EXPECT_EQ(damdfe.Logo, " /opt/logo empresa.png");
    // The settings query is left closed after it is read.
    EXPECT_FALSE(b_.dtm().qryCERTIFICADO_CONFIG.active());

    // A second call finds everything in place and changes nothing on disk.
    const auto antes = Conteudo(programa);
    configurar();
    EXPECT_EQ(Conteudo(programa), antes);
    // Detached so the engine keeps no pointer to damdfe once this local goes out of scope.
    b_.dtm().MotorMDFe.SetDAMDFE(nullptr);
}

TEST_F(ConfigurarTest, EnvironmentAndSecureMailFlagsFromTheStoredCodes) {
    // Rows run in order on the same engine, so an unrecognised code keeps the environment of the
    // row before: code 2 after code 0 stays production, and code 2 after the null row stays
    // homologation. Only an upper-case "S" turns a mail flag on; "s", "N" and "" leave it off.
    const struct {
        Value ambiente;
        const char* ssl;
        const char* tls;
        TpcnTipoAmbiente esperado;
        bool sslLigado, tlsLigado;
    } casos[] = {
        {0, "S", "s", TpcnTipoAmbiente::taProducao, true, false},
        {2, "S", "S", TpcnTipoAmbiente::taProducao, true, true}, // unknown code: previous
        {Value{}, "s", "N", TpcnTipoAmbiente::taHomologacao, false, false}, // null: homologation
        {2, "", "", TpcnTipoAmbiente::taHomologacao, false, false},
        {1, "N", "S", TpcnTipoAmbiente::taHomologacao, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(data::PlainText(c.ambiente) + " " + c.ssl + " " + c.tls);
        b_.configuracao({{"ID_TIPO_AMBIENTE", c.ambiente},
                         {"EMAIL_SENHA_SEGURA", c.ssl},
                         {"EMAIL_SENHA_TLS", c.tls}});
        configurar();
        EXPECT_EQ(conf().WebServices().Ambiente, c.esperado);
        EXPECT_EQ(b_.dtm().MotorMail.SSLImplicito, c.sslLigado);
        EXPECT_EQ(b_.dtm().MotorMail.STARTTLS, c.tlsLigado);
    }
}

// The company's time-out bounds each exchange with the authority; unset or out of sense, 18 s.
TEST_F(ConfigurarTest, TimeOutOfTheCompanyBoundsEachExchange) {
    // 5000 and 120000 are kept, while null, 0, -1 and 3600000 all fall back to 18000.
    const std::pair<Value, int> casos[] = {
        {5000, 5000}, {120000, 120000}, {Value{}, 18000}, {0, 18000}, {-1, 18000}, {3600000, 18000}};
    for (const auto& [coluna, esperado] : casos) {
        SCOPED_TRACE(data::PlainText(coluna));
        b_.configuracao({{"WS_TIMEOUT", coluna}});
        configurar();
        EXPECT_EQ(conf().WebServices().TimeOut(), esperado);
        // The SSL facade receives the same time-out as the web-service settings.
        EXPECT_EQ(b_.dtm().MotorMDFe.SSL().TimeOut, esperado);
    }
}

TEST_F(ConfigurarTest, CompanyWithoutSettingsGetsEmptyValues) {
    b_.configuracao({{"CERTIFICADO_NUMERO", "008A1B2C3D4E5F6071"},
                     {"WS_UF_DESTINO", "RS"},
                     {"ID_TIPO_AMBIENTE", 0},
                     {"EMAIL_SERVIDOR", "smtp.teste.com.br"}});
    configurar();
    // The settings row is deleted and committed after a first set-up, so the second Configurar
    // runs for a company that has no row.
    b_.cnx().execute("DELETE FROM CERTIFICADO_CONFIG");
    b_.gravar();

    configurar();
    // With no row, the certificate serial and mail host become empty and the environment becomes
    // homologation, while the UF keeps the value of the first set-up.
    EXPECT_EQ(conf().Certificados().NumeroSerie(), "");
    EXPECT_EQ(conf().WebServices().UF(), "RS");
    EXPECT_EQ(conf().WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(b_.dtm().MotorMail.Host, "");
    EXPECT_FALSE(b_.dtm().qryCERTIFICADO_CONFIG.active());
}

TEST_F(ConfigurarTest, StatusChangesDriveTheWaitMessage) {
    using S = mdfe::TStatusMotorMDFe;
    using T = DialogosRoteiro::Tipo;
    auto& motor = b_.dtm().MotorMDFe;
    auto& d = b_.dialogos();
    // The module's design-time state, before any set-up.
    EXPECT_EQ(motor.Configuracoes().Geral().SSLLib(), engine::TSSLLib::libCapicom);
    EXPECT_EQ(motor.MAIL(), &b_.dtm().MotorMail);
    EXPECT_EQ(b_.dtm().MotorMail.Host, "localhost");
    EXPECT_EQ(b_.dtm().MotorMail.Port, "25");
    EXPECT_EQ(b_.dtm().MotorMail.Tentativas, 3);

    // Each wait text starts with the environment name and a carriage return, read at every status
    // change.
    const std::string homologacao = "Ambiente de Homologação\r";
    const struct {
        S status;
        std::string texto; // empty: nothing shown
    } casos[] = {
        {S::stMDFeStatusServico, homologacao + "Verificando Status do servico..."},
        {S::stMDFeRecepcao, homologacao + "Enviando dados da MDF-e..."},
        {S::stMDFeRetRecepcao, homologacao + "Recebendo dados da MDF-e..."},
        {S::stMDFeConsulta, homologacao + "Consultando MDF-e..."},
        {S::stMDFeRecibo, homologacao + "Consultando recibo de lote..."},
        {S::stMDFeEmail, homologacao + "Enviando Manifesto Eletrônico por e-mail..."},
        {S::stMDFeEvento, homologacao + "Enviando evento..."},
        {S::stMDFeDistDFeInt, ""},
        {S::stMDFeEnvioWebService, ""},
    };
    // The environment is set directly on the engine, without Configurar, before the status
    // changes.
    motor.Configuracoes().WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // Cleared before each status so that a status showing nothing is seen as zero records.
        d.limpar();
        motor.SetStatus(c.status);
        if (c.texto.empty()) {
            EXPECT_TRUE(d.registros().empty());
            continue;
        }
        ASSERT_EQ(d.registros().size(), 1u);
        EXPECT_EQ(d.ultimo()->tipo, T::Espera);
        EXPECT_EQ(d.ultimo()->texto, c.texto);
        EXPECT_EQ(d.ultimo()->segundos, 0);
    }
    d.limpar();
    // Idle closes the wait dialog instead of showing a message.
    motor.SetStatus(S::stMDFeIdle);
    ASSERT_EQ(d.registros().size(), 1u);
    EXPECT_EQ(d.ultimo()->tipo, T::FecharEspera);

    // Switching to production changes the prefix of the next message.
    motor.Configuracoes().WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    motor.SetStatus(S::stMDFeConsulta);
    EXPECT_EQ(d.ultimo()->texto, "Ambiente de Produção\rConsultando MDF-e...");
    // While an exchange runs, the certificate facade calls back and the screen repaints.
    ASSERT_TRUE(motor.SSL().AoAguardar);
    const int antes = d.atualizacoesDeTela();
    motor.SSL().AoAguardar();
    EXPECT_EQ(d.atualizacoesDeTela(), antes + 1);
    // Back to idle so no wait dialog stays open at the end of the test.
    motor.SetStatus(S::stMDFeIdle);
}

} // namespace
