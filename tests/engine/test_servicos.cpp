// The service directory: the text the program carries, the file that replaces it, and the
// lookups with redirection, version fallback and the schema's version.

#include "engine/MotorMDFe.h"
#include "engine/RecursoServicos.h"
#include "mdfe/UF.h"
#include "tests/support/MensagemDeErro.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

using namespace varmet::engine;
using namespace varmet::mdfe;
using varmet::testing::TempProgramFolder;
namespace fs = std::filesystem;

using varmet::testing::MensagemDe;

namespace {

// The message of an engine exception; any other exception fails the test.
template <class F>
std::string Erro(F&& f) {
    return MensagemDe<EMotorDFeException>(std::forward<F>(f));
}

constexpr const char* kQRCode = "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode";
constexpr const char* kHom = "https://mdfe-homologacao.svrs.rs.gov.br/ws/";
constexpr const char* kProd = "https://mdfe.svrs.rs.gov.br/ws/";

constexpr TpcnTipoAmbiente H = TpcnTipoAmbiente::taHomologacao;
constexpr TpcnTipoAmbiente P = TpcnTipoAmbiente::taProducao;

void Escrever(const fs::path& arquivo, const std::string& texto) {
    std::ofstream(arquivo, std::ios::binary) << texto;
}

// An engine in a fresh program folder, reading the official schemas.
struct Motor {
    TempProgramFolder programa;
    TMotorMDFe motor;
    Motor() { motor.Configuracoes().Arquivos().SetPathSchemas(VARMET_TEST_SCHEMAS_DIR); }
    fs::path ArquivoServicos() const { return programa.path() / "MotorMDFeServicos.ini"; }

    // URL and version in effect of a service at a requested version.
    std::pair<std::string, std::string> Servico(const std::string& uf, TpcnTipoAmbiente amb,
                                                const std::string& servico, double versao) {
        std::string url, wsdl, soapAction;
        motor.LerServicoDeParams("MDFe", uf, amb, servico, versao, url, wsdl, soapAction);
        return {url, motor.VersaoSchemaParaTexto(versao)};
    }
};

} // namespace

TEST(DiretorioServicos, TodasAsUFsUsamOAmbienteVirtualSVRS) {
    // PR homologation is written "[MDFe_PR_H] " in the directory, and found all the same.
    ASSERT_NE(std::string(*RecursoDoPrograma("MotorMDFeServicos")).find("\n[MDFe_PR_H] \n"), std::string::npos);

    Motor m;
    int estados = 0;
    for (int codigo = 11; codigo <= 53; ++codigo) {
        const std::string uf = StateOfCode(codigo);
        if (uf.empty()) {
            continue;
        }
        ++estados;
        SCOPED_TRACE(uf);
        EXPECT_EQ(m.Servico(uf, H, "MDFeStatusServico", 3.00),
                  std::make_pair(std::string(kHom) + "MDFeStatusServico/MDFeStatusServico.asmx", std::string("3.00")));
        EXPECT_EQ(m.Servico(uf, P, "MDFeStatusServico", 3.00),
                  std::make_pair(std::string(kProd) + "MDFeStatusServico/MDFeStatusServico.asmx", std::string("3.00")));
        EXPECT_EQ(m.motor.LerURLDeParams(uf, H, "URL-QRCode"), kQRCode);
        EXPECT_EQ(m.motor.LerURLDeParams(uf, P, "URL-ConsultaMDFe"), "https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta");
    }
    EXPECT_EQ(estados, 27);
}

