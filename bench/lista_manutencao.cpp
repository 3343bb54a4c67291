// Opening the maintenance list of a company with 100,000 manifests, each holding its signed XML
// and its XML with the protocol (about 4 KB each), to its first rows; and reading it to the end
// as a grid scrolled all the way down would.
//
//   bench_lista_manutencao
//
// The database is filled once (set-based insert) and kept in the temporary folder
// (varmet-bench-lista-100000-v<schema version>); delete it to build it again.
// Counters: rss_pico_mb = the process's peak resident memory so far; rss_mb = resident memory
// growth while the list was held (the engine's page cache included).
// BM_ListaComXml is how the list read before (every row with its XML texts, all at once); it runs
// only with VARMET_BENCH_COM_XML=1 (about a gigabyte of memory).
#include "data/Command.h"
#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/Schema.h"
#include "lifecycle/Manutencao.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace varmet;
using namespace varmet::data;

namespace {

constexpr int kManifestos = 100000;

double RssMb() {
    std::ifstream statm("/proc/self/statm");
    long paginas = 0, residentes = 0;
    statm >> paginas >> residentes;
    return static_cast<double>(residentes) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double PicoMb() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

// A stand-in for a stored document of the size of a real one.
std::string Xml(const char* raiz, std::size_t tamanho) {
    std::string x = std::string("<") + raiz + " xmlns=\"http://www.portalfiscal.inf.br/mdfe\">";
    while (x.size() < tamanho) x += "<infDoc><chCTe>35240000000000000000570010000000011000000010</chCTe></infDoc>";
    return x + "</" + raiz + ">";
}

const ConnectionParams& Banco() {
    static const ConnectionParams params = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("varmet-bench-lista-" + std::to_string(kManifestos) + "-v" +
                          std::to_string(VersaoEsquemaAtual()));
        ConnectionParams p;
        p.protocol = Protocol::Local;
        p.userName = "SYSDBA";
        p.database = (dir / "MDFE.FDB").string();
        if (std::filesystem::exists(dir / "pronto")) return p;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        CriarBanco(p, VARMET_TEST_IBGE_DIR);
        Connection c;
        c.open(p);
        // 100 x 1000 numbers from a recursive query: one statement inserts every manifest.
        Command ins(c,
                    "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, "
                    "ID_SITUACAO, XML_CHAVE, XML_PROTOCOLO, XML_STRING, XML_STRING_PROTOCOLO) "
                    "WITH RECURSIVE R AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL "
                    "SELECT I + 1 FROM R WHERE I < 999) "
                    "SELECT 1, A.I * 1000 + B.I + 1, 1, CURRENT_TIMESTAMP, 'E', "
                    "LPAD(A.I * 1000 + B.I + 1, 44, '3'), '931250000000001', :XML, :PROC "
                    "FROM R A CROSS JOIN R B WHERE A.I < " + std::to_string(kManifestos / 1000));
        ins.setParam("XML", Xml("MDFe", 4000));
        ins.setParam("PROC", Xml("mdfeProc", 4500));
        ins.execute();
        c.Commit();
        c.close();
        std::ofstream(dir / "pronto") << kManifestos << "\n";
        return p;
    }();
    return params;
}

// The list as the maintenance screen opens it.
DataSet& Lista(DataSet& lista) {
    lista.setFetchWindow(lifecycle::kJanelaLista);
    lista.setSql(std::string(lifecycle::kSqlListaManifestos) + lifecycle::kOrdemListaManifestos);
    lista.setParam("ID_EMPRESA", 1);
    return lista;
}

// Runs `ler` on a fresh list dataset per iteration (statement prepared each time), with the
// memory counters; `ler` returns an error text, empty when the rows are as expected.
template <class Ler> void Medir(benchmark::State& state, Ler ler) {
    Connection c;
    c.open(Banco());
    double crescimento = 0;
    for (auto _ : state) {
        const double antes = RssMb();
        DataSet lista(c, "qryDefault");
        const std::string erro = ler(lista);
        crescimento = RssMb() - antes;
        if (!erro.empty()) state.SkipWithError(erro.c_str());
    }
    state.counters["rss_mb"] = crescimento;
    state.counters["rss_pico_mb"] = PicoMb();
}

void BM_AbrirLista(benchmark::State& state) {
    Medir(state, [](DataSet& lista) {
        Lista(lista).open();
        benchmark::DoNotOptimize(lista.field("ID_MDFE").asInteger());
        return std::string(lista.recordCount() == lifecycle::kJanelaLista ? "" : "janela incompleta");
    });
}
BENCHMARK(BM_AbrirLista)->Unit(benchmark::kMillisecond);

void BM_ListaAteOFim(benchmark::State& state) {
    Medir(state, [](DataSet& lista) {
        Lista(lista).open();
        lista.fetchAll();
        return std::string(lista.recordCount() == kManifestos ? "" : "faltam manifestos");
    });
}
BENCHMARK(BM_ListaAteOFim)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListaComXml(benchmark::State& state) {
    Medir(state, [](DataSet& lista) {
        lista.setSql(
            "select ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, XML_CHAVE, ID_SITUACAO, XML_STRING, "
            "XML_STRING_PROTOCOLO, XML_CANC_PROTOCOLO from MDFE where ID_EMPRESA = :ID_EMPRESA "
            "and ID_SERIE <> 10000 ORDER BY ID_MDFE DESC");
        lista.setParam("ID_EMPRESA", 1);
        lista.open();
        return std::string(lista.recordCount() == kManifestos ? "" : "faltam manifestos");
    });
}

} // namespace

int main(int argc, char** argv) {
    // The old way only when asked for: it holds about a gigabyte.
    if (const char* v = std::getenv("VARMET_BENCH_COM_XML"); v && std::string(v) == "1")
        benchmark::RegisterBenchmark("BM_ListaComXml", BM_ListaComXml)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
