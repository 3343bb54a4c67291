#pragma once

// The document keys a manifest carries, checked before it is sent: the schema only asks for 44
// digits, so a key with a wrong check digit would reach the authority and be refused there.

#include <string>

namespace varmet::mdfe {
class TMDFe;
}

namespace varmet::lifecycle {

// Empty when every CT-e, NF-e and transported MDF-e key of every unloading municipality is a
// valid key of its model; otherwise the first problem, naming the document, the municipality and
// the key.
std::string ErroChavesDocumentos(const mdfe::TMDFe& manifesto);

} // namespace varmet::lifecycle
