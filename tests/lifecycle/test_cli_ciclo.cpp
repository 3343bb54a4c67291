// The lifecycle commands of varmet-cli, run as programs against the program folder's database
// and varmet-sefaz: a manifest's whole life without a screen, and each fault of the authority
// ending with the database consistent and the message it names.

#include "BancoManifestos.h"

#include "engine/ssl/RepositorioCertificados.h"
#include "lifecycle/GerarMDFE.h"
#include "lifecycle/Situacao.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/SefazTeste.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <optional>

using namespace varmet;
namespace vt = varmet::testing;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using nlohmann::json;

namespace {

struct Saida {
    int status;
    std::string out;
    std::string err;
    json objeto() const { return json::parse(out); }
};

// A database with one complete road manifest (and `extras` more), the company's settings
// pointing at the test certificate in a temporary store, and the program folder's service
// directory pointing at the simulator.
class CicloCli {
public:
    explicit CicloCli(std::vector<std::string> opcoesSefaz = {}, int manifestos = 1) {
        ::setenv("VARMET_CERTSTORE", (dir_.path() / "loja").c_str(), 1);
        const auto& cert = vt::Certificados();
        engine::RepositorioCertificados().Importar(vt::ReadFile(cert.empresaPfx), cert.senha);
        b_.pasta().installSchemas();
        b_.configuracao({{"CERTIFICADO_NUMERO", cert.serieEmpresa},
                         {"CERTIFICADO_SENHA", cert.senha},
                         {"WS_UF_DESTINO", "MG"},
                         {"ID_TIPO_AMBIENTE", 1}});
        for (int i = 0; i < manifestos; ++i) numeros_.push_back(b_.rodoviarioCompleto());
        b_.fechar();
        reiniciarSefaz(std::move(opcoesSefaz));
    }
    // (Re)starts the authority with these options on the same state (what it registered stays)
    // and points the program folder at it.
    void reiniciarSefaz(std::vector<std::string> opcoes) {
        sefaz_.reset();
        sefaz_.emplace(std::move(opcoes), dir_.path() / "sefaz.json");
        sefaz_->GravarDiretorio(b_.pasta().path());
    }
    ~CicloCli() { ::unsetenv("VARMET_CERTSTORE"); }

    Saida cli(const std::string& args) const {
        const auto err = dir_.path() / "err.txt";
        const auto r = vt::Executar("(LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " +
                                    std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet-cli " + args + " 2>" +
                                    vt::Aspas(err) + " </dev/null)");
        return {r.status, r.saida, vt::ReadFile(err)};
    }
    // The row of manifest n as `mdfe listar` shows it.
    json linha(int n) const {
        const Saida s = cli("mdfe listar --empresa 1 --json");
        const json lista = s.objeto();
        for (const auto& m : lista["manifestos"]) {
            if (m["numero"] == n) return m;
        }
        ADD_FAILURE() << "manifesto " << n << " não listado: " << s.out << s.err;
        return json::object();
    }
    std::string id(int n) const { return std::to_string(n) + " --serie 1 --empresa 1"; }
    int numero(std::size_t i = 0) const { return numeros_[i]; }
    const vt::SefazTeste& sefaz() const { return *sefaz_; }

private:
    vt::TempDir dir_;
    vt::BancoManifestos b_;
    std::optional<vt::SefazTeste> sefaz_;
    std::vector<int> numeros_;
};

TEST(LifecycleCli, AVidaDoManifestoSemTela) {
    CicloCli c({}, 2);
    const int n1 = c.numero(0), n2 = c.numero(1);

    Saida s = c.cli("servico status --empresa 1");
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, StartsWith("Código:107\nMensagem: Serviço em Operação\nTempo médio: 1 segundo(s)"));

    s = c.cli("mdfe enviar " + c.id(n1) + " --json");
    ASSERT_EQ(s.status, 0) << s.err << s.out;
    EXPECT_THAT(s.err, HasSubstr("MDF-e enviado com sucesso!"));
    const json enviado = s.objeto();
    EXPECT_EQ(enviado["situacao"], "E");
    EXPECT_EQ(enviado["cStat"], 100);
    EXPECT_THAT(enviado["chave"].get<std::string>(), MatchesRegex("3125[0-9]{2}11222333000181580010+[0-9]+"));
    EXPECT_THAT(enviado["protocolo"].get<std::string>(), MatchesRegex("931[0-9]{12}"));

