#pragma once

#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/SSLTipos.h"

#include <string>

struct _xmlDoc;

namespace varmet::engine {

// The reading form (TextoParaLeitura) of a text to verify, made and loaded whole (LerXml) by
// the caller before the check: it is not made and loaded again. arvore, when given, is the tree
// that text loaded into; where it verifies as the tree of the verified text itself (that text
// has no comment, processing instruction or xml:id; its CDATA sections are text in the tree),
// the check works in it instead of parsing the text again, and replaces its table of
// identifiers.
struct LeituraCarregada {
    const std::string* texto = nullptr;
    _xmlDoc* arvore = nullptr;
};

// What to sign and how; empty texts take the defaults.
struct OpcoesAssinatura {
    std::string docElement;          // element that receives the signature as its last child
    std::string infElement;          // element referenced by the signature
    std::string signatureNode;       // XPath of the signature (default ".//ds:Signature")
    std::string selectionNamespaces; // namespace declarations for that XPath
    std::string idSignature;         // attribute text written in the Signature start tag
    std::string idAttr;              // name of the referenced attribute (default "Id")
    TSSLDgst dgst = TSSLDgst::dgstSHA1;
    // Verification only: the reading form of the very text verified, when the caller already
    // made and loaded it (VerificarAssinaturaXmlSec).
    const LeituraCarregada* leituraQueCarrega = nullptr;
};

inline constexpr const char* kDSigNs = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kDSigSelectionNs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";

// The enveloped-signature template, written without whitespace between elements, referencing
// uri ("#..." or empty); comX509 adds the empty X509Data/X509Certificate pair to KeyInfo.
std::string TemplateAssinatura(const std::string& uri, TSSLDgst dgst,
                               const std::string& idSignature, bool comX509);

// Inserts the template as the last child of docElement (before the last "</docElement>"),
// referencing the idAttr value of the first infElement. Raises "Não encontrei final do
// elemento: …" and the "Não encontrei inicio do URI: …" errors.
std::string InserirTemplateAssinatura(const std::string& xml, const OpcoesAssinatura& opcoes,
                                      bool comX509);

// The adjustments every signer applies to its result: drop a declaration that does not name
// UTF-8, remove every CR and LF, keep only the last X509Certificate after the last
// SignatureValue and remove the blanks between that SignatureValue and "</KeyInfo>".
std::string AjustarXmlAssinado(std::string xml);

// Signs with xmlsec1: inserts the template unless the text already carries one (with the
// default node), signs with the certificate's key and writes only the holder's certificate in
// KeyInfo. The result has no XML declaration; TDFeSSL.Assinar restores the caller's.
std::string AssinarXmlSec(const std::string& xml, const OpcoesAssinatura& opcoes,
                          const CertificadoX509& certificado);

struct ResultadoVerificacao {
    bool valida = false;
    std::string erro;
    CertificadoX509 signatario; // the certificate of KeyInfo that verified the signature
};

// Checks the first signature of the document: digests and signature value with the certificate
// carried in KeyInfo; with caPem the certificate must also chain to one of those authorities.
// Only same-document references and the canonicalisation, enveloped-signature, RSA and SHA
// algorithms are accepted. idAttr (default "Id") is registered as an identifier attribute.
// With infElement the signature must also cover that element: its one reference must point at
// the idAttr of the first infElement of the document (the one a reader takes), so a signature
// over another element, or over a copy placed elsewhere, does not vouch for it, and the reader
// must read that element as signed. leituraQueCarrega, when given, must be the reading form of
// xml that the caller already loaded whole with LerXml (LeituraCarregada).
ResultadoVerificacao VerificarAssinaturaXmlSec(const std::string& xml, const std::string& idAttr = {},
                                               const std::string& caPem = {},
                                               const std::string& infElement = {},
                                               const LeituraCarregada* leituraQueCarrega = nullptr);

// The digest of an existing signature from its SignatureMethod; raises the "Digest Algorithm"
// errors.
TSSLDgst DigestDaAssinatura(const std::string& xml);

} // namespace varmet::engine
