// The lifecycle commands of varmet-cli, run as programs against the program folder's database
// and varmet-sefaz: a manifest's whole life without a screen, and each fault of the authority
// ending with the database consistent and the message it names.

#include "BancoManifestos.h"

#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/Regras.h"
#include "data/RegrasPagamento.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "lifecycle/EventosViagem.h"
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

// Result of one varmet-cli run. objeto() parses standard output as JSON and throws if it is not
// JSON, so call it only on commands run with --json.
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
    // The certificate store variable is set before the certificate is imported and before any
    // varmet-cli run, and the child shells inherit it. The company's settings name the imported
    // certificate's serial and password.
    explicit CicloCli(std::vector<std::string> opcoesSefaz = {}, int manifestos = 1) {
        ::setenv("VARMET_CERTSTORE", (dir_.path() / "loja").c_str(), 1);
        const auto& cert = vt::Certificados();
        engine::RepositorioCertificados().Importar(vt::ReadFile(cert.empresaPfx), cert.senha);
        b_.pasta().installSchemas();
        b_.configuracao({{"CERTIFICADO_NUMERO", cert.serieEmpresa},
                         {"CERTIFICADO_SENHA", cert.senha},
                         {"WS_UF_DESTINO", "MG"},
                         {"ID_TIPO_AMBIENTE", 1}});
        // numeros_ keeps the manifest numbers in creation order. numero(i) indexes it without a
        // check, so i must be below `manifestos`.
        for (int i = 0; i < manifestos; ++i) numeros_.push_back(b_.rodoviarioCompleto());
        // The database is closed before the simulator starts and before any command runs. contar()
        // later opens connections of its own.
        b_.fechar();
        // The simulator starts last, once the database and certificate are ready.
        reiniciarSefaz(std::move(opcoesSefaz));
    }
    // (Re)starts the authority with these options on the same state (what it registered stays)
    // and points the program folder at it.
    void reiniciarSefaz(std::vector<std::string> opcoes) {
        // The running instance is destroyed before the new one is built on the same state file,
        // dir_/sefaz.json, so the two never run at once.
        sefaz_.reset();
        sefaz_.emplace(std::move(opcoes), dir_.path() / "sefaz.json");
        // This is rewritten on every restart, not only in the constructor, so the folder names the
        // instance now running.
        sefaz_->GravarDiretorio(b_.pasta().path());
    }
    // Member destructors run after this in reverse order: sefaz_, then b_, then dir_. The
    // temporary folder therefore outlives the simulator and the database that use it.
    ~CicloCli() { ::unsetenv("VARMET_CERTSTORE"); }

    // Runs varmet-cli through a shell, so `args` is parsed by the shell: single quotes in it, as
    // in 'MARIA DE SOUZA', keep one word. Standard error is redirected to err.txt, which each call
    // overwrites. Standard input comes from /dev/null, so a command that asks for input reads
    // end-of-file instead of waiting. LSAN_OPTIONS keeps any value already set and appends
    // print_suppressions=0. Standard output is what Executar captures.
    Saida cli(const std::string& args) const {
        const auto err = dir_.path() / "err.txt";
        const auto r = vt::Executar("(LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " +
                                    std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet-cli " + args + " 2>" +
                                    vt::Aspas(err) + " </dev/null)");
        return {r.status, r.saida, vt::ReadFile(err)};
    }
    // The row of manifest n as `mdfe listar` shows it.
    json linha(int n) const {
        // Lists company 1 only, as JSON, and matches rows by "numero" alone. If no row matches,
        // the test is failed without stopping and an empty object is returned.
        const Saida s = cli("mdfe listar --empresa 1 --json");
        const json lista = s.objeto();
        for (const auto& m : lista["manifestos"]) {
            if (m["numero"] == n) return m;
        }
        ADD_FAILURE() << "manifesto " << n << " não listado: " << s.out << s.err;
        return json::object();
    }
    // Builds the manifest part of a command line. For n = 12 it gives "12 --serie 1 --empresa 1".
    std::string id(int n) const { return std::to_string(n) + " --serie 1 --empresa 1"; }
    int numero(std::size_t i = 0) const { return numeros_[i]; }
    const vt::SefazTeste& sefaz() const { return *sefaz_; }
    // COUNT(*) of `resto` ("MDFE_EVENTO WHERE ..."), through a connection of the test's own opened
    // only while no program holds the database.
    std::int64_t contar(const std::string& resto) const {
        // Opens a fresh connection on every call. `resto` is pasted unescaped after FROM, so
        // callers write the whole WHERE clause, quotes included. For example, "MDFE_EVENTO WHERE
        // ID_MDFE = 5" runs SELECT COUNT(*) AS N FROM MDFE_EVENTO WHERE ID_MDFE = 5.
        data::Connection cnx;
        cnx.open(b_.parametros());
        data::DataSet q(cnx, "contar");
        q.setSql("SELECT COUNT(*) AS N FROM " + resto);
        q.open();
        return q.field("N").asInt64();
    }
    // Writes the file into the temporary folder and returns its path quoted for the shell, ready
    // to append to a command.
    std::string arquivo(const std::string& nome, const std::string& texto) const {
        return vt::Aspas(dir_.write(nome, texto));
    }

