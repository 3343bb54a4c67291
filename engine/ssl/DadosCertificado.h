#pragma once

#include "engine/ssl/SSLTipos.h"
#include "mdfe/DateTime.h"

#include <memory>
#include <string>
#include <vector>

namespace varmet::engine {

// The data of one certificate. Setting SubjectName derives RazaoSocial and CNPJ; setting
// IssuerName derives Certificadora.
class TDadosCertificado {
public:
    std::string ThumbPrint;
    std::string CNPJ;
    mdfe::DateTime DataVenc;
    std::string NumeroSerie;
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    std::string DER64base;
    // Certificates on a token or smart card (A3): the token's label and the RFC 7512 URI that
    // names the certificate in the settings instead of its serial number.
    std::string Token;
    std::string UriPkcs11;

    const std::string& Certificadora() const { return certificadora_; }
    const std::string& IssuerName() const { return issuerName_; }
    const std::string& RazaoSocial() const { return razaoSocial_; }
    const std::string& SubjectName() const { return subjectName_; }
    void SetIssuerName(const std::string& valor);
    void SetSubjectName(const std::string& valor);

    void Clear() { *this = TDadosCertificado(); }

private:
    std::string certificadora_;
    std::string issuerName_;
    std::string razaoSocial_;
    std::string subjectName_;
};

using TListaCertificados = std::vector<TDadosCertificado>;

// What names the certificate in the settings: its PKCS#11 URI on a token, else its serial.
inline const std::string& IdentificacaoCertificado(const TDadosCertificado& d) {
    return d.UriPkcs11.empty() ? d.NumeroSerie : d.UriPkcs11;
}

// Name-derived data, exposed for the rules' own tests.
std::string RazaoSocialDoSubject(const std::string& subject);
std::string CNPJDoSubject(const std::string& subject);
std::string CertificadoraDoIssuer(const std::string& issuer);

} // namespace varmet::engine
