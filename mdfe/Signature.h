#pragma once

#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"

#include <string>

namespace varmet::mdfe {

// The XML-DSig signature of a document as held in the model (all four values empty =
// unsigned), and the writer of its Signature element for a document regenerated from the model.
class TSignature {
public:
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    // The signature's own generator; its options (IdentarXML) are taken by the caller.
    TGerador Gerador;

    bool Empty() const {
        return URI.empty() && DigestValue.empty() && SignatureValue.empty() &&
               X509Certificate.empty();
    }

    // Writes the enveloped RSA-SHA1 Signature element (Canonical XML 1.0, SHA-1 digest) into
    // Gerador.ArquivoFormatoXML, replacing what was there. True when no alert was raised.
    bool GerarXML();

    // The four values; the generator is a work area, not part of the value.
    friend bool operator==(const TSignature& a, const TSignature& b) {
        return a.URI == b.URI && a.DigestValue == b.DigestValue &&
               a.SignatureValue == b.SignatureValue && a.X509Certificate == b.X509Certificate;
    }
};

// Reads the four values from the reader's current group (a Signature element).
void LerAssinatura(TLeitor& l, TSignature& s);

} // namespace varmet::mdfe
