#pragma once

#include "engine/ssl/AssinaturaXml.h"

#include <string>

namespace varmet::engine::detail {

// VerificarAssinaturaXmlSec; with direta false the usual signature, too, is left to xmlsec
// instead of being checked directly (the tests compare both ways).
ResultadoVerificacao VerificarAssinaturaComo(bool direta, const std::string& xml, const std::string& idAttr,
                                             const std::string& caPem, const std::string& infElement,
                                             const LeituraCarregada* leituraQueCarrega);

// Whether the first signature of the document has the usual form and verifies by the direct
// check alone (false also when xmlsec would have to decide).
bool AssinaturaUsualConfere(const std::string& xml, const std::string& idAttr);

} // namespace varmet::engine::detail
