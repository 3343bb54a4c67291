/*
 * Column-reading helpers for the document builder: trimming of blanks and control bytes,
 * reductions to digits or to the CNPJ alphabet through data::SomenteNumeros and
 * data::SomenteNumerosCNPJ, a digits-to-int conversion that yields 0 on failure, and half-to-even
 * rounding of a Decimal into an int.
 */
#include "lifecycle/detail/Colunas.h"

#include "data/Regras.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace varmet::lifecycle::detail {

std::string Aparado(std::string_view texto) {
    // Every byte up to the space is blank, control characters included; the unsigned cast keeps
    // bytes from 0x80 upwards, so UTF-8 letters at either end are never cut.
    const auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!texto.empty() && branco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && branco(texto.back())) texto.remove_suffix(1);
    return std::string(texto);
}

std::string Digitos(std::string_view texto) { return data::SomenteNumeros(texto); }

std::string Documento(std::string_view texto) {
    std::string cnpj = data::SomenteNumerosCNPJ(texto);
    // A reduction shorter than 12 characters is taken as a CPF and reduced to digits again, e.g.
    // "123.456.789-09" keeps its 11 digits.
    return cnpj.size() < 12 ? data::SomenteNumeros(texto) : cnpj;
}

std::string Identificador(std::string_view texto) {
    // The same reduction as a CNPJ's: capitals and digits only.
    return data::SomenteNumerosCNPJ(texto);
}

int InteiroDosDigitos(std::string_view texto) {
    const std::string d = Digitos(texto);
    int v = 0;
    // An empty digit string gives invalid_argument and a value beyond int gives
    // result_out_of_range; both end in 0, e.g. "12a34" gives 1234.
    const auto r = std::from_chars(d.data(), d.data() + d.size(), v);
    return r.ec == std::errc() ? v : 0;
}

int Arredondado(const mdfe::Decimal& valor) {
    std::int64_t inteiro = valor.truncated();
    const mdfe::Decimal resto = valor - mdfe::Decimal(inteiro);
    const mdfe::Decimal absoluto = resto.isNegative() ? -resto : resto;
    const mdfe::Decimal meio = mdfe::Decimal::fromUnits(5, 1);
    // Only a remainder of exactly a half looks at parity: 2.5 stays 2, 3.5 goes to 4; for -3.5 the
    // truncation is -3, odd, so it moves away from zero to -4.
    if (absoluto > meio || (absoluto == meio && inteiro % 2 != 0)) {
        inteiro += valor.isNegative() ? -1 : 1;
    }
    return static_cast<int>(std::clamp<std::int64_t>(inteiro, INT_MIN, INT_MAX));
}

} // namespace varmet::lifecycle::detail
