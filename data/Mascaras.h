#pragma once

// The masks the screens put on Brazilian documents, postal codes and phone numbers, while the
// operator types and when a list shows a column. Plain text in, UTF-8 text out; they never fail:
// a count of digits that fits no rule gives the digits back unmasked.
//
// CNPJs keep letters as well as digits (upper-cased), since alphanumeric CNPJs carry letters in
// their first twelve positions; every other mask takes the digits only.

#include <string>
#include <string_view>

namespace varmet::data {

// CNPJ while typing: 3–5 characters "12.345", 6–8 "12.345.678", 9–11 "12.345.678/000",
// 12–14 "12.345.678/0001-95"; a separator whose place is just past the last character is
// appended ("12.345.678/" for 9); 0–2 or more than 14: the characters unmasked.
std::string MascaraCNPJDigitacao(std::string_view texto);
// CPF while typing: 3–5 digits "123.45", 6–8 "123.456.78", 9–11 "123.456.789-01" (a separator
// just past the end is appended); other counts: the digits unmasked.
std::string MascaraCPFDigitacao(std::string_view texto);
// Postal code while typing: 6–8 digits "12345-678"; other counts: the digits unmasked.
std::string MascaraCEPDigitacao(std::string_view texto);

// Phone number: 7 digits "123-4567", 8 "1234-5678", 10 "(12)3456-7890", 11 "(12)34567-8901";
// any other count puts "-" after the fifth digit, or at the end of a shorter number (an empty
// phone gives a lone "-").
std::string FormatarTelefone(std::string_view texto);

// A CPF or CNPJ fully masked for a list: 11 characters "***.***.***-**", 14 "**.***.***/****-**",
// 15 "***.***.***/****-**", any other count fourteen positions with no separator; the characters
// are padded with blanks (or cut) to fill the pattern.
std::string FormatarCPFCNPJ(std::string_view texto);

// The text cut or padded with `preenchimento` on the right to exactly `largura` characters
// (characters, not bytes, of the UTF-8 text).
std::string PreencherDireita(std::string_view texto, char32_t preenchimento, int largura);

// The text without every occurrence of `caracter` (one UTF-8 character); with an empty
// `caracter`, the digits of the text.
std::string RemoverCaracter(std::string_view texto, std::string_view caracter);

} // namespace varmet::data
