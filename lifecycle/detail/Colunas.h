#pragma once

// How the document builder reads columns: trimmed text, digits, documents, identifiers the
// layout wants in capitals, whole numbers and coded columns.

#include "data/Field.h"
#include "mdfe/Decimal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace varmet::lifecycle::detail {

// Without leading and trailing blanks (and control characters).
std::string Aparado(std::string_view texto);

// The field's text, trimmed.
inline std::string Aparado(const data::Field& campo) { return Aparado(campo.asString()); }

// Only "0"–"9".
std::string Digitos(std::string_view texto);

// A CNPJ keeps its letters (alphanumeric CNPJ, upper-cased); a CPF (fewer than 12 characters
// once reduced) keeps only its digits.
std::string Documento(std::string_view texto);

// Plates and unit identifiers: upper-cased, only the letters A–Z and the digits.
std::string Identificador(std::string_view texto);

// The digits of the text as a number; 0 when there are none or they do not fit.
int InteiroDosDigitos(std::string_view texto);

// Rounded to the nearest whole number, a half going to the even neighbour; limited to int.
int Arredondado(const mdfe::Decimal& valor);

// A coded column whose codes 0, 1, ... are the enumerators in their order up to `ultimo`. Null
// counts as 0 (the data module's default); a value outside the range leaves destino unchanged.
template <class E>
void Ordinal(const data::Field& campo, E& destino, E ultimo) {
    const std::int64_t v = campo.asInt64();
    if (v >= 0 && v <= static_cast<std::int64_t>(ultimo)) destino = static_cast<E>(v);
}

} // namespace varmet::lifecycle::detail