private:
    // This is declared first, so it is built first and its path is usable in the constructor body
    // and by b_. It is destroyed last.
    vt::TempDir dir_;
    vt::BancoManifestos b_;
    // This is optional so reiniciarSefaz can destroy and rebuild the simulator in place.
    std::optional<vt::SefazTeste> sefaz_;
    std::vector<int> numeros_;
};

TEST(LifecycleCli, AVidaDoManifestoSemTela) {
    // Two manifests are used because the second one meets the open-placa rejection while the first
    // is still open.
    CicloCli c({}, 2);
    const int n1 = c.numero(0), n2 = c.numero(1);

    Saida s = c.cli("servico status --empresa 1");
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, StartsWith("Código:107\nMensagem: Serviço em Operação\nTempo médio: 1 segundo(s)"));

    // With --json, the result object goes to standard output and the success message to standard
    // error. This is ASSERT because every later step needs n1 authorised.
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
    // The authority refused this send, which gives exit 1. Local refusals further down give exit
    // 2.
    EXPECT_EQ(s.status, 1);
    EXPECT_THAT(s.err, HasSubstr("Erro ao enviar !  cStat: 611;  Manifesto(s) não confirmado(s):\n" +
                                 std::to_string(n2) + "->611-Rejeição: Existe MDF-e não encerrado para esta placa"));
    EXPECT_EQ(c.linha(n2)["situacao"], "A");
    EXPECT_EQ(c.linha(n2)["chave"].get<std::string>().size(), 44u);

    s = c.cli("mdfe consultar " + c.id(n1));
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, HasSubstr("Situação: Autorizado\nStatus: 100 - Autorizado o uso do MDF-e"));
    // Only n1 is authorised and not yet closed, so exactly one tab-separated line is expected.
    s = c.cli("mdfe nao-encerrados --empresa 1");
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.out, enviado["chave"].get<std::string>() + "\t" + enviado["protocolo"].get<std::string>() + "\t" +
                         std::to_string(n1) + "\t1\n");

    // Today's date is used, so the closing date is never in the future. A future date is one of
    // the refusals checked below.
    s = c.cli("mdfe encerrar " + c.id(n1) + " --uf RJ --municipio 3304557 --data " +
              mdfe::DateTime::now().format("yyyy-mm-dd") + " --json");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.err, HasSubstr("Encerramento efetuado!"));
    EXPECT_EQ(s.objeto()["situacao"], "F");
    EXPECT_EQ(s.objeto()["cStat"], 135);

    // Sent once the first is closed, with its DAMDFE as PDF after the authorisation is stored.
    vt::TempDir pdf;
    // The send must succeed whether or not PDF support is built. The file is checked only when
    // VARMET_TEST_CLI_PDF is defined.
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

    // MatchesRegex must match the whole output. The listing must therefore hold exactly these two
    // rows, n1 first.
    s = c.cli("mdfe listar --empresa 1");
    EXPECT_EQ(s.status, 0);
    EXPECT_THAT(s.out, MatchesRegex(std::to_string(n1) + "\t1\tEncerrado\t[^\n]+\t[0-9]{44}\n" +
                                    std::to_string(n2) + "\t1\tCancelado\t[^\n]+\t[0-9]{44}\n"));
    EXPECT_EQ(c.cli("mdfe listar --empresa 1 --situacao C --json").objeto()["manifestos"].size(), 1u);
    s = c.cli("mdfe xml " + c.id(n1));
    EXPECT_THAT(s.out, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\""));
    // An empty string from ErrosDeSchema means the document passed the official schema.
    EXPECT_EQ(vt::ErrosDeSchema(s.out, vt::SchemaOficial("procMDFe_v3.00.xsd")), "");

    // What the authority saw was valid and signed.
    for (const char* recusa : {" 215 ", " 297 ", " 213 "}) {
        // The codes are padded with spaces so that, for example, " 215 " does not match inside a
        // longer number in the record.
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
    // Each refusal must exit with 2. Several of them check only part of the message, such as the
    // situation clause.
    for (const auto& r : recusas) {
        s = c.cli(r.args);
        EXPECT_EQ(s.status, 2) << r.args;
        EXPECT_THAT(s.err, HasSubstr(r.erro)) << r.args;
    }
    // The situations are unchanged after all the refusals, which shows none of them altered the
    // rows.
    EXPECT_EQ(c.linha(n1)["situacao"], "F");
    EXPECT_EQ(c.linha(n2)["situacao"], "C");
}