// Every service of the layout, as a service defines its address: from the configured state,
// environment and layout version.
TEST(DiretorioServicos, EnderecosPublicadosNasVersoes300E100) {
    struct Caso {
        TLayOutMDFe layout;
        TpcnTipoAmbiente ambiente;
        std::string url;
    };
    const std::string hom = kHom;
    const Caso casos[] = {
        {TLayOutMDFe::LayMDFeRecepcao, H, hom + "MDFerecepcao/MDFeRecepcao.asmx"},
        {TLayOutMDFe::LayMDFeRecepcaoSinc, H, hom + "MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx"},
        {TLayOutMDFe::LayMDFeRetRecepcao, H, hom + "MDFeRetRecepcao/MDFeRetRecepcao.asmx"},
        {TLayOutMDFe::LayMDFeEvento, H, hom + "MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx"},
        {TLayOutMDFe::LayMDFeConsulta, H, hom + "MDFeConsulta/MDFeConsulta.asmx"},
        {TLayOutMDFe::LayMDFeStatusServico, H, hom + "MDFeStatusServico/MDFeStatusServico.asmx"},
        {TLayOutMDFe::LayMDFeConsNaoEnc, H, hom + "MDFeConsNaoEnc/MDFeConsNaoEnc.asmx"},
        {TLayOutMDFe::LayMDFeDistDFeInt, H, hom + "MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx"},
        {TLayOutMDFe::LayMDFeRecepcao, P, "https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcao/MDFeRecepcao.asmx"},
        {TLayOutMDFe::LayMDFeEvento, P, "https://mdfe.svrs.rs.gov.br/ws/MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx"},
    };
    Motor m;
    auto& c = m.motor.Configuracoes();
    c.WebServices().SetUF("RS");
    for (const auto versao : {TVersaoMDFe::ve300, TVersaoMDFe::ve100}) {
        c.Geral().VersaoDF = versao;
        const std::string texto = versao == TVersaoMDFe::ve300 ? "3.00" : "1.00";
        for (const auto& caso : casos) {
            const std::string servico = LayOutToServico(caso.layout);
            SCOPED_TRACE(servico + " " + texto);
            c.WebServices().Ambiente = caso.ambiente;
            if (versao == TVersaoMDFe::ve100 && caso.layout == TLayOutMDFe::LayMDFeRecepcaoSinc) {
                // The synchronous reception exists only in the 3.00 layout.
                EXPECT_EQ(Erro([&] { m.motor.LerVersaoDeParams(caso.layout); }),
                          "URL para o serviço \"MDFeRecepcaoSinc\" não encontrada na sessão \"MDFe_SVRS_H\" no "
                          "arquivo \"MotorMDFeServicos\"");
                continue;
            }
            double v = 0;
            std::string url;
            m.motor.LerServicoDeParams(caso.layout, v, url);
            EXPECT_EQ(url, caso.url);
            EXPECT_EQ(m.motor.LerVersaoDeParams(caso.layout), texto);
        }
    }
}

TEST(DiretorioServicos, QRCodeDoManifestoSemDiretorioDeTeste) {
    Motor m;
    const std::string chave = "35240311222333000181580010000001231100000010";
    EXPECT_EQ(m.motor.GetURLQRCode(35, H, 3.00, chave, TpcnTipoEmissao::teNormal),
              std::string(kQRCode) + "?chMDFe=" + chave + "&tpAmb=2");
    EXPECT_EQ(m.motor.GetURLConsulta(41, P, 3.00), "https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta");
}

namespace {

// A directory file next to the program: SP homologation redirects to a section of test
// addresses (keys in any letter case); the other sections fail in the ways a file can.
constexpr const char* kDiretorioTeste = R"(; diretório de teste
[MDFe_SP_H]
Usar = TESTE

[teste]
mdfestatusservico_1.00=https://h/status-1
MDFeStatusServico_3.00=https://h/status-3
MDFeRecepcao=https://h/recepcao
MDFeDistDFeInt=https://h/dist

[MDFe_SP_P]
Usar=MDFe_SP_P

[MDFe_MG_H]
Usar=MDFe_XX_H

[MDFe_MG_P]
Usar=MDFe_MG_P2
[MDFe_MG_P2]
Usar=MDFe_MG_P
)";

} // namespace

TEST(DiretorioServicos, VersaoPedidaAusenteUsaAMaiorAbaixoEAVersaoDoSchema) {
    struct Caso {
        std::string servico;
        double pedida;
        std::string url, versao;
    };
    const Caso casos[] = {
        // 3.10 has no key: the 3.00 address, and the 3.00 schema gives versaoDados 3.00.
        {"MDFeStatusServico", 3.10, "https://h/status-3", "3.00"},
        {"MDFeStatusServico", 3.00, "https://h/status-3", "3.00"},
        {"MDFeStatusServico", 2.00, "https://h/status-1", "1.00"},
        // A key without version: the version of the schema file present (3.00) ...
        {"MDFeRecepcao", 3.50, "https://h/recepcao", "3.00"},
        // ... and without any schema file the requested version stays.
        {"MDFeDistDFeInt", 3.50, "https://h/dist", "3.50"},
    };
    Motor m;
    Escrever(m.ArquivoServicos(), kDiretorioTeste);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.servico + " " + std::to_string(caso.pedida));
        EXPECT_EQ(m.Servico("SP", H, caso.servico, caso.pedida), std::make_pair(caso.url, caso.versao));
    }
}

