// Generating a large road manifest, 10,000 CT-e across 100 unloading municipalities, and
// reading it back into the object model.
#include "bench/Manifesto10000CTe.h"
#include "mdfe/MDFeR.h"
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

// The reading form of the text and the reading of every group, as a manifest is loaded.
void BM_LerXml10000CTe(benchmark::State& state) {
    TMDFe origem;
    PreencherManifesto10000CTe(origem);
    TMDFeW w(origem);
    if (!w.GerarXml()) {
        state.SkipWithError(w.Gerador.ListaDeAlertas.front().c_str());
        return;
    }
    const std::string xml = w.Gerador.ArquivoFormatoXML;
    std::size_t bytes = 0;
    for (auto _ : state) {
        TMDFe m;
        TMDFeR r(m);
        r.Leitor.setArquivo(xml);
        r.LerXml();
        if (m.infDoc.infMunDescarga.Count() != 100) {
            state.SkipWithError("leitura incompleta");
            break;
        }
        bytes += xml.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_LerXml10000CTe)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
