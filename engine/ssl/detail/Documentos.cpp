/*
 * Normalises document numbers by dropping every character outside a fixed set.
 */
#include "engine/ssl/detail/Documentos.h"

#include <algorithm>
#include <cctype>

namespace varmet::engine::detail {

namespace {
bool Digito(char c) { return c >= '0' && c <= '9'; }
bool Alfanumerico(char c) { return Digito(c) || (c >= 'A' && c <= 'Z'); }
} // namespace

std::string SomenteNumeros(std::string_view texto) {
    std::string s;
    std::copy_if(texto.begin(), texto.end(), std::back_inserter(s), Digito);
    return s;
}

std::string SomenteAlfanumericos(std::string_view texto) {
    std::string s;
    for (const char c : texto) {
        // Upper-casing comes before the filter, so lowercase letters are kept ("ab-12" gives
        // "AB12"); the unsigned char cast keeps std::toupper defined for bytes above 127.
        const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (Alfanumerico(m)) {
            s.push_back(m);
        }
    }
    return s;
}

} // namespace varmet::engine::detail
