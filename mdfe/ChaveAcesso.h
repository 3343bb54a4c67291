#pragma once

// The 44-character access key of the fiscal documents and the municipality code check.
//
// Layout (positions from 1): 1–2 state code, 3–6 year and month "YYMM", 7–20 issuer CNPJ (or
// CPF left-padded with zeros), 21–22 model, 23–25 series, 26–34 number, 35 emission form,
// 36–43 random numeric code, 44 modulus-11 check digit. Positions 7–20 may hold the letters
// A–Z of an alphanumeric CNPJ; every other position is a digit.

#include "mdfe/DateTime.h"
#include "mdfe/Mod11.h"

#include <functional>
#include <string>
#include <string_view>

namespace varmet::mdfe {

// Builds the key. code −1 or 0 draws a permitted random code, −2 or less gives 0; a positive
// code is used unchanged. Numbers are zero-padded to their width (a longer one keeps its
// leftmost digits); the CNPJ/CPF keeps digits and letters, left-padded with "0" to 14 (a
// longer one keeps its first 14). Throws std::invalid_argument when model is not a number.
std::string BuildAccessKey(int stateCode, std::string_view cnpjCpf, std::string_view model,
                           int series, int number, int emissionForm, int code,
                           const DateTime& issueDate);

// A uniformly drawn code from 0 to 99 999 998 that IsValidKeyCode accepts (system CSPRNG).
int RandomKeyCode(int number);

namespace detail {
// RandomKeyCode with the draws taken from `draw` (each in 0 … 99 999 998).
int RandomKeyCode(int number, const std::function<int()>& draw);
} // namespace detail

// False when code equals the document number or one of the twenty forbidden codes
// (0, 11111111 … 99999999, 12345678, 23456789 … 90123456, 01234567).
bool IsValidKeyCode(int code, int number);

// Empty when the key is valid, otherwise why it is not (in Portuguese). The text is first
// reduced to the key's characters: leading non-digits (an "MDFe" prefix) and any character
// other than 0–9 and A–Z are dropped, letters upper-cased.
std::string AccessKeyError(std::string_view text);
bool IsValidAccessKey(std::string_view text);

// The key's characters as AccessKeyError reduces them.
std::string NormalizeAccessKey(std::string_view text);

// Parts of a key (reduced as above). Parts that are not numbers give 0.
int KeyStateCode(std::string_view key);        // positions 1–2
std::string KeyYearMonth(std::string_view key); // positions 3–6, "YYMM"
std::string KeyCnpj(std::string_view key);      // positions 7–20
std::string KeyModel(std::string_view key);     // positions 21–22; empty unless the key is valid
int KeySeries(std::string_view key);            // 23–25; model "59": 23–31
int KeyNumber(std::string_view key);            // 26–34
int KeyEmissionForm(std::string_view key);      // 35; 0 for model "59"
int KeyCode(std::string_view key);              // 36–43; model "59": 38–43
int KeyCheckDigit(std::string_view key);        // last character

// The key in groups of four separated by single spaces, as printed.
std::string FormatAccessKey(std::string_view key);

// The number zero-padded to 9 digits in three groups of three: 1234 → "000.001.234".
std::string FormatDocumentNumber(int number);

// IBGE municipality code check (7 digits with a check digit; 9999999 means abroad).
bool IsValidMunicipalityCode(int code);

} // namespace varmet::mdfe
