#pragma once

#include "mdfe/MDFe.h"

#include <string>

namespace varmet::engine {

class TWebServicesConf;

// The first rules the authority applies to a manifest (numeric code, environment, issuer's
// state, key against the document, key year, carrier type of own-cargo road manifests). Each
// failing rule gives its rejection message followed by CR LF, in the authority's order; empty
// when every rule holds.
std::string FalhasRegrasdeNegociosMDFe(const mdfe::TMDFe& mdfe, const TWebServicesConf& webServices);

} // namespace varmet::engine