// One fault of the authority while sending: the exit status and the message, and the row left
// open with the key and document of the attempt, or authorised when the authority answered 150.
// Once the authority works again, the situation query of that key brings in the authorisation
// the authority gave without the program hearing of it, or leaves the row open to be sent again.
struct Falha {
    // Passed to the simulator as --falha, and also used as the test name.
    const char* nome;
    int status;
    // Must appear in standard error, and also in the JSON "erro" field when status is not 0.
    const char* mensagem;
    const char* situacao = "A";         // after the send
    const char* situacaoConsulta = "A"; // after the situation query
};

// CTest shows the fault's name rather than the object's bytes.
void PrintTo(const Falha& f, std::ostream* os) { *os << f.nome; }

// Runs once for each Falha listed in INSTANTIATE_TEST_SUITE_P.
class FalhasCli : public ::testing::TestWithParam<Falha> {};

TEST_P(FalhasCli, DeixaOBancoConsistente) {
    const Falha f = GetParam();
    CicloCli c({"--falha", f.nome});
    // Standard output is parsed as JSON even when the send fails. The failure cases are expected
    // to report through "erro".
    Saida s = c.cli("mdfe enviar " + c.id(c.numero()) + " --json");
    EXPECT_EQ(s.status, f.status) << s.err;
    EXPECT_THAT(s.err, HasSubstr(f.mensagem));
    const json enviado = s.objeto();
    // Only the autorizado-fora-prazo case exits with 0, and it carries cStat 150 instead of the
    // usual 100.
    if (f.status == 0) {
        EXPECT_EQ(enviado["cStat"], 150);
    } else {
        EXPECT_THAT(enviado["erro"].get<std::string>(), HasSubstr(f.mensagem));
    }
    const json antes = c.linha(c.numero());
    EXPECT_EQ(antes["situacao"], f.situacao);
    const std::string chave = antes["chave"];
    EXPECT_EQ(chave.size(), 44u);

    // The restarted simulator keeps the state of the faulty one, so anything it accepted during
    // the fault is still known to it.
    c.reiniciarSefaz({});
    s = c.cli("mdfe consultar " + c.id(c.numero()) + " --json");
    ASSERT_EQ(s.status, 0) << s.err;
    const json consulta = s.objeto();
    EXPECT_EQ(consulta["situacao"], f.situacaoConsulta);
    EXPECT_EQ(consulta["chave"], chave);
    EXPECT_EQ(c.linha(c.numero())["situacao"], f.situacaoConsulta);
    // With "A", the authority has no record of the key: it answers 217 and the program says the
    // manifest can be sent again. Otherwise the query must bring in a protocol, and when the send
    // itself succeeded, it must be the same protocol.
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

// Some faults leave the authority holding the manifest although the program got no usable answer:
// processando, perde-resposta and atraso. These expect "A" after the send and "E" after the query.
// For example, atraso exits with 2 and "Erro Interno: 28", and the query then finds the row
// authorised. The other faults stay "A" throughout.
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
        // Test names must be identifiers, so hyphens become underscores. For example,
        // "corpo-invalido" becomes "corpo_invalido".
        std::string nome = info.param.nome;
        for (char& ch : nome) ch = ch == '-' ? '_' : ch;
        return nome;
    });

