#pragma once

// Text routines shared by the XML generator and reader: padding and digit filters, number
// formatting with a chosen decimal character, the filter that makes a text safe for an XML
// element and its inverse. Texts are UTF-8.

#include "mdfe/Decimal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace varmet::mdfe {

// Removes leading and trailing characters up to the space (control characters included).
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimRightBlanks(std::string_view text);
// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

// Keeps "0"-"9".
std::string DigitsOnly(std::string_view text);
// Keeps "0"-"9" and letters, upper-casing them (a CNPJ may carry letters).
std::string DigitsAndLetters(std::string_view text);
// Non-empty and only "0"-"9".
bool AllDigits(std::string_view text);
// Pads on the left with `fill` to `length`; a longer text is cut to its leftmost characters.
std::string PadLeft(std::string_view text, int length, char fill = ' ');
// The integer with leading zeros to `width`; a longer number is cut to its leftmost digits.
std::string ZeroPadded(std::int64_t value, int width);

// "0." followed by `decimals` zeros; "0" when decimals < 1.
std::string FloatMask(int decimals);
// Formats with the decimals of `mask` (its zeros after "."), without thousands separators,
// with `decimalChar` as decimal separator. Rounds half away from zero.
std::string FormatWithDecimalChar(const Decimal& value, std::string_view mask, char decimalChar);
std::string FormatWithDecimalChar(double value, std::string_view mask, char decimalChar);
// Text to number: trimmed; "." and "," both count as the decimal separator and only the last
// one is kept; an empty or malformed text gives `fallback`.
Decimal TextToDecimal(std::string_view text, Decimal fallback = Decimal());
double TextToFloat(std::string_view text, double fallback = 0);

// Makes a text fit for an XML element, in this order: with `retirarAcentos` accented letters
// become plain ones and every character other than backspace, LF, CR and printable ASCII
// becomes a space; characters outside Windows-1252 become "?"; "&", "<", ">", '"' and "'" are
// escaped; with `retirarEspacos` runs of spaces become one space; CR LF and lone CR become LF,
// and every LF becomes `quebraLinha` unless that is LF itself; finally blanks are trimmed.
// Control characters that XML 1.0 forbids become spaces. Appends the result to `out`. With
// `escapar` false the five characters are left as they are (the text as a reader will see it).
void FilterXmlText(std::string_view text, bool retirarEspacos, bool retirarAcentos,
                   std::string_view quebraLinha, std::string& out, bool escapar = true);
std::string FilterXmlText(std::string_view text, bool retirarEspacos, bool retirarAcentos,
                          std::string_view quebraLinha, bool escapar = true);

// Reverses the escaping of element text as an XML parser reads it, in one pass: "&amp;",
// "&lt;", "&gt;", "&quot;", "&apos;" and character references ("&#233;", "&#xE9;") become their
// characters (UTF-8); a reference an XML parser would refuse stays as written. A CDATA section
// (only in text that did not pass through TextoParaLeitura) loses its markers and nothing else
// changes. The result is trimmed.
std::string DecodeXmlText(std::string_view text);

// At most `maximo` bytes of a text for a message (cut between characters), with its size
// named when it was cut: an error never repeats a whole document.
std::string Trecho(std::string_view texto, std::size_t maximo = 100);

} // namespace varmet::mdfe
