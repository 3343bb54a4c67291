#pragma once

#include <string>

namespace varmet::engine {

// Empty when the text is a well-formed XML document without a document type declaration (read
// without network, entities or DTD); otherwise why not, in Portuguese, with the parser's first
// complaint and where it stands.
std::string ErroDeForma(const std::string& xml);

} // namespace varmet::engine
