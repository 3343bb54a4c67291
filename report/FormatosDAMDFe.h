#pragma once

// Text formats of the DAMDFE. The program prints with Brazilian conventions ("." groups
// thousands, "," separates decimals, dates as dd/mm/yyyy) whatever the machine's locale.

#include "mdfe/DateTime.h"
#include "mdfe/Decimal.h"

#include <string>
#include <string_view>

namespace varmet::report {

// A phone number by its count of digits (leading zeros dropped): 9 "*****-****",
// 10 "(**)****-****", 11 "(**)*****-****", 12 "+**(**)****-****", 13 or more
// "+**(**)*****-****", otherwise "****-****". Empty or zero prints nothing.
std::string FormatarFoneDAMDFe(std::string_view fone);
// The postal code padded to eight digits: "01001-000".
std::string FormatarCEP(int cep);
// 14 characters as a CNPJ ("11.222.333/0001-81"); anything else as a CPF padded to 11 digits
// ("529.982.247-25"). Letters of an alphanumeric CNPJ are kept.
std::string FormatarCNPJouCPF(std::string_view documento);
// A vehicle plate: trimmed, upper case, the first three characters, "-", the next four.
std::string FormatarPlaca(std::string_view placa);
// The series with three digits ("001").
std::string FormatarSerie(int serie);
// A whole number with "." between thousands, zero-padded to nine digits: "000.001.234".
std::string FormatarNumeroMilhar(int numero);
// A weight with four decimals and grouped thousands: "1.234,5000".
std::string FormatarPeso(const mdfe::Decimal& peso);
// "dd/mm/yyyy hh:nn:ss", or empty for a date-time not informed.
std::string FormatarDataHoraCurta(const mdfe::DateTime& dataHora);
// The additional information with every "<BR>" (any case) and then every ";" as a line break.
std::string QuebrarObservacao(std::string_view texto);

} // namespace varmet::report
