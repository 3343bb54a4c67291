#pragma once

// Manifests used by the writer and reader tests: each one fills the groups its kind uses with
// values the official schemas accept.

#include "mdfe/MDFe.h"

#include <string>

namespace varmet::testing {

// A valid access key of another document (model "57" CT-e, "55" NF-e, "58" MDF-e).
std::string ChaveExemplo(const std::string& modelo, int numero);

// Road manifest of a carrier with CT-e and every road group filled (trailers, drivers, CIOT,
// contractors, toll vouchers, payment, seals, insurance with endorsements, predominant product,
// download authorisations, additional information, technical responsible) and a signature.
void ManifestoRodoviarioCTe(mdfe::TMDFe& m);
// Own-cargo road manifest with NF-e (issuer without state registration).
void ManifestoRodoviarioNFe(mdfe::TMDFe& m);
// Water manifest: terminals, convoy, empty units, CT-e and transported MDF-e.
void ManifestoAquaviario(mdfe::TMDFe& m);

// Placeholder signature values (the schemas check their form, not the signature).
void AssinaturaExemplo(mdfe::TMDFe& m);

} // namespace varmet::testing
