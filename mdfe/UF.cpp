/*
 * Maps Brazilian state codes to abbreviations and back with a linear search of one fixed 27-entry
 * table. The extended and validating functions build on those two lookups and add the codes 90 and
 * 91 and the abbreviation "EX".
 */
#include "mdfe/UF.h"

#include <array>

namespace varmet::mdfe {

namespace {

struct Estado {
    std::string_view sigla;
    int codigo;
};

// Abbreviations are compared exactly, so a lowercase "sp" finds no entry and CodeOfState returns 0
// for it.
constexpr std::array<Estado, 27> kEstados{{
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
}};

} // namespace

std::string StateOfCode(int code) {
    for (const auto& e : kEstados) {
        if (e.codigo == code) {
            return std::string(e.sigla);
        }
    }
    return {};
}

std::string StateOfCodeExtended(int code) {
    if (!IsValidStateCode(code)) {
        return {};
    }
    // Codes 90 and 91 have no table entry and would give an empty string, so they are answered
    // before the lookup.
    if (code == 90 || code == 91) {
        return "DF";
    }
    return StateOfCode(code);
}

int CodeOfState(std::string_view abbrev) {
    for (const auto& e : kEstados) {
        if (e.sigla == abbrev) {
            return e.codigo;
        }
    }
    return 0;
}

// Builds the abbreviation and checks it is non-empty, because no table code maps to an empty
// abbreviation.
bool IsValidStateCode(int code) { return code == 90 || code == 91 || !StateOfCode(code).empty(); }

bool IsValidStateAbbrev(std::string_view abbrev) {
    return abbrev == "EX" || CodeOfState(abbrev) != 0;
}

} // namespace varmet::mdfe
