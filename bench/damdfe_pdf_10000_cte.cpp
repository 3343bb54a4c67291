// Writing the DAMDFE PDF of a large road manifest: 10,000 CT-e across 100 unloading
// municipalities (the document list runs over many sheets).
#include "bench/Manifesto10000CTe.h"
#include "report/MotorMDFeDAMDFeRL.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

using namespace varmet::mdfe;
using varmet::bench::PreencherManifesto10000CTe;

namespace {

void BM_DAMDFePdf10000CTe(benchmark::State& state) {
    TMDFe m;
    PreencherManifesto10000CTe(m);
    // The Id is "MDFe" plus a key built from the same state, model, series, number, code and issue
    // time as the Ide filled above; substr(4) drops that prefix again for the QR code address.
    m.infMDFe.Id =
        "MDFe" + BuildAccessKey(35, "11222333000181", "58", 1, 1, 1, 24681357, m.Ide.dhEmi);
    m.infMDFeSupl.qrCodMDFe =
        "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + m.infMDFe.Id.substr(4) +
        "&tpAmb=2";
    const auto pasta = std::filesystem::temp_directory_path() / "varmet-bench-damdfe";
    varmet::report::TMotorMDFeDAMDFeRL damdfe;
    damdfe.SetPathPDF(pasta.string());
    for (auto _ : state) {
        damdfe.ImprimirDAMDFePDF(&m);
    }
    // ru_maxrss is the process's peak resident size, in KiB on Linux, read once after every
    // iteration has run.
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    // Measured on the file left by the last iteration.
    state.counters["pdf_KiB"] =
        static_cast<double>(std::filesystem::file_size(damdfe.ArquivoPDF())) / 1024.0;
    // Sheets: one "/Type /Page" line each in Qt's PDF.
    std::ifstream pdf(damdfe.ArquivoPDF(), std::ios::binary);
    int folhas = 0;
    for (std::string linha; std::getline(pdf, linha);) {
        folhas += linha == "/Type /Page" ? 1 : 0;
    }
    state.counters["folhas"] = folhas;
    state.counters["pico_RSS_MiB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_DAMDFePdf10000CTe)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the Qt application object start without a display; the object is
    // created before any benchmark draws a PDF.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