// The trip events of an authorised manifest without a screen: a driver, NF-e under two unloading
// municipalities and the payment of the operation from a file replacing the manifest's payments.
// Bad input ends with exit 2 and nothing stored.
TEST(LifecycleCli, EventosDaViagemSemTela) {
    // Only the first manifest is sent. The second stays open and gives the "Aberto" refusal for
    // incluir-condutor.
    CicloCli c({}, 2);
    const int n = c.numero();
    ASSERT_EQ(c.cli("mdfe enviar " + c.id(n)).status, 0);
    // Suffix for contar(). It limits every count to this manifest's rows.
    const std::string doManifesto = " WHERE ID_MDFE = " + std::to_string(n);
    const std::string nova1 = vt::ChaveDocumento("55", 501), nova2 = vt::ChaveDocumento("55", 502),
                      nova3 = vt::ChaveDocumento("55", 503), jaNoManifesto = vt::ChaveDocumento("55", 90);

    // The CPF is given with punctuation. It is checked below as stored with digits only,
    // 52998224725.
    Saida s = c.cli("mdfe incluir-condutor " + c.id(n) + " --nome 'MARIA DE SOUZA' --cpf 529.982.247-25 --json");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.err, HasSubstr(lifecycle::kMsgEventoRegistrado));
    EXPECT_EQ(s.objeto()["situacao"], "E");
    EXPECT_EQ(s.objeto()["cStat"], 135);
    EXPECT_THAT(s.objeto()["protocoloEvento"].get<std::string>(), MatchesRegex("931[0-9]{12}"));

    // Each --descarga is CODIGO_IBGE:CHAVE[,CHAVE...]. Here two NF-e go under one municipality and
    // one under another.
    s = c.cli("mdfe incluir-dfe " + c.id(n) + " --carregamento 3106200 --descarga 4205407:" + nova1 + "," + nova2 +
              " --descarga 3304557:" + nova3);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_THAT(s.out, HasSubstr("Status: 135 - Evento registrado e vinculado a MDF-e\nProtocolo do evento: 931"));

    // One payment in two instalments to a bank, one to a PIX key with an advance; values as
    // numbers or texts, codes as texts or numbers.
    const std::string pagamentos = c.arquivo("pagamentos.json", R"({"infPag": [
        {"xNome": "CONTRATANTE SA", "CNPJ": "23.259.427/0001-04", "vContrato": 1500.00, "indPag": "1",
         "tpAntecip": 1,
         "Comp": [{"tpComp": "04", "vComp": "1400.00"},
                  {"tpComp": 99, "vComp": 100, "xComp": "CARGA E DESCARGA"}],
         "infPrazo": [{"nParcela": 1, "dVenc": "2026-01-10", "vParcela": 900},
                      {"nParcela": 2, "dVenc": "2026-02-10", "vParcela": "600.00"}],
         "infBanc": {"codBanco": "341", "codAgencia": "0001"}},
        {"CPF": "529.982.247-25", "vContrato": 300, "vAdiant": 100, "indAntecipaAdiant": true,
         "Comp": [{"tpComp": "01", "vComp": 300}], "infBanc": {"PIX": "+5531999990000"}}]})");
    // Trip 1 of 2, with payments read from the file above.
    s = c.cli("mdfe pagamento " + c.id(n) + " --viagens 2 --viagem 1 --arquivo " + pagamentos + " --json");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.objeto()["cStat"], 135);

    // What is stored: the event rows, the driver, the NF-e under their municipalities (Rio de
    // Janeiro added to the manifest) and the file's payments in place of the manifest's.
    const auto conferirGravado = [&] {
        // Three event rows are expected: one each of COND, DFE and PAG, each with SEQUENCIA 1. The
        // NF-e count of 4 is the three added keys plus one already on the manifest. The 3 payment
        // components are the file's 2 plus 1.
        EXPECT_EQ(c.contar("MDFE_EVENTO" + doManifesto), 3);
        for (const char* tipo : {"COND", "DFE", "PAG"}) {
            EXPECT_EQ(c.contar("MDFE_EVENTO" + doManifesto + " AND TIPO = '" + tipo + "' AND SEQUENCIA = 1"), 1)
                << tipo;
        }
        EXPECT_EQ(c.contar("MDFE_CONDUTORES" + doManifesto), 2);
        EXPECT_EQ(c.contar("MDFE_CONDUTORES" + doManifesto + " AND ID_CPF = '52998224725' AND NOME = 'MARIA DE SOUZA'"),
                  1);
        EXPECT_EQ(c.contar("MDFE_NFE" + doManifesto), 4);
        EXPECT_EQ(c.contar("MDFE_NFE" + doManifesto + " AND ID_CIDADES_IBGE = 4205407 AND ID_CHAVE IN ('" + nova1 +
                           "', '" + nova2 + "')"),
                  2);
        EXPECT_EQ(c.contar("MDFE_NFE" + doManifesto + " AND ID_CIDADES_IBGE = 3304557 AND ID_CHAVE = '" + nova3 + "'"),
                  1);
        EXPECT_EQ(c.contar("MDFE_LOCAL_DESCARREGAMENTO" + doManifesto + " AND ID_CIDADES_UF = 'RJ'"), 1);
        EXPECT_EQ(c.contar("MDFE_PAGAMENTO" + doManifesto), 2);
        EXPECT_EQ(c.contar("MDFE_PAGAMENTO" + doManifesto +
                           " AND ((CNPJCPF = '23259427000104' AND ID_FORMA_PAGAMENTO = 1 AND ID_TIPO_ANTECIPACAO = 1"
                           " AND BANCO = '341' AND VALOR_CONTRATO = 1500) OR (CNPJCPF = '52998224725' AND "
                           "PIX = '+5531999990000' AND VALOR_ADIANTAMENTO = 100 AND ANTECIPA_ADIANTAMENTO = 'S'))"),
                  2);
        EXPECT_EQ(c.contar("MDFE_PAGAMENTO_COMP" + doManifesto), 3);
        EXPECT_EQ(c.contar("MDFE_PAGAMENTO_COMP" + doManifesto + " AND ID_TIPO = 4 AND DESCRICAO = 'CARGA E DESCARGA'"),
                  1);
        // Each instalment's value plus its number must be 900 + 1 = 901 or 600 + 2 = 602. This
        // ties each value to its instalment number in a single count.
        EXPECT_EQ(c.contar("MDFE_PAGAMENTO_PRAZO" + doManifesto + " AND VALOR + PARCELA IN (901, 602)"), 2);
    };
    // The same check runs again after the refusals, to prove they stored nothing.
    conferirGravado();

    // Bad input: exit 2, the reason on standard error, nothing sent or stored.
    std::string errada = nova1;
    // Changes the last character of nova1: a 9 wraps to 0, anything else goes up by one. For
    // example, a final 7 becomes 8.
    errada.back() = errada.back() == '9' ? '0' : static_cast<char>(errada.back() + 1);
    // A valid single payment. Each arquivoCom case changes one thing in a copy of it.
    const json umPagamento = json::parse(R"({"CNPJ": "23259427000104", "vContrato": 50,
        "Comp": [{"tpComp": "04", "vComp": 50}], "infBanc": {"PIX": "+5531999990000"}})");
    // Writes {"infPag": [p]} for the changed copy and returns the options for trip 1 of 1 with
    // that file.
    const auto arquivoCom = [&](const std::string& nome, const std::function<void(json&)>& mudar) {
        json p = umPagamento;
        mudar(p);
        return " --viagens 1 --viagem 1 --arquivo " + c.arquivo(nome, json{{"infPag", json::array({p})}}.dump());
    };
    const std::string pagar = "mdfe pagamento " + c.id(n);
    const std::string incluirDFe = "mdfe incluir-dfe " + c.id(n) + " --carregamento 3106200 --descarga ";
    const struct {
        std::string args;
        std::string erro;
    } recusas[] = {
        {"mdfe incluir-condutor " + c.id(n) + " --nome MARIA --cpf 529.982.247-24", "CPF inválido."},
        {"mdfe incluir-condutor " + c.id(n) + " --nome MARIA --cpf 52998224725",
         "O condutor de CPF 52998224725 já está no MDF-e."},
        {"mdfe incluir-condutor " + c.id(n) + " --cpf 52998224725", "uso: varmet-cli mdfe incluir-condutor"},
        {"mdfe incluir-condutor " + c.id(c.numero(1)) + " --nome ANA --cpf 39053344705", "na situação \"Aberto\"."},
        {incluirDFe + "4205407", "Informe --descarga como CODIGO_IBGE:CHAVE[,CHAVE...]: 4205407"},
        {incluirDFe + "4205407:" + nova1.substr(0, 10) + ",", "Informe --descarga como"},
        {incluirDFe + "BH:" + nova1, "Código de município inválido: BH"},
        {incluirDFe + "4205407:" + errada, data::ErroChaveAcessoDocumento(errada, "55", "NF-e")},
        {incluirDFe + "4205407:" + vt::ChaveDocumento("55", 504) + "," + jaNoManifesto,
         "A NF-e " + jaNoManifesto + " já está no MDF-e."},
        {"mdfe incluir-dfe " + c.id(n) + " --carregamento 3106200", "uso: varmet-cli mdfe incluir-dfe"},
        {pagar + " --viagens 2 --viagem 3", lifecycle::kMsgViagens},
        {pagar + " --viagens 1", "uso: varmet-cli mdfe pagamento"},
        {pagar + " --viagens 1 --viagem 1 --arquivo /nao/existe.json", "Não foi possível ler o arquivo /nao/existe.json."},
        {pagar + " --viagens 1 --viagem 1 --arquivo " + c.arquivo("quebrado.json", "{\"infPag\": [\n  {,"),
         "não contém um JSON válido (linha 2, coluna 4)."},
        {pagar + " --viagens 1 --viagem 1 --arquivo " + c.arquivo("vazio.json", "{\"infPag\": []}"),
         lifecycle::kMsgSemPagamento},
        {pagar + arquivoCom("sem-banco.json", [](json& p) { p.erase("infBanc"); }),
         std::string("Pagamento 1: ") + data::kMsgFormaRecebimentoAusente},
        {pagar + arquivoCom("banco-e-pix.json", [](json& p) { p["infBanc"]["codBanco"] = "341"; }),
         std::string("Pagamento 1: ") + data::kMsgFormaRecebimentoDupla},
        {pagar + arquivoCom("outros.json", [](json& p) { p["Comp"][0]["tpComp"] = "99"; }),
         std::string("Pagamento 1, componente 1: ") + data::kMsgComponenteOutros},
        {pagar + arquivoCom("parcela-a-vista.json",
                            [](json& p) { p["infPrazo"] = json::parse(R"([{"dVenc": "2026-01-10", "vParcela": 50}])"); }),
         std::string("Pagamento 1, parcela 1: ") + data::kMsgParcelaSoAPrazo},
        {pagar + arquivoCom("a-prazo-sem-parcela.json", [](json& p) { p["indPag"] = 1; }), data::kMsgSemParcela},
        {pagar + arquivoCom("cpf.json", [](json& p) { p["CPF"] = "11111111111"; }),
         "Pagamento 1: informe somente um de \"CNPJ\", \"CPF\" ou \"idEstrangeiro\"."},
        {pagar + arquivoCom("campo.json", [](json& p) { p["valor"] = 50; }), "Pagamento 1: campo desconhecido \"valor\"."},
        {pagar + arquivoCom("decimais.json", [](json& p) { p["vContrato"] = "10.005"; }),
         "\"vContrato\" deve ser um valor de até 13 dígitos e 2 casas decimais: 10.005"},
        {pagar + arquivoCom("codigo.json", [](json& p) { p["Comp"][0]["tpComp"] = "05"; }),
         "Pagamento 1, componente 1: \"tpComp\" não é um código válido: \"05\""},
        {pagar + arquivoCom("data.json",
                            [](json& p) {
                                // indPag "1" allows an instalment, so only the impossible date is
                                // left to refuse.
                                p["indPag"] = "1";
                                p["infPrazo"] = json::parse(R"([{"dVenc": "2026-02-30", "vParcela": 50}])");
                            }),
         "\"dVenc\" deve ser uma data AAAA-MM-DD: 2026-02-30"},
    };
    // --json is appended to each case. Usage errors may print nothing on standard output, so
    // "erro" is read only when there is output.
    for (const auto& r : recusas) {
        s = c.cli(r.args + " --json");
        EXPECT_EQ(s.status, 2) << r.args;
        EXPECT_THAT(s.err, HasSubstr(r.erro)) << r.args;
        if (s.status == 2 && !s.out.empty()) {
            EXPECT_THAT(s.objeto()["erro"].get<std::string>(), HasSubstr(r.erro)) << r.args;
        }
    }
    // The database must be exactly as it was after the successful events.
    conferirGravado();
    // None of the refused commands may have reached the authority with the errors these codes
    // mark.
    for (const char* recusa : {" 215 ", " 297 ", " 213 "}) {
        EXPECT_THAT(c.sefaz().Registro(), ::testing::Not(HasSubstr(recusa)));
    }
}

