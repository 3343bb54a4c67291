// Generating a large road manifest: 10,000 CT-e across 100 unloading municipalities.
#include "bench/Manifesto10000CTe.h"
#include "mdfe/MDFeW.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace varmet::mdfe;
using varmet::bench::PreencherManifesto10000CTe;

namespace {

void BM_GerarXml10000CTe(benchmark::State& state) {
    TMDFe m;
    PreencherManifesto10000CTe(m);
    TMDFeW w(m);
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (!w.GerarXml()) {
            state.SkipWithError(w.Gerador.ListaDeAlertas.front().c_str());
            break;
        }
        bytes += w.Gerador.ArquivoFormatoXML.size();
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["xml_KiB"] = static_cast<double>(w.Gerador.ArquivoFormatoXML.size()) / 1024.0;
    state.counters["pico_RSS_MiB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_GerarXml10000CTe)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
