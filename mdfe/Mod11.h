#pragma once

#include <string_view>

namespace varmet::mdfe {

// Modulus-11 check digit: the characters are weighted from the rightmost leftwards with
// firstWeight, firstWeight + 1, … lastWeight, then firstWeight again; with S the weighted sum and
// r = S mod 11 the digit is 11 − r when r > 1, else 0. A digit or an upper-case letter counts as
// its ASCII code minus 48 (so "0"–"9" are 0–9 and "A" is 17, as alphanumeric CNPJs require); a
// lower-case letter counts as its upper-case form; any other character counts as 0.
int Mod11CheckDigit(std::string_view digits, int firstWeight = 2, int lastWeight = 9);

} // namespace varmet::mdfe
