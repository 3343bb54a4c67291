// The engine against varmet-sefaz run as a process: the whole life of a manifest, the
// authority file of the service directory trusted for its own addresses only, and every fault
// switch as the engine sees it.

#include "engine/EMotorDFeException.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/WebServicesMDFe.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/MensagemDeErro.h"
#include "tests/support/SefazTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace varmet;
using ::testing::HasSubstr;
using ::testing::Not;
namespace vt = varmet::testing;
namespace fs = std::filesystem;

namespace {

// An engine set up as the program sets it, its directory taken from the simulator.
struct Motor {
    vt::TempProgramFolder programa;
    engine::TMotorMDFe motor;

    explicit Motor(std::vector<std::string> diretorio) {
        auto& c = motor.Configuracoes();
        c.Geral().SetSSLLib(engine::TSSLLib::libCapicom);
        c.Certificados().SetArquivoPFX(vt::Certificados().empresaPfx.string());
        c.Certificados().SetSenha(vt::Certificados().senha);
        c.WebServices().SetUF("SP");
        c.WebServices().Ambiente = mdfe::TpcnTipoAmbiente::taHomologacao;
        c.WebServices().SetTentativas(2);
        c.WebServices().Params = std::move(diretorio);
        c.Arquivos().SetPathSchemas(VARMET_TEST_SCHEMAS_DIR);
        c.Arquivos().SetPathSalvar((programa.path() / "TMP").string());
        c.Arquivos().PathMDFe = (programa.path() / "ARQUIVOS").string();
        c.Arquivos().PathEvento = (programa.path() / "ARQUIVOS").string();
        motor.WebServices().Retorno.Esperar = [](unsigned) {};
    }
    // Holds the example road manifest (number n), signed.
    engine::Manifesto& Manifesto(int n = 1234) {
        motor.Manifestos().Clear();
        auto& item = motor.Manifestos().Add();
        vt::ManifestoRodoviarioNFe(item.MDFe());
        item.MDFe().signature = {};
        item.MDFe().infPAA = {}; // the example's made-up PAA signature would not verify
        item.MDFe().Ide.nMDF = n;
        item.GerarXML();
        item.Assinar();
        return item;
    }
    bool Cancelar(const mdfe::TProcMDFe& prot) {
        auto& ev = motor.EventoMDFe();
        ev.Evento.Clear();
        auto& inf = ev.Evento.New().InfEvento;
        inf.CNPJCPF = "11222333000181";
        inf.chMDFe = prot.chMDFe;
        inf.dhEvento = mdfe::DateTime::now();
        inf.tpEvento = mdfe::TpcnTpEvento::teCancelamento;
        inf.detEvento.nProt = prot.nProt;
        inf.detEvento.xJust = "Viagem desistida pelo contratante";
        return motor.EnviarEvento(1);
    }
    int StatusServico() {
        motor.WebServices().StatusServico.Executar();
        return motor.WebServices().StatusServico.cStat;
    }
};

template <class F>
std::string Erro(F&& f) {
    return vt::MensagemDe<engine::EMotorDFeException>(std::forward<F>(f));
}

TEST(MotorContraSefaz, VidaDoManifestoEEstadoQueSobreviveAoReinicio) {
    vt::SefazTeste sefaz;
    Motor m(sefaz.LinhasDiretorio());
    EXPECT_EQ(m.StatusServico(), 107);

    engine::Manifesto& item = m.Manifesto();
    m.motor.Enviar("1", false, false);
    const mdfe::TProcMDFe prot = item.MDFe().procMDFe;
    EXPECT_EQ(prot.cStat, 100);
    EXPECT_EQ(prot.digVal, item.MDFe().signature.DigestValue);
    EXPECT_THAT(item.XMLAssinado(), HasSubstr("<mdfeProc versao=\"3.00\""));

    ASSERT_TRUE(m.Cancelar(prot));
    EXPECT_EQ(m.motor.WebServices().EnvEvento.EventoRetorno.retEvento[0].cStat, 135);

    // Restarted on the same state, it still knows the manifest and its cancellation.
    const fs::path estado = sefaz.Estado();
    vt::TempDir outra;
    fs::copy_file(estado, outra.path() / "s.json");
    sefaz.Parar();
    vt::SefazTeste deNovo({}, outra.path() / "s.json");
    Motor m2(deNovo.LinhasDiretorio());
    m2.motor.Manifestos().LoadFromString(item.XMLAssinado());
    m2.motor.Consultar();
    EXPECT_EQ(m2.motor.WebServices().Consulta.cStat, 101);
    EXPECT_EQ(m2.motor.WebServices().Consulta.Protocolo,
              m.motor.WebServices().EnvEvento.EventoRetorno.retEvento[0].nProt);

    // Every request was valid and signed as the authority wants.
    for (const char* recusa : {" 215 ", " 297 ", " 213 "}) {
        EXPECT_THAT(sefaz.Registro(), Not(HasSubstr(recusa)));
    }
    EXPECT_THAT(sefaz.Registro(), HasSubstr("[certificado 11222333000181]"));
}

TEST(MotorContraSefaz, AAutoridadeDoDiretorioValeSoParaOsSeusEnderecos) {
    vt::SefazTeste sefaz;
    // A second simulator showing the very same server certificate on another port.
    vt::TempDir pasta;
    const fs::path estado2 = pasta.path() / "s.json";
    for (const char* sufixo : {".ac.pem", ".servidor.pem", ".servidor.key"}) {
        fs::copy_file(sefaz.Estado().string() + sufixo, estado2.string() + sufixo);
    }
    vt::SefazTeste outro({}, estado2);
    ASSERT_EQ(vt::ReadFile(estado2.string() + ".ac.pem"), vt::ReadFile(sefaz.Estado().string() + ".ac.pem"));

    std::vector<std::string> diretorio{"[MDFe_SP_H]", "Usar=SEM_AUTORIDADE", "[MDFe_MG_H]",
                                       "Usar=MDFe_VARMET_SEFAZ", "[SEM_AUTORIDADE]"};
    for (const auto& linha : outro.LinhasDiretorio()) {
        if (linha.starts_with("MDFeStatusServico_3.00=")) diretorio.push_back(linha);
    }
    bool secao = false;
    for (const auto& linha : sefaz.LinhasDiretorio()) {
        secao = secao || linha == "[MDFe_VARMET_SEFAZ]";
        if (secao) diretorio.push_back(linha);
    }
    Motor m(diretorio);
    m.motor.Configuracoes().WebServices().SetUF("MG");
    EXPECT_EQ(m.StatusServico(), 107);
    m.motor.Configuracoes().WebServices().SetUF("SP");
    EXPECT_THAT(Erro([&] { m.StatusServico(); }), HasSubstr("certificado"));

    // Without the authority file nothing is trusted: verification is never switched off.
    std::vector<std::string> semArquivo;
    for (const auto& linha : sefaz.LinhasDiretorio()) {
        if (!linha.starts_with("ArquivoCA=")) semArquivo.push_back(linha);
    }
    Motor sem(semArquivo);
    EXPECT_THAT(Erro([&] { sem.StatusServico(); }), HasSubstr("certificado"));
}

TEST(MotorContraSefaz, CadaFalhaComoOMotorAVe) {
    struct Caso {
        const char* falha;
        std::function<std::string(Motor&)> operacao; // the engine's error, or what it answered
        ::testing::Matcher<std::string> esperado;
    };
    const auto status = [](Motor& m) { return Erro([&] { m.StatusServico(); }); };
    const auto enviar = [](Motor& m) {
        m.Manifesto();
        return Erro([&] { m.motor.Enviar("1", false, false); });
    };
    const std::vector<Caso> casos{
        {"http500", status, HasSubstr("Erro HTTP: 500")},
        // No answer to read: the status check says the service is unavailable (status 0).
        {"corpo-invalido", [](Motor& m) { return std::to_string(m.StatusServico()); }, ::testing::Eq("0")},
        {"resultado-vazio", [](Motor& m) { return std::to_string(m.StatusServico()); }, ::testing::Eq("0")},
        {"redirecionamento", status, HasSubstr("Erro HTTP: 307")},
        {"paralisado", [](Motor& m) { return std::to_string(m.StatusServico()); }, ::testing::Eq("108")},
        {"processando", enviar, HasSubstr("Lote em processamento")},
        {"autorizado-fora-prazo",
         [](Motor& m) {
             m.motor.Enviar("1", false, false);
             return std::to_string(m.motor.Manifestos()[0].MDFe().procMDFe.cStat);
         },
         ::testing::Eq("150")},
        {"perde-resposta", enviar, HasSubstr("Erro Interno:")},
    };
    for (const auto& c : casos) {
        vt::SefazTeste sefaz({"--falha", c.falha});
        Motor m(sefaz.LinhasDiretorio());
        m.Manifesto();
        EXPECT_THAT(c.operacao(m), c.esperado) << c.falha << "\n" << sefaz.Registro();
    }

    // Answering after the client gave up: the manifest is authorised all the same, as the
    // authority's query then says.
    vt::SefazTeste lento({"--falha", "atraso", "--atraso", "3"});
    Motor m(lento.LinhasDiretorio());
    m.motor.Configuracoes().WebServices().SetTimeOut(1000);
    engine::Manifesto& item = m.Manifesto();
    EXPECT_THAT(Erro([&] { m.motor.Enviar("1", false, false); }), HasSubstr("Erro Interno: 28"));
    const std::string chave = item.NumID();
    vt::TempDir pasta;
    fs::copy_file(lento.Estado(), pasta.path() / "s.json");
    lento.Parar();
    vt::SefazTeste normal({}, pasta.path() / "s.json");
    Motor consulta(normal.LinhasDiretorio());
    consulta.motor.Consultar(chave);
    EXPECT_EQ(consulta.motor.WebServices().Consulta.cStat, 100);
}

} // namespace
