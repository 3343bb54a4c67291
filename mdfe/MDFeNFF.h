#pragma once

// Groups of the special NFF regime and of the alternative authorisation platform (PAA), which
// the MDF-e and its events carry at the end of their information group.

#include <string>

namespace varmet::mdfe {

// The request of an issue (or event) made in the NFF regime, serialised by its application.
class TinfSolicNFF {
public:
    std::string xSolic;
    bool operator==(const TinfSolicNFF&) const = default;
};

class TRSAKeyValue {
public:
    std::string Modulus;  // Base64
    std::string Exponent; // Base64
    bool operator==(const TRSAKeyValue&) const = default;
};

class TPAASignature {
public:
    std::string SignatureValue; // Base64
    TRSAKeyValue RSAKeyValue;
    bool operator==(const TPAASignature&) const = default;
};

// The platform that authorised the document, and its signature.
class TinfPAA {
public:
    std::string CNPJPAA;
    TPAASignature PAASignature;
    bool operator==(const TinfPAA&) const = default;
};

} // namespace varmet::mdfe
