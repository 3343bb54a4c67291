#pragma once

#include <string>
#include <string_view>

namespace varmet::engine::detail {

// CNPJ and CPF checks of the program's data rules: the message of the first problem, empty when
// the document is valid. A CNPJ may be alphanumeric (12 characters 0-9/A-Z and two check
// digits, each character counting as its code minus 48); a CPF is digits only.
std::string ErroCNPJ(std::string_view texto);
std::string ErroCPF(std::string_view texto);

// Keeps digits only / digits and the letters A-Z (upper-cased).
std::string SomenteNumeros(std::string_view texto);
std::string SomenteAlfanumericos(std::string_view texto);

} // namespace varmet::engine::detail
