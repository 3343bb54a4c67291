/*
 * Normalises the front of whole XML texts: the byte-order mark, the XML declaration and the blanks
 * around them. SemBOM and TamanhoDeclaracao measure what to skip, and TrechoAparado trims without
 * copying. The public functions are built on these, and the string-returning forms copy the view
 * versions. ContemAssinatura scans the tags for a signature element.
 */
#include "engine/TextoManifesto.h"

#include "engine/MotorMDFe.h"

#include <algorithm>
#include <cctype>

namespace varmet::engine {

namespace {

std::string_view SemBOM(std::string_view xml) {
    // The three bytes are the UTF-8 byte-order mark.
    return xml.starts_with("\xEF\xBB\xBF") ? xml.substr(3) : xml;
}

// Length of the leading declaration ("<?xml ... ?>"), 0 when there is none.
std::size_t TamanhoDeclaracao(std::string_view xml) {
    if (!xml.starts_with("<?xml")) {
        return 0;
    }
    const auto fim = xml.find("?>");
    // A declaration without a closing "?>" counts as none, so nothing is removed.
    return fim == std::string_view::npos ? 0 : fim + 2;
}

} // namespace

namespace {

std::string_view TrechoAparado(std::string_view texto) {
    const auto ini = texto.find_first_not_of(" \t\r\n");
    if (ini == std::string_view::npos) {
        return {};
    }
    // The length runs to the last non-blank inclusive; e.g. "  ab \n" gives start 2 and last 3, so
    // length 2.
    return texto.substr(ini, texto.find_last_not_of(" \t\r\n") - ini + 1);
}

} // namespace

std::string Aparado(std::string_view texto) { return std::string(TrechoAparado(texto)); }

std::string ComDeclaracaoUtf8(std::string_view xml) {
    xml = SemBOM(xml);
    const std::size_t n = TamanhoDeclaracao(xml);
    if (n > 0) {
        const std::string_view declaracao = xml.substr(0, n);
        std::string minusculas(declaracao);
        std::transform(minusculas.begin(), minusculas.end(), minusculas.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto enc = minusculas.find("encoding");
        // It is enough for "utf-8" to appear anywhere after "encoding" in the lowercased
        // declaration, so "UTF-8" in either kind of quotes matches.
        if (enc != std::string::npos && minusculas.find("utf-8", enc) != std::string::npos) {
            return std::string(xml);
        }
        // Any other declaration is dropped so kDeclaracaoUtf8 takes its place. When the text has
        // no declaration at all, the UTF-8 one is simply put in front.
        xml.remove_prefix(n);
    }
    return kDeclaracaoUtf8 + std::string(xml);
}

std::string SemDeclaracao(std::string_view xml) { return std::string(TrechoSemDeclaracao(xml)); }

std::string_view TrechoSemDeclaracao(std::string_view xml) {
    xml = SemBOM(xml);
    // Leading blanks are skipped first, because TamanhoDeclaracao only sees a declaration that
    // starts at the very first character.
    const auto ini = xml.find_first_not_of(" \t\r\n");
    if (ini == std::string_view::npos) {
        return {};
    }
    xml.remove_prefix(ini);
    xml.remove_prefix(TamanhoDeclaracao(xml));
    return TrechoAparado(xml);
}

bool ContemAssinatura(std::string_view xml) {
    // Each "<" (found with memchr) is compared with the name, A to Z in any letter case.
    constexpr std::string_view kNome = "signature";
    for (auto p = xml.find('<'); p != std::string_view::npos; p = xml.find('<', p + 1)) {
        // Once fewer characters than the name remain after this "<", no later "<" can hold it
        // either, so the scan ends.
        if (xml.size() - p - 1 < kNome.size()) {
            return false;
        }
        const std::string_view nome = xml.substr(p + 1, kNome.size());
        if (std::equal(nome.begin(), nome.end(), kNome.begin(), [](char a, char b) {
                // Only A to Z are lowered, so the result does not depend on the locale. The test
                // is on a prefix, so "<SignatureValue" or "<SignedInfo…" forms starting with
                // "signature" match as well.
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
            })) {
            return true;
        }
    }
    return false;
}


} // namespace varmet::engine
