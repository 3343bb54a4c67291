// A manifest with 10,000 CT-e (100 unloading municipalities × 100), each with a transport unit,
// its seal and a cargo unit, entered through the editing sets of the manifest data module in one
// transaction and committed; then the whole tree of reading sets (and of editing sets) reopened
// and walked the way the document builder and the entry form walk them. Embedded Firebird in a
// temporary program folder.

#include "bench/ProgramaTemporario.h"
#include "data/DtmMDFE.h"
#include "mdfe/ChaveAcesso.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace varmet;
using namespace varmet::data;

namespace {

constexpr int kCtePorMunicipio = 100;
// VARMET_BENCH_MUNICIPIOS=N enters N × 100 CT-e instead (for profiling smaller runs).
const int kMunicipios = [] {
    const char* n = std::getenv("VARMET_BENCH_MUNICIPIOS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100;
}();

// Municipalities of Minas Gerais to unload in (the first 100 IBGE codes of the state).
std::vector<std::int64_t> municipiosMG(TdtmMDFE& d) {
    std::vector<std::int64_t> codigos;
    auto& q = d.qryCIDADES_MUNICIPIO_DESCARREGAMENTO;
    q.setParam("ID_CIDADES_UF", "MG");
    q.open();
    for (q.first(); !q.eof() && static_cast<int>(codigos.size()) < kMunicipios; q.next()) {
        codigos.push_back(q.field("ID_CIDADES_IBGE").asInt64());
    }
    q.close();
    return codigos;
}

class Ambiente {
public:
    Ambiente() {
        programa_.cnx().execute(
            "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, ID_CIDADES_UF, ID_CIDADES_IBGE, "
            "MDFE_ID_SERIE) VALUES (1, 'Transportes', '23259427000104', 'MG', 3106200, 1)");
        programa_.cnx().CommitRetaining();
        programa_.emitente().GetEmpresa(1);
    }

    TdtmMDFE& dtm() { return programa_.dtm(); }
    Connection& cnx() { return programa_.cnx(); }

    // Enters one manifest through the editing sets and commits; returns its number.
    int gravarManifesto() {
        TdtmMDFE& d = programa_.dtm();
        const auto municipios = municipiosMG(d);
        d.tabMDFE.close();
        const int numero = programa_.numeros().GetNEW_ID_MDFE();
        d.tabMDFE.setParam("ID_MDFE", numero);
        d.tabMDFE.open();
        d.tabMDFE.append();
        d.tabMDFE.post();
        long n = 0;
        for (const auto municipio : municipios) {
            d.tabMDFE_LOCAL_DESCARREGAMENTO.append();
            d.tabMDFE_LOCAL_DESCARREGAMENTO.field("ID_CIDADES_UF").setString("MG");
            d.tabMDFE_LOCAL_DESCARREGAMENTO.field("ID_CIDADES_IBGE").setInteger(municipio);
            d.tabMDFE_LOCAL_DESCARREGAMENTO.post();
            for (int c = 0; c < kCtePorMunicipio; ++c, ++n) {
                // A valid key per document: the set refuses any other.
                const std::string chave = mdfe::BuildAccessKey(
                    31, "23259427000104", "57", 1, static_cast<int>(n % 1000000000) + 1, 1,
                    10000000 + static_cast<int>(n % 80000000), mdfe::DateTime::fromParts(2025, 3, 1));
                d.tabMDFE_CTE.append();
                d.tabMDFE_CTE.field("ID_CHAVE").setString(chave);
                d.tabMDFE_CTE.post();
                d.tabMDFE_CTE_UNIDTRANS.append();
                d.tabMDFE_CTE_UNIDTRANS.field("ID_TIPO").setInteger(1);
                d.tabMDFE_CTE_UNIDTRANS.field("ID_IDENTIFICACAO").setString("REB" + std::to_string(n));
                d.tabMDFE_CTE_UNIDTRANS.field("QUANTIDADE").setInteger(1);
                d.tabMDFE_CTE_UNIDTRANS.post();
                d.tabMDFE_CTE_UNIDTRANS_LACRE.append();
                d.tabMDFE_CTE_UNIDTRANS_LACRE.field("ID_LACRE").setString("L" + std::to_string(n));
                d.tabMDFE_CTE_UNIDTRANS_LACRE.post();
                d.tabMDFE_CTE_CARGTRANS.append();
                d.tabMDFE_CTE_CARGTRANS.field("ID_TIPO").setInteger(0);
                d.tabMDFE_CTE_CARGTRANS.field("ID_IDENTIFICADOR").setString("CONT" + std::to_string(n));
                d.tabMDFE_CTE_CARGTRANS.post();
            }
        }
        cnx().CommitRetaining();
        return numero;
    }

    int manifesto() {
        if (numero_ == 0) numero_ = gravarManifesto();
        return numero_;
    }
    void registrar(int numero) { numero_ = numero; }

private:
    bench::ProgramaTemporario programa_;
    int numero_ = 0;
};

Ambiente& ambiente() {
    static Ambiente a;
    return a;
}

// Every row of the document tree below the unloading municipalities, read as the builder reads
// them; returns the number of rows visited.
long percorrer(DataSet& descarga, DataSet& cte, DataSet& unid, DataSet& lacre, DataSet& carga) {
    long linhas = 0;
    std::size_t texto = 0;
    for (descarga.first(); !descarga.eof(); descarga.next()) {
        ++linhas;
        for (cte.first(); !cte.eof(); cte.next()) {
            texto += cte.field("ID_CHAVE").asString().size();
            for (unid.first(); !unid.eof(); unid.next()) {
                texto += unid.field("ID_IDENTIFICACAO").asString().size();
                for (lacre.first(); !lacre.eof(); lacre.next()) {
                    texto += lacre.field("ID_LACRE").asString().size();
                    ++linhas;
                }
                for (carga.first(); !carga.eof(); carga.next()) {
                    texto += carga.field("ID_IDENTIFICADOR").asString().size();
                    ++linhas;
                }
                ++linhas;
            }
            ++linhas;
        }
    }
    benchmark::DoNotOptimize(texto);
    return linhas;
}

const long kLinhasArvore = kMunicipios + kMunicipios * kCtePorMunicipio * 4L;

void conferir(benchmark::State& state, long linhas) {
    if (linhas != kLinhasArvore) {
        state.SkipWithError(("árvore incompleta: " + std::to_string(linhas) + " linhas").c_str());
    }
}

void BM_GravarManifesto(benchmark::State& state) {
    Ambiente& a = ambiente();  // the database is created outside the timing
    for (auto _ : state) a.registrar(a.gravarManifesto());
    state.counters["linhas"] = static_cast<double>(kMunicipios * kCtePorMunicipio * 4 + kMunicipios + 1);
}
BENCHMARK(BM_GravarManifesto)->Iterations(1)->Unit(benchmark::kMillisecond);

// Close and reopen qryMDFE (which reopens the company, the settings and every reading set),
// then walk the document tree.
void BM_ReabrirLeitura(benchmark::State& state) {
    TdtmMDFE& d = ambiente().dtm();
    const int numero = ambiente().manifesto();
    long linhas = 0;
    for (auto _ : state) {
        d.qryMDFE.close();
        d.qryMDFE.setParam("ID_MDFE", numero);
        d.qryMDFE.setParam("ID_SERIE", 1);
        d.qryMDFE.open();
        linhas = percorrer(d.qryMDFE_LOCAL_DESCARREGAMENTO, d.qryMDFE_CTE, d.qryMDFE_CTE_UNIDTRANS,
                           d.qryMDFE_CTE_UNIDTRANS_LACRE, d.qryMDFE_CTE_CARGTRANS);
    }
    conferir(state, linhas);
}
BENCHMARK(BM_ReabrirLeitura)->Unit(benchmark::kMillisecond);

// Only the reopening, without the walk.
void BM_ReabrirLeituraSemPercorrer(benchmark::State& state) {
    TdtmMDFE& d = ambiente().dtm();
    const int numero = ambiente().manifesto();
    for (auto _ : state) {
        d.qryMDFE.close();
        d.qryMDFE.setParam("ID_MDFE", numero);
        d.qryMDFE.setParam("ID_SERIE", 1);
        d.qryMDFE.open();
    }
}
BENCHMARK(BM_ReabrirLeituraSemPercorrer)->Unit(benchmark::kMillisecond);

// The entry form's side: close and reopen tabMDFE with all its editing sets, then walk.
void BM_ReabrirEdicao(benchmark::State& state) {
    TdtmMDFE& d = ambiente().dtm();
    const int numero = ambiente().manifesto();
    long linhas = 0;
    for (auto _ : state) {
        d.tabMDFE.close();
        d.tabMDFE.setParam("ID_MDFE", numero);
        d.tabMDFE.open();
        linhas = percorrer(d.tabMDFE_LOCAL_DESCARREGAMENTO, d.tabMDFE_CTE, d.tabMDFE_CTE_UNIDTRANS,
                           d.tabMDFE_CTE_UNIDTRANS_LACRE, d.tabMDFE_CTE_CARGTRANS);
    }
    conferir(state, linhas);
}
BENCHMARK(BM_ReabrirEdicao)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