// A trip event the authority refuses (the manifest was closed there, the answer lost on the way):
// exit 1 with the authority's code, and nothing stored, not even the payments of the file.
TEST(LifecycleCli, EventoDaViagemRecusadoNaoGravaNada) {
    CicloCli c;
    const int n = c.numero();
    ASSERT_EQ(c.cli("mdfe enviar " + c.id(n)).status, 0);
    // The closing reaches the authority but the answer is lost. The command exits with 2, and the
    // row stays "E" locally while the authority holds the manifest closed.
    c.reiniciarSefaz({"--falha", "perde-resposta"});
    ASSERT_EQ(c.cli("mdfe encerrar " + c.id(n)).status, 2);
    c.reiniciarSefaz({});
    ASSERT_EQ(c.linha(n)["situacao"], "E");

    const std::string arquivo = c.arquivo("pagamento.json", R"({"infPag": [{"CPF": "52998224725", "vContrato": 9,
        "Comp": [{"tpComp": "04", "vComp": 9}], "infBanc": {"PIX": "+5531999990000"}}]})");
    // Each event is refused by the authority with 609, which gives exit 1, and the cStat also
    // appears in the JSON.
    for (const std::string& comando :
         {"mdfe incluir-condutor " + c.id(n) + " --nome MARIA --cpf 52998224725",
          "mdfe incluir-dfe " + c.id(n) + " --carregamento 3106200 --descarga 4205407:" + vt::ChaveDocumento("55", 501),
          "mdfe pagamento " + c.id(n) + " --viagens 1 --viagem 1 --arquivo " + arquivo}) {
        const Saida s = c.cli(comando + " --json");
        EXPECT_EQ(s.status, 1) << comando << s.err;
        EXPECT_THAT(s.err, HasSubstr("Status: 609\nMotivo: Rejeição: MDF-e já está encerrado")) << comando;
        EXPECT_EQ(s.objeto()["cStat"], 609) << comando;
    }
    const std::string doManifesto = " WHERE ID_MDFE = " + std::to_string(n);
    // No event rows were stored. The conductor, NF-e, payment and instalment counts are only the
    // manifest's own, and the two payments are its original parties, not the file's CPF.
    EXPECT_EQ(c.contar("MDFE_EVENTO" + doManifesto), 0);
    EXPECT_EQ(c.contar("MDFE_CONDUTORES" + doManifesto), 1);
    EXPECT_EQ(c.contar("MDFE_NFE" + doManifesto), 1);
    EXPECT_EQ(c.contar("MDFE_PAGAMENTO" + doManifesto + " AND CNPJCPF IN ('23.259.427/0001-04', '123.456.789-09')"), 2);
    EXPECT_EQ(c.contar("MDFE_PAGAMENTO" + doManifesto), 2);
    EXPECT_EQ(c.contar("MDFE_PAGAMENTO_PRAZO" + doManifesto), 2);
}

} // namespace
