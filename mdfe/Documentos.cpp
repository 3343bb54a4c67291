/*
 * Validates CNPJ and CPF numbers. The text is first normalised with cleanUp, then checked for
 * length, character kinds and the two check digits from Mod11CheckDigit. The first error message
 * found is returned, or an empty string when all checks pass.
 */
#include "mdfe/Documentos.h"

#include "mdfe/Mod11.h"

#include <algorithm>

namespace varmet::mdfe {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperOrDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); }

// Drops the punctuation of the printed forms and upper-cases letters.
std::string cleanUp(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '.' || c == '/' || c == '-') {
            continue;
        }
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        out += c;
    }
    return out;
}

char digitChar(int d) { return static_cast<char>('0' + d); }

} // namespace

std::string ErroCNPJ(std::string_view cnpj) {
    if (cnpj.empty()) {
        return "CNPJ não pode ser vazio.";
    }
    const std::string s = cleanUp(cnpj);
    if (s.size() != 14 || !std::all_of(s.begin(), s.begin() + 12, isUpperOrDigit) ||
        !isDigit(s[12]) || !isDigit(s[13])) {
        return "CNPJ deve ter 14 dígitos. (Apenas números)";
    }
    if (s == "00000000000000") {
        return "CNPJ inválido.";
    }
    const std::string_view v(s);
    // Each check digit is computed over everything before it: the 13th character from the first
    // 12, and the 14th from the first 13, which includes the 13th.
    if (s[12] != digitChar(Mod11CheckDigit(v.substr(0, 12), 2, 9)) ||
        s[13] != digitChar(Mod11CheckDigit(v.substr(0, 13), 2, 9))) {
        return "CNPJ inválido.";
    }
    return {};
}

std::string ErroCPF(std::string_view cpf) {
    if (cpf.empty()) {
        return "CPF não pode ser vazio.";
    }
    const std::string s = cleanUp(cpf);
    if (s.size() != 11 || !std::all_of(s.begin(), s.end(), isDigit)) {
        return "CPF deve ter 11 dígitos. (Apenas números)";
    }
    // A CPF of eleven equal digits is rejected here with its own message, before the check digits
    // are computed.
    if (std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; })) {
        return "CPF inválido !";
    }
    const std::string_view v(s);
    if (s[9] != digitChar(Mod11CheckDigit(v.substr(0, 9), 2, 11)) ||
        s[10] != digitChar(Mod11CheckDigit(v.substr(0, 10), 2, 11))) {
        return "CPF inválido.";
    }
    return {};
}

} // namespace varmet::mdfe