    // The same vehicle cannot leave again while the first manifest is open: refused (1), the
    // row stays open with the key of the attempt.
    s = c.cli("mdfe enviar " + c.id(n2));
    EXPECT_EQ(s.status, 1);
    EXPECT_THAT(s.err, HasSubstr("Erro ao enviar !  cStat: 611;  Manifesto(s) não confirmado(s):\n" +
                                 std::to_string(n2) + "->611-Rejeição: Existe MDF-e não encerrado para esta placa"));
    EXPECT_EQ(c.linha(n2)["situacao"], "A");
    EXPECT_EQ(c.linha(n2)["chave"].get<std::string>().size(), 44u);

    s = c.cli("mdfe consultar " + c.id(n1));
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, HasSubstr("Situação: Autorizado\nStatus: 100 - Autorizado o uso do MDF-e"));
    s = c.cli("mdfe nao-encerrados --empresa 1");
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, enviado["chave"].get<std::string>() + "\t" + enviado["protocolo"].get<std::string>() + "\t" +
                         std::to_string(n1) + "\t1\n");

    s = c.cli("mdfe encerrar " + c.id(n1) + " --uf RJ --municipio 3304557 --data " +
              mdfe::DateTime::now().format("yyyy-mm-dd") + " --json");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.err, HasSubstr("Encerramento efetuado!"));
    EXPECT_EQ(s.objeto()["situacao"], "F");
    EXPECT_EQ(s.objeto()["cStat"], 135);

    // Sent once the first is closed, with its DAMDFE as PDF after the authorisation is stored.
    vt::TempDir pdf;
    s = c.cli("mdfe enviar " + c.id(n2) + " --pdf " + vt::Aspas(pdf.path()));
    ASSERT_EQ(s.status, 0) << s.err;
#ifdef VARMET_TEST_CLI_PDF
    const std::string chave2 = c.linha(n2)["chave"];
    EXPECT_THAT(s.out, HasSubstr("PDF: " + (pdf.path() / (chave2 + "-mdfe.pdf")).string()));
    EXPECT_TRUE(std::filesystem::exists(pdf.path() / (chave2 + "-mdfe.pdf")));
#endif
    s = c.cli("mdfe cancelar " + c.id(n2) + " --justificativa 'Viagem desistida pelo contratante'");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, HasSubstr("Situação: Cancelado\nStatus: 135 - Evento registrado e vinculado a MDF-e"));

    s = c.cli("mdfe listar --empresa 1");
    EXPECT_EQ(s.status, 0);
    EXPECT_THAT(s.out, MatchesRegex(std::to_string(n1) + "\t1\tEncerrado\t[^\n]+\t[0-9]{44}\n" +
                                    std::to_string(n2) + "\t1\tCancelado\t[^\n]+\t[0-9]{44}\n"));
    EXPECT_EQ(c.cli("mdfe listar --empresa 1 --situacao C --json").objeto()["manifestos"].size(), 1u);
    s = c.cli("mdfe xml " + c.id(n1));
    EXPECT_THAT(s.out, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\""));
    EXPECT_EQ(vt::ErrosDeSchema(s.out, vt::SchemaOficial("procMDFe_v3.00.xsd")), "");

    // What the authority saw was valid and signed.
    for (const char* recusa : {" 215 ", " 297 ", " 213 "}) {
        EXPECT_THAT(c.sefaz().Registro(), ::testing::Not(HasSubstr(recusa)));
    }

    // Commands a situation does not allow, unknown manifests and companies, bad usage: exit 2,
    // nothing changed.
    const struct {
        std::string args;
        std::string erro;
    } recusas[] = {
        {"mdfe enviar " + c.id(n1), "Operação não permitida para o MDF-e " + std::to_string(n1) +
                                        " da série 1 na situação \"Encerrado\"."},
        {"mdfe cancelar " + c.id(n1) + " --justificativa 'Viagem desistida pelo contratante'",
         "na situação \"Encerrado\"."},
        {"mdfe encerrar " + c.id(n2), "na situação \"Cancelado\"."},
        {"mdfe consultar 999 --serie 1 --empresa 1", lifecycle::kMsgMDFeNaoEncontrado},
        {"mdfe listar --empresa 7", "Emitente não localizado"},
        {"mdfe encerrar " + c.id(n1) + " --uf SP --municipio 3304557", "não pertence à UF SP"},
        {"mdfe encerrar " + c.id(n1) + " --uf RJ", "uso: varmet-cli mdfe encerrar"},
        {"mdfe encerrar " + c.id(n1) + " --data 2999-01-01", "A data de encerramento não pode ser futura."},
        {"mdfe encerrar " + c.id(n1) + " --data 2025-02-30", "Data de encerramento inválida: 2025-02-30"},
        {"mdfe xml 999 --serie 1 --empresa 1 --json", lifecycle::kMsgMDFeNaoEncontrado},
        {"mdfe listar --empresa 1 --situacao X", "uso: varmet-cli mdfe listar"},
    };
    for (const auto& r : recusas) {
        s = c.cli(r.args);
        EXPECT_EQ(s.status, 2) << r.args;
        EXPECT_THAT(s.err, HasSubstr(r.erro)) << r.args;
    }
    EXPECT_EQ(c.linha(n1)["situacao"], "F");
    EXPECT_EQ(c.linha(n2)["situacao"], "C");
}

