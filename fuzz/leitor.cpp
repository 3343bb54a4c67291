// Fuzz target of the XML reader primitives: group cutting, typed reads, attributes and the
// text decode, plus the generator's text filter. Whatever the bytes, nothing may crash or read
// outside the text, a cut group must come from the text it was cut from, and filtered text must
// be valid XML character data.
#include "mdfe/ErroMDFe.h"
#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"
#include "mdfe/TextoXml.h"

#include <cctype>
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

// The hexadecimal-reference decode as the plain loop it stands for.
std::string decodeLoop(std::string s) {
    for (auto p = s.find("&#x"); p != std::string::npos; p = s.find("&#x")) {
        const auto semi = s.find(';', p + 3);
        const auto hexEnd = semi == std::string::npos ? s.size() : semi;
        const auto end = semi == std::string::npos ? s.size() : semi + 1;
        const std::string hex = s.substr(p + 3, hexEnd - p - 3);
        std::string repl;
        bool valid = true;
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(hex[k])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[k + 1]))) {
                valid = false;
                break;
            }
            repl += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        }
        s.replace(p, end - p, valid ? repl : hex);
    }
    return s;
}

bool printableAscii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::string_view ops(reinterpret_cast<const char*>(data), 4);
    const std::string doc(reinterpret_cast<const char*>(data) + 4, size - 4);

    TLeitor l;
    l.setArquivo(doc);
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const auto op = static_cast<unsigned char>(ops[k]);
        const int nivel = 1 + op % 4;
        const std::string_view tag = kTags[(op >> 2) % std::size(kTags)];
        const std::string& origem = l.Nivel(nivel - 1);
        const std::string grupo = l.rExtrai(nivel, tag, {}, 1 + (op >> 5));
        check(grupo == l.Grupo());
        if (!grupo.empty()) {
            check(origem.find(grupo) != std::string::npos);
            check(doc.find(grupo) != std::string::npos);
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
    const std::string decodificado = DecodeXmlText(doc);
    if (printableAscii(doc) && doc.find("<![CDATA[") == std::string::npos) {
        bool entidades = false;
        for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
            entidades = entidades || doc.find(e) != std::string::npos;
        }
        const std::string esperado(TrimBlanks(decodeLoop(doc)));
        if (!entidades && printableAscii(esperado)) {
            check(decodificado == esperado);
        }
    }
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
