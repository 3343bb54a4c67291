#pragma once

// Validation of generated documents against the official schema package with libxml2.

#include <string>

namespace varmet::testing {

// Empty when the document is valid against the schema file (a name inside the schema folder);
// otherwise the validator's messages, one per line.
std::string ErrosXsd(const std::string& xml, const std::string& arquivoSchema);

// An MDF-e (or mdfeProc) validated as the layout asks: the document against its schema, and the
// modal element inside infModal (which the document's schema skips) against the modal schema.
std::string ErrosMDFe(const std::string& xml);

// An event (eventoMDFe or procEventoMDFe) validated the same way: the document, and the detail
// element inside detEvento against its own schema.
std::string ErrosEvento(const std::string& xml);

} // namespace varmet::testing
