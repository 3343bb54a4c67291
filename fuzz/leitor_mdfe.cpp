// Fuzz target of the whole MDF-e reader and of the event reader. Whatever the bytes, reading
// raises nothing but ErroMDFe and never crashes; a document the writer produced from what was
// read reads back to the same document (the writer's output is a fixed point).
#include "mdfe/ErroMDFe.h"
#include "mdfe/EventoMDFe.h"
#include "mdfe/MDFeR.h"
#include "mdfe/MDFeW.h"
#include "mdfe/TimeZoneConf.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace varmet::mdfe;

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Reads and rewrites; false when the text is no readable manifest or cannot be written.
bool reescrever(const std::string& xml, std::string& saida) {
    TMDFe m;
    TMDFeR r(m);
    try {
        r.Leitor.setArquivo(xml);
        r.LerXml();
    } catch (const ErroMDFe&) {
        return false;
    }
    TMDFeW w(m);
    try {
        w.GerarXml();
    } catch (const ErroMDFe&) {
        return false; // emission form outside the table
    } catch (const std::invalid_argument&) {
        return false; // model that is not a number
    }
    saida = w.Gerador.ArquivoFormatoXML;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool fuso = [] {
        TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
        return true;
    }();
    (void)fuso;
    const std::string xml(reinterpret_cast<const char*>(data), size);

    std::string primeira;
    if (reescrever(xml, primeira)) {
        std::string segunda;
        check(reescrever(primeira, segunda));
        std::string terceira;
        check(reescrever(segunda, terceira));
        check(segunda == terceira);
    }

    // A document type declaration is refused (ErroMDFe); nothing else may escape.
    try {
        TRetEventoMDFe ret;
        ret.Leitor.setArquivo(xml);
        (void)ret.LerXml();
        TEventoMDFe ev;
        (void)ev.LerXMLFromString(xml);
        (void)ev.GerarXML();
    } catch (const ErroMDFe&) {
    }
    return 0;
}
