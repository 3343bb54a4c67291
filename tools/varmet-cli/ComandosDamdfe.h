#pragma once

// The commands that paint (DAMDFE and event reports as PDF) need Qt; they live in the sibling
// executable varmet-damdfe so that varmet-cli starts without loading Qt. varmet-cli lists them
// in "ajuda" and hands "damdfe ..." over to varmet-damdfe unchanged.

namespace varmet::cli {

inline constexpr const char* kExecutavelDamdfe = "varmet-damdfe";
inline constexpr const char* kAjudaDamdfePdf =
    "damdfe pdf ARQUIVO [--pasta P]   grava o DAMDFE de um MDF-e em PDF";
inline constexpr const char* kAjudaDamdfeEvento =
    "damdfe evento ARQUIVO [--mdfe M] [--pasta P]   grava o relatório de um evento em PDF";

} // namespace varmet::cli
