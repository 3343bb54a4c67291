// Signing and schema validation of a large road manifest: 10,000 CT-e across 100 unloading
// municipalities. The document is built here from the test sample (same shape the writer
// produces). Set VARMET_BENCH_SAIDA to a folder to also get the unsigned and signed files, for
// timing the xmlsec1 and xmllint commands on the same input.

#include "engine/ssl/DFeSSL.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace varmet::engine;

namespace {

// Reads the whole file as bytes into a string; a file that cannot be opened yields an empty
// string.
std::string Ler(const std::string& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Pasta() { return std::string(VARMET_TEST_SOURCE_DIR); }

// Runs the certificate script once per process, on the first call; a nonzero exit throws, and
// because the static is then not initialised, the next call runs the script again.
std::string Certificados() {
    static const std::string pasta = [] {
        const std::string destino = std::string(VARMET_TEST_PROGRAM_DIR) + "/../bench/certificados";
        const std::string cmd = Pasta() + "/tests/support/gerar-certificados-teste.sh " + destino;
        if (std::system(cmd.c_str()) != 0) {
            throw std::runtime_error("certificate script failed");
        }
        return destino;
    }();
    return pasta;
}

std::string Manifesto() {
    static const std::string xml = [] {
        std::string base = Ler(Pasta() + "/tests/engine/dados/mdfe-exemplo.xml");
        const auto ini = base.find("<infDoc>");
        // fim points just past the closing tag, 9 being the length of "</infDoc>", so the replace
        // below swaps the whole element, tags included.
        const auto fim = base.find("</infDoc>") + 9;
        std::string doc = "<infDoc>";
        long n = 0;
        for (int m = 0; m < 100; ++m) {
            doc += "<infMunDescarga><cMunDescarga>3106200</cMunDescarga><xMunDescarga>BELO HORIZONTE "
                   "SETOR " + std::to_string(m) + "</xMunDescarga>";
            for (int c = 0; c < 100; ++c, ++n) {
                char chave[64];
                // 27 fixed characters, n in nine digits, one fixed character and n again in seven
                // digits make exactly 44 characters for n from 0 to 9999.
                std::snprintf(chave, sizeof chave, "352403112223330001815700100%09d1%07d", static_cast<int>(n), static_cast<int>(n % 10000000));
                doc += std::string("<infCTe><chCTe>") + std::string(chave).substr(0, 44) + "</chCTe></infCTe>";
            }
            doc += "</infMunDescarga>";
        }
        doc += "</infDoc>";
        base.replace(ini, fim - ini, doc);
        const auto t = base.find("<qNFe>1</qNFe>");
        // 14 is the length of "<qNFe>1</qNFe>", which the sample must contain; the count becomes
        // the 10,000 CT-e added above.
        base.replace(t, 14, "<qCTe>10000</qCTe>");
        return base;
    }();
    return xml;
}

// Set up on the first call only: the crypto and XML-signing libraries chosen, then the PFX and its
// password read from the generated folder, then the certificate loaded; all three benchmarks share
// this one object.
TDFeSSL& Facade() {
    static TDFeSSL ssl;
    static bool pronto = false;
    if (!pronto) {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        ssl.SetArquivoPFX(Certificados() + "/empresa.pfx");
        ssl.SetSenha(Ler(Certificados() + "/senha.txt"));
        ssl.CarregarCertificado();
        pronto = true;
    }
    return ssl;
}

void BM_AssinarMDFe10000CTe(benchmark::State& state) {
    const std::string xml = Manifesto();
    auto& ssl = Facade();
    for (auto _ : state) {
        // Each iteration signs the same unsigned text; the loop never changes its input.
        benchmark::DoNotOptimize(ssl.Assinar(xml, "MDFe", "infMDFe"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
    // The files are written after the timed loop, so signing once more for output adds nothing to
    // the timing.
    if (const char* saida = std::getenv("VARMET_BENCH_SAIDA")) {
        std::ofstream(std::string(saida) + "/mdfe-10000-cte.xml", std::ios::binary) << xml;
        std::ofstream(std::string(saida) + "/mdfe-10000-cte-assinado.xml", std::ios::binary)
            << ssl.Assinar(xml, "MDFe", "infMDFe");
    }
}
BENCHMARK(BM_AssinarMDFe10000CTe)->Unit(benchmark::kMillisecond);

void BM_ValidarMDFe10000CTe(benchmark::State& state) {
    auto& ssl = Facade();
    // Signed once, outside the timing; an invalid document stops this benchmark before the loop,
    // with the validator's message.
    const std::string assinado = ssl.Assinar(Manifesto(), "MDFe", "infMDFe");
    const std::string schema = std::string(VARMET_TEST_SCHEMAS_DIR) + "/mdfe_v3.00.xsd";
    std::string erro;
    if (!ssl.Validar(assinado, schema, erro)) {
        state.SkipWithError(("documento inválido: " + erro).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ssl.Validar(assinado, schema, erro));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(assinado.size()));
}
BENCHMARK(BM_ValidarMDFe10000CTe)->Unit(benchmark::kMillisecond);

void BM_VerificarAssinaturaMDFe10000CTe(benchmark::State& state) {
    auto& ssl = Facade();
    // Only the check is timed; its result and error text are not looked at.
    const std::string assinado = ssl.Assinar(Manifesto(), "MDFe", "infMDFe");
    std::string erro;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ssl.VerificarAssinatura(assinado, erro));
    }
}
BENCHMARK(BM_VerificarAssinaturaMDFe10000CTe)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which parses the benchmark flags and runs the three registrations above.
BENCHMARK_MAIN();
