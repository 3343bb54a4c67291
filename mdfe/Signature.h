#pragma once

#include <string>

namespace varmet::mdfe {

// The XML-DSig signature of a document as held in the model (all four empty = unsigned).
class TSignature {
public:
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    bool Empty() const {
        return URI.empty() && DigestValue.empty() && SignatureValue.empty() &&
               X509Certificate.empty();
    }

    bool operator==(const TSignature&) const = default;
};

} // namespace varmet::mdfe