TEST(DiretorioServicos, ErrosDeRedirecionamentoSessaoEURL) {
    struct Caso {
        std::string modelo, uf;
        TpcnTipoAmbiente ambiente;
        double versao;
        std::string erro;
    };
    const Caso casos[] = {
        {"MDFe", "SP", P, 3, "Redirecionamento circular detectado: Sessão \"MDFe_SP_P\" no arquivo \"MotorMDFeServicos\""},
        {"MDFe", "MG", P, 3, "Redirecionamento circular detectado: Sessão \"MDFe_MG_P\" no arquivo \"MotorMDFeServicos\""},
        {"MDFe", "MG", H, 3, "Sessão \"MDFe_XX_H\", não encontrada no arquivo \"MotorMDFeServicos\""},
        // The file replaces the directory the program carries: other states are not in it.
        {"MDFe", "RJ", H, 3, "Sessão \"MDFe_RJ_H\", não encontrada no arquivo \"MotorMDFeServicos\""},
        {"MDFe", "SP", H, 0.5,
         "URL para o serviço \"MDFeStatusServico\" não encontrada na sessão \"TESTE\" no arquivo \"MotorMDFeServicos\""},
        {"", "SP", H, 3, "ModeloDFe não pode ser vazio"},
        {"MDFe", "", H, 3, "UF não pode ser vazia"},
    };
    Motor m;
    Escrever(m.ArquivoServicos(), kDiretorioTeste);
    std::string url, wsdl, soapAction;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.erro);
        double versao = caso.versao;
        m.motor.OnGerarLog = nullptr;
        EXPECT_EQ(Erro([&] {
                      m.motor.LerServicoDeParams(caso.modelo, caso.uf, caso.ambiente, "MDFeStatusServico", versao, url,
                                                 wsdl, soapAction);
                  }),
                  caso.erro);
        // A log handler that takes the error gets it once and the lookup ends without an address.
        std::vector<std::string> log;
        m.motor.OnGerarLog = [&](const std::string& msg, bool& tratado) {
            log.push_back(msg);
            tratado = true;
        };
        m.motor.LerServicoDeParams(caso.modelo, caso.uf, caso.ambiente, "MDFeStatusServico", versao, url, wsdl,
                                   soapAction);
        EXPECT_EQ(url, "");
        EXPECT_EQ(log, std::vector<std::string>{"ERRO: " + caso.erro});
    }
}

TEST(DiretorioServicos, CarregadoUmaVezPorMotor) {
    Motor m;
    auto& ws = m.motor.Configuracoes().WebServices();
    Escrever(m.ArquivoServicos(), "[MDFe_SP_H]\nURL-QRCode=https://primeiro/qr\n");
    EXPECT_EQ(m.motor.LerURLDeParams("SP", H, "URL-QRCode"), "https://primeiro/qr");
    EXPECT_EQ(ws.Params, (std::vector<std::string>{"[MDFe_SP_H]", "URL-QRCode=https://primeiro/qr"}));

    // A changed file or setting is not read again while Params holds the directory ...
    Escrever(m.ArquivoServicos(), "[MDFe_SP_H]\nURL-QRCode=https://segundo/qr\n");
    m.motor.Configuracoes().Arquivos().SetIniServicos((m.programa.path() / "outro.ini").string());
    m.motor.CarregarParamsServicos();
    EXPECT_EQ(m.motor.LerURLDeParams("SP", H, "URL-QRCode"), "https://primeiro/qr");

    // ... emptied, it is loaded again: here from the program, the named file being absent.
    ws.Params.clear();
    m.motor.CarregarParamsServicos();
    EXPECT_EQ(m.motor.LerURLDeParams("SP", H, "URL-QRCode"), kQRCode);

    ws.Params.clear();
    ws.ResourceName = "OutroServicos";
    EXPECT_EQ(Erro([&] { m.motor.CarregarParamsServicos(); }), "Recurso \"OutroServicos\" não encontrado no programa");
}
