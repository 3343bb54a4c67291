#pragma once

// Starting the work with an issuing company: the company is loaded into the current-company
// object and checked for what issuing documents needs.

#include <string>

namespace varmet::config {
class Dialogos;
}

namespace varmet::data {

class TEmitenteClass;

inline constexpr const char* kMsgEmitenteNaoLocalizado = "Emitente não localizado";
inline constexpr const char* kMsgEmitenteIncompleto =
    "Emitente com os dados imcompletos, favor corrigir.";

// Loads company `idEmpresa` (TEmitenteClass::GetEmpresa). When it is not found, shows
// "Emitente não localizado" ("Aviso!") and returns false. When its name, CNPJ, state
// registration, street, number, district or postal code is blank, or its municipality code is
// negative, clears the current company and throws kMsgEmitenteIncompleto. An error of
// GetEmpresa (the company without state) clears the current company too and propagates: no
// company is left started. True when the company is started.
bool IniciarEmitente(TEmitenteClass& emitente, int idEmpresa, config::Dialogos& dialogos);

} // namespace varmet::data
