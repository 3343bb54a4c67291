#pragma once

// Brazilian states: IBGE codes and abbreviations.

#include <string>
#include <string_view>

namespace varmet::mdfe {

// Abbreviation of one of the 27 state codes; empty for any other code.
std::string StateOfCode(int code);
// As StateOfCode, plus 90 and 91 (national environments) as "DF"; used for time zones.
std::string StateOfCodeExtended(int code);
// IBGE code of one of the 27 abbreviations; 0 for "EX" and anything else.
int CodeOfState(std::string_view abbrev);

// One of the 27 codes, or 90 or 91.
bool IsValidStateCode(int code);
// One of the 27 abbreviations, or "EX" (abroad).
bool IsValidStateAbbrev(std::string_view abbrev);

} // namespace varmet::mdfe
