#pragma once

// What a transmission against the loopback authority needs: the test certificate imported into
// the user store that VARMET_CERTSTORE names (the caller points it at a temporary folder), the
// company's settings naming it by its serial number (between `margem` on both sides), the
// official schemas in the program folder, and every Minas Gerais service of the engine's
// directory (both environments) sent to the server's /soap route, trusting the test CA.

#include "BancoManifestos.h"
#include "tests/engine/ServidoresTeste.h"

#include <string>

namespace varmet::testing {

void LigarAutoridade(BancoManifestos& b, const ServidorHttpsTeste& servidor,
                     const std::string& margem = {});

} // namespace varmet::testing
