// Throughput of the XML generator and reader on a large document of many small fields:
// 10,000 groups of five fields each, written field by field and read back group by group.
#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"

#include <benchmark/benchmark.h>

using namespace varmet::mdfe;
using enum TpcnTipoCampo;

namespace {

// The reader loop stops at the first index with no group, so both benchmarks handle exactly this
// many groups.
constexpr int kGrupos = 10'000;

void escrever(TGerador& g) {
    const DateTime data = DateTime::fromParts(2024, 5, 17);
    // Clearing the output and the alerts lets one generator be reused across iterations; each run
    // then produces a single document instead of growing the last one.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wGrupo("lista");
    for (int i = 0; i < kGrupos; ++i) {
        g.wGrupo("item");
        g.wCampo(tcInt, "#1", "nItem", 1, 9, 1, i + 1, "Número do item");
        g.wCampo(tcStr, "#2", "xNome", 2, 60, 1, "TRANSPORTADORA EXEMPLO DE CARGAS LTDA", "Nome");
        // The text holds an ampersand and a non-ASCII letter, which XML text cannot always carry
        // as they stand.
        g.wCampo(tcStr, "#3", "xObs", 1, 60, 1, "Entrega em São José & região", "Observação");
        // The amount changes with i, so no two groups hold the same value.
        g.wCampo(tcDe2, "#4", "vCarga", 1, 15, 1, Decimal::fromUnits(1234567 + i, 2), "Valor");
        g.wCampo(tcDat, "#5", "dEmi", 10, 10, 1, data, "Data");
        g.wGrupo("/item");
    }
    g.wGrupo("/lista");
}

std::string documento() {
    TGerador g;
    escrever(g);
    return g.ArquivoFormatoXML;
}

void BM_Gerador(benchmark::State& state) {
    TGerador g;
    std::size_t bytes = 0;
    for (auto _ : state) {
        escrever(g);
        // The size of each document is summed so that SetBytesProcessed reports throughput in
        // bytes per second.
        bytes += g.ArquivoFormatoXML.size();
        benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Gerador)->Unit(benchmark::kMillisecond);

void BM_Leitor(benchmark::State& state) {
    // The document is built once, outside the timed loop, so only reading is measured.
    const std::string xml = documento();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new reader on every iteration starts each pass from an unread document.
        TLeitor l;
        l.setArquivo(xml);
        std::int64_t soma = 0;
        // Indexes count from 1; the loop ends when rExtrai returns empty, so with 10,000 groups it
        // runs for i = 1 through 10,000, reading the fields after each extraction.
        for (int i = 1; !l.rExtrai(1, "item", "", i).empty(); ++i) {
            soma += l.rInteiro("nItem");
            benchmark::DoNotOptimize(l.rTexto("xNome"));
            benchmark::DoNotOptimize(l.rTexto("xObs"));
            soma += l.rCampo(tcDe2, "vCarga").asDecimal().units();
            soma += l.rCampo(tcDat, "dEmi").asDateTime().milliseconds();
        }
        // Summing the values read keeps the calls from being optimised away.
        benchmark::DoNotOptimize(soma);
        bytes += xml.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Leitor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
