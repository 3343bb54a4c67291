// Fuzz target of the XML reader primitives: the reading form of a document, group cutting, typed
// reads, attributes and the text decode, plus the generator's text filter. Whatever the bytes,
// nothing may crash or read outside the text, the reading form holds only tags and text and is
// its own reading form, a cut group must come from the text it was cut from, and filtered text
// must be valid XML character data.
#include "mdfe/ErroMDFe.h"
#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/TextoXml.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace varmet::mdfe;
using enum TpcnTipoCampo;

namespace {

constexpr std::string_view kTags[] = {"a", "b", "infMDFe", "ide", "x", "CNPJ", "CPF", "g"};
constexpr TpcnTipoCampo kTipos[] = {tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe4, tcHor,
                                    tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr,
                                    tcStrOrig, tcNumStr, tcDe10};

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Character data of an element: no markup, entities only as "&…;" the filter writes, and no
// control character XML 1.0 forbids.
void checkXmlText(std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        check(c != '<' && c != '>');
        check(c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
        if (c == '&') {
            const auto semi = t.find(';', i);
            check(semi != std::string_view::npos && semi - i <= 5);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::string_view ops(reinterpret_cast<const char*>(data), 4);
    const std::string doc(reinterpret_cast<const char*>(data) + 4, size - 4);

    TLeitor l;
    try {
        l.setArquivo(doc);
    } catch (const ErroMDFe&) {
        return 0; // a document type declaration
    }
    // The reading form: no comment, CDATA or processing instruction is left, every "<" opens a
    // tag, and the form of the form is itself.
    const std::string& lido = l.Arquivo();
    const auto corpo = lido.starts_with("<?xml") ? lido.find("?>") + 2 : 0;
    check(lido.find("<!", corpo) == std::string::npos && lido.find("<?", corpo) == std::string::npos);
    for (auto p = lido.find('<', corpo); p != std::string::npos; p = lido.find('<', p + 1)) {
        const std::size_t nome = p + 1 + (p + 1 < lido.size() && lido[p + 1] == '/');
        check(nome < lido.size() && std::string_view(" />=\"'<").find(lido[nome]) == std::string_view::npos);
    }
    check(TextoParaLeitura(lido) == lido);
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const auto op = static_cast<unsigned char>(ops[k]);
        const int nivel = 1 + op % 4;
        const std::string_view tag = kTags[(op >> 2) % std::size(kTags)];
        const std::string_view origem = l.Nivel(nivel - 1);
        const std::string grupo(l.rExtrai(nivel, tag, {}, 1 + (op >> 5)));
        check(grupo == l.Grupo());
        if (!grupo.empty()) {
            check(origem.find(grupo) != std::string::npos);
            check(lido.find(grupo) != std::string::npos);
        }
        for (const auto tipo : kTipos) {
            try {
                (void)l.rCampo(tipo, kTags[(op + static_cast<int>(tipo)) % std::size(kTags)],
                               (op & 1) ? "b" : "");
            } catch (const ErroMDFe&) {
            }
        }
        (void)l.rAtributo("versao", (op & 2) ? "infMDFe" : "");
        (void)l.rAtributo("Id=");
        (void)l.rCampoCNPJCPF();
    }
    // Whole-document passes: the reader's typed reads over everything, decode, filter.
    l.setGrupo(doc);
    for (const auto tipo : kTipos) {
        try {
            (void)l.rCampo(tipo, "x");
        } catch (const ErroMDFe&) {
        }
    }
    (void)DecodeXmlText(doc);
    (void)TextToDecimal(doc);
    const bool acentos = ops[0] & 1;
    const bool espacos = ops[0] & 2;
    const std::string filtrado = FilterXmlText(doc, espacos, acentos, (ops[1] & 1) ? ";" : "");
    checkXmlText(filtrado);
    TGerador g;
    g.wCampo(kTipos[ops[2] % std::size(kTipos)], "#1", "t", 0, 10, ops[3] & 1, doc);
    g.wCampoCNPJCPF("#1", "#2", doc, ops[3] & 2);
    return 0;
}