// One fault of the authority while sending: the exit status and the message, and the row left
// open with the key and document of the attempt, or authorised when the authority answered 150.
// Once the authority works again, the situation query of that key brings in the authorisation
// the authority gave without the program hearing of it, or leaves the row open to be sent again.
struct Falha {
    const char* nome;
    int status;
    const char* mensagem;
    const char* situacao = "A";         // after the send
    const char* situacaoConsulta = "A"; // after the situation query
};

// CTest shows the fault's name rather than the object's bytes.
void PrintTo(const Falha& f, std::ostream* os) { *os << f.nome; }

class FalhasCli : public ::testing::TestWithParam<Falha> {};

TEST_P(FalhasCli, DeixaOBancoConsistente) {
    const Falha f = GetParam();
    CicloCli c({"--falha", f.nome});
    Saida s = c.cli("mdfe enviar " + c.id(c.numero()) + " --json");
    EXPECT_EQ(s.status, f.status) << s.err;
    EXPECT_THAT(s.err, HasSubstr(f.mensagem));
    const json enviado = s.objeto();
    if (f.status == 0) {
        EXPECT_EQ(enviado["cStat"], 150);
    } else {
        EXPECT_THAT(enviado["erro"].get<std::string>(), HasSubstr(f.mensagem));
    }
    const json antes = c.linha(c.numero());
    EXPECT_EQ(antes["situacao"], f.situacao);
    const std::string chave = antes["chave"];
    EXPECT_EQ(chave.size(), 44u);

    c.reiniciarSefaz({});
    s = c.cli("mdfe consultar " + c.id(c.numero()) + " --json");
    ASSERT_EQ(s.status, 0) << s.err;
    const json consulta = s.objeto();
    EXPECT_EQ(consulta["situacao"], f.situacaoConsulta);
    EXPECT_EQ(consulta["chave"], chave);
    EXPECT_EQ(c.linha(c.numero())["situacao"], f.situacaoConsulta);
    if (std::string(f.situacaoConsulta) == "A") {
        EXPECT_EQ(consulta["cStat"], 217);
        EXPECT_THAT(s.err, HasSubstr(lifecycle::kMsgPodeSerEnviado));
    } else {
        EXPECT_THAT(consulta["protocolo"].get<std::string>(), MatchesRegex("931[0-9]{12}"));
        if (f.status == 0) {
            EXPECT_EQ(consulta["protocolo"], enviado["protocolo"]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sefaz, FalhasCli,
    ::testing::Values(Falha{"http500", 2, "Erro HTTP: 500"},
                      Falha{"corpo-invalido", 2, "Erro ao obter resposta do webservice."},
                      Falha{"resultado-vazio", 2, "Erro ao obter resposta do webservice."},
                      Falha{"redirecionamento", 2, "Erro HTTP: 307"},
                      Falha{"paralisado", 1, "Serviço Paralisado Momentaneamente"},
                      Falha{"processando", 2, "Lote em processamento", "A", "E"},
                      Falha{"perde-resposta", 2, "Erro Interno:", "A", "E"},
                      Falha{"atraso", 2, "Erro Interno: 28", "A", "E"},
                      Falha{"autorizado-fora-prazo", 0, "MDF-e enviado com sucesso!", "E", "E"}),
    [](const auto& info) {
        std::string nome = info.param.nome;
        for (char& ch : nome) ch = ch == '-' ? '_' : ch;
        return nome;
    });

} // namespace
