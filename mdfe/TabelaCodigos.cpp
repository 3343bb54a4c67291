/*
 * Compares codes without regard to letter case and raises the error for a code outside a table.
 */
#include "mdfe/TabelaCodigos.h"

#include "mdfe/ErroMDFe.h"
#include "mdfe/LeituraCodigo.h"

#include <string>

namespace varmet::mdfe::detail {

namespace {
// Folds only ASCII A–Z. Other bytes, such as those of accented UTF-8 letters, must match exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace varmet::mdfe::detail

namespace varmet::mdfe {

// Throws ErroMDFe naming the tag and the unknown code.
void ErroCodigoDesconhecido(std::string_view tag, std::string_view codigo) {
    throw ErroMDFe("Tag <" + std::string(tag) + "> com código desconhecido: \"" + std::string(codigo) +
                   "\"");
}

} // namespace varmet::mdfe
