// Opening and walking a manifest of many CT-e, each with a transport unit and its seal and a
// cargo unit and its seal, through the dataset layer's master-detail links.
//
//   bench_dataset_tree [--docs=N]   (default 10000 CT-e)
//
// "Escopo": details read the whole manifest once and link on the document's key in memory (how
// the manifest data module links them). "Classico": every link is a parameter, one query per
// master row (shown for comparison with a tenth of the documents).
#include "data/Command.h"
#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/Schema.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

using namespace varmet::data;

namespace {

// Set from --docs in main before any benchmark runs; read only by the two BM_ functions.
int gDocs = 10000;

// Creates a fresh database in a randomly named temporary folder, holding one manifest (keys 1, 1,
// 1) with one unloading place and, per document, one row in each of five CT-e tables, all
// committed once at the end; the destructor deletes the folder.
struct Banco {
    std::filesystem::path dir;
    ConnectionParams params;
    explicit Banco(int docs) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("varmet-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        params.protocol = Protocol::Local;
        params.userName = "SYSDBA";
        params.database = (dir / "MDFE.FDB").string();
        CriarBanco(params, VARMET_TEST_IBGE_DIR);
        Connection c;
        c.open(params);
        c.execute("INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
                  "VALUES (1, 1, 1, CURRENT_TIMESTAMP)");
        c.execute("INSERT INTO MDFE_LOCAL_DESCARREGAMENTO VALUES (1, 1, 1, 'SP', 3550308)");
        Command cte(c, "INSERT INTO MDFE_CTE VALUES (1, 1, 1, :K, 'N', 'SP', 3550308)");
        Command u(c, "INSERT INTO MDFE_CTE_UNIDTRANS VALUES (1, 1, 1, :K, 0, 'ABC1D23', 1)");
        Command ul(c, "INSERT INTO MDFE_CTE_UNIDTRANS_LACRE VALUES (1, 1, 1, :K, 'ABC1D23', :L)");
        Command g(c, "INSERT INTO MDFE_CTE_CARGTRANS VALUES (1, 1, 1, :K, 'ABC1D23', 0, 'C1', 1)");
        Command gl(c, "INSERT INTO MDFE_CTE_CARGTRANS_LACRE VALUES (1, 1, 1, :K, 'ABC1D23', 'C1', :L)");
        for (int i = 0; i < docs; ++i) {
            char key[64];
            // "3524" and i padded to 40 digits give exactly the 44 characters kept, e.g. i = 7
            // ends in ...0007.
            std::snprintf(key, sizeof key, "3524%040d", i);
            // Every command gets the same key, so a document's five rows link to one another;
            // 10,000 documents make 50,000 inserts.
            for (Command* cmd : {&cte, &u, &ul, &g, &gl}) {
                cmd->setParam("K", std::string(key, 44));
                cmd->setParam("L", "L" + std::to_string(i));
                cmd->execute();
            }
        }
        c.Commit();
    }
    ~Banco() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Seven datasets chained master to detail: manifest, unloading place, CT-e, transport unit, then
// the unit's seals and its cargo unit, and last the cargo unit's seals.
struct Arvore {
    DataSet mdfe, descarga, cte, unid, unidLacre, carga, cargaLacre;
    explicit Arvore(Connection& c, bool escopo)
        : mdfe(c), descarga(c), cte(c), unid(c), unidLacre(c), carga(c), cargaLacre(c) {
        // Every detail query filters on the manifest's three keys, filled from its master's fields
        // of the same names.
        const std::string k = " WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE";
        mdfe.setSql("SELECT * FROM MDFE WHERE ID_EMPRESA = 1 AND ID_MDFE = 1 AND ID_SERIE = 1");
        descarga.setSql("SELECT * FROM MDFE_LOCAL_DESCARREGAMENTO" + k);
        // With escopo a detail query stops at the manifest keys and fetches all of the manifest's
        // rows once; otherwise the remaining link fields become parameters too, so the query runs
        // again for each master row.
        cte.setSql("SELECT * FROM MDFE_CTE" + k + (escopo ? "" : " AND ID_CIDADES_IBGE = :ID_CIDADES_IBGE"));
        unid.setSql("SELECT * FROM MDFE_CTE_UNIDTRANS" + k + (escopo ? "" : " AND ID_CHAVE = :ID_CHAVE"));
        const std::string u = escopo ? "" : " AND ID_CHAVE = :ID_CHAVE AND ID_IDENTIFICACAO = :ID_IDENTIFICACAO";
        unidLacre.setSql("SELECT * FROM MDFE_CTE_UNIDTRANS_LACRE" + k + u);
        carga.setSql("SELECT * FROM MDFE_CTE_CARGTRANS" + k + u);
        cargaLacre.setSql("SELECT * FROM MDFE_CTE_CARGTRANS_LACRE" + k + u +
                          (escopo ? "" : " AND ID_IDENTIFICADOR = :ID_IDENTIFICADOR"));
        const std::vector<MasterLink> keys = {{"ID_EMPRESA", ""}, {"ID_MDFE", ""}, {"ID_SERIE", ""}};
        // Returns the three manifest keys followed by the given fields, as one level's link list.
        auto with = [&](std::initializer_list<const char*> more) {
            auto l = keys;
            for (const char* m : more) l.push_back({m, ""});
            return l;
        };
        descarga.setMaster(&mdfe, keys);
        cte.setMaster(&descarga, with({"ID_CIDADES_IBGE"}));
        unid.setMaster(&cte, with({"ID_CHAVE"}));
        unidLacre.setMaster(&unid, with({"ID_CHAVE", "ID_IDENTIFICACAO"}));
        carga.setMaster(&unid, with({"ID_CHAVE", "ID_IDENTIFICACAO"}));
        cargaLacre.setMaster(&carga, with({"ID_CHAVE", "ID_IDENTIFICACAO", "ID_IDENTIFICADOR"}));
    }
    // Opens masters before their details, then walks the whole tree; n sums the lengths of the
    // unit seal texts and counts the cargo seals, only so the walk has a result to keep. With 10
    // documents: ten seals "L0" to "L9" of 2 characters give 20, plus 10 cargo seals, 30.
    std::int64_t abrirEPercorrer() {
        for (DataSet* d : {&mdfe, &descarga, &cte, &unid, &unidLacre, &carga, &cargaLacre}) d->open();
        std::int64_t n = 0;
        for (descarga.first(); !descarga.eof(); descarga.next()) {
            for (cte.first(); !cte.eof(); cte.next()) {
                for (unid.first(); !unid.eof(); unid.next()) {
                    for (unidLacre.first(); !unidLacre.eof(); unidLacre.next()) n += unidLacre.field("ID_LACRE").asString().size();
                    for (carga.first(); !carga.eof(); carga.next()) {
                        for (cargaLacre.first(); !cargaLacre.eof(); cargaLacre.next()) ++n;
                    }
                }
            }
        }
        return n;
    }
};

// The database is built before the timed loop; each iteration builds a new tree, so preparing the
// statements and opening every dataset fall inside the timing.
void run(benchmark::State& state, bool escopo, int docs) {
    Banco banco(docs);
    Connection c;
    c.open(banco.params);
    for (auto _ : state) {
        Arvore t(c, escopo);
        benchmark::DoNotOptimize(t.abrirEPercorrer());
        // Each iteration's reads end with a retaining commit before the next tree is built.
        c.CommitRetaining();
    }
    state.counters["CTe"] = docs;
}

void BM_Escopo(benchmark::State& s) { run(s, true, gDocs); }
// A tenth of the documents, at least one: 10000 gives 1000, and --docs=5 gives 1.
void BM_Classico(benchmark::State& s) { run(s, false, std::max(1, gDocs / 10)); }

} // namespace

BENCHMARK(BM_Escopo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Classico)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --docs is read before the benchmark library sees the arguments; a value atoi cannot read gives 0
// documents for Escopo and 1 for Classico.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--docs=", 7) == 0) gDocs = std::atoi(argv[i] + 7);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
