#include "engine/ssl/detail/Documentos.h"

#include <algorithm>
#include <cctype>

namespace varmet::engine::detail {

namespace {

std::string Limpar(std::string_view texto) {
    std::string s;
    for (const char c : texto) {
        if (c != '.' && c != '/' && c != '-') {
            s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return s;
}

int DigitoMod11(std::string_view base, int pesoMaximo) {
    int soma = 0;
    int peso = 2;
    for (auto it = base.rbegin(); it != base.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return r > 1 ? 11 - r : 0;
}

bool Digito(char c) { return c >= '0' && c <= '9'; }
bool Alfanumerico(char c) { return Digito(c) || (c >= 'A' && c <= 'Z'); }

} // namespace

std::string ErroCNPJ(std::string_view texto) {
    if (texto.empty()) {
        return "CNPJ não pode ser vazio.";
    }
    const std::string s = Limpar(texto);
    if (s.size() != 14 || !std::all_of(s.begin(), s.begin() + 12, Alfanumerico) ||
        !Digito(s[12]) || !Digito(s[13])) {
        return "CNPJ deve ter 14 dígitos. (Apenas números)";
    }
    if (s == "00000000000000") {
        return "CNPJ inválido.";
    }
    if (DigitoMod11(std::string_view(s).substr(0, 12), 9) != s[12] - '0' ||
        DigitoMod11(std::string_view(s).substr(0, 13), 9) != s[13] - '0') {
        return "CNPJ inválido.";
    }
    return {};
}

std::string ErroCPF(std::string_view texto) {
    if (texto.empty()) {
        return "CPF não pode ser vazio.";
    }
    const std::string s = Limpar(texto);
    if (s.size() != 11 || !std::all_of(s.begin(), s.end(), Digito)) {
        return "CPF deve ter 11 dígitos. (Apenas números)";
    }
    if (std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; })) {
        return "CPF inválido !";
    }
    if (DigitoMod11(std::string_view(s).substr(0, 9), 11) != s[9] - '0' ||
        DigitoMod11(std::string_view(s).substr(0, 10), 11) != s[10] - '0') {
        return "CPF inválido.";
    }
    return {};
}

std::string SomenteNumeros(std::string_view texto) {
    std::string s;
    std::copy_if(texto.begin(), texto.end(), std::back_inserter(s), Digito);
    return s;
}

std::string SomenteAlfanumericos(std::string_view texto) {
    std::string s;
    for (const char c : texto) {
        const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (Alfanumerico(m)) {
            s.push_back(m);
        }
    }
    return s;
}

} // namespace varmet::engine::detail
