/*
 * Parses distinguished-name strings into certificate fields. The razão social and CNPJ come from
 * the subject's first CN, and the certifying authority comes from the issuer's CN. Each setter
 * stores the raw name and recomputes its derived fields.
 */
#include "engine/ssl/DadosCertificado.h"

#include "engine/ssl/detail/Documentos.h"

namespace varmet::engine {

namespace {

// Only spaces and tabs are stripped; an all-blank string gives an empty result.
std::string Aparar(std::string s) {
    const auto ini = s.find_first_not_of(" \t");
    if (ini == std::string::npos) {
        return {};
    }
    const auto fim = s.find_last_not_of(" \t");
    return s.substr(ini, fim - ini + 1);
}

// The value of the first CN of a distinguished name (up to the next separator); npos-safe.
std::string ValorCN(const std::string& nome) {
    const auto p = nome.find("CN=");
    if (p == std::string::npos) {
        return {};
    }
    const auto ini = p + 3;
    const auto fim = nome.find(',', ini);
    // Example: "CN=ACME:12345678000195,OU=X" gives "ACME:12345678000195".
    return nome.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

} // namespace

std::string RazaoSocialDoSubject(const std::string& subject) {
    const std::string cn = ValorCN(subject);
    // The result is the text before the first colon, or the whole CN when there is no colon.
    return cn.substr(0, cn.find(':'));
}

std::string CNPJDoSubject(const std::string& subject) {
    const auto p = subject.find("CN=");
    if (p == std::string::npos) {
        return {};
    }
    const auto doisPontos = subject.find(':', p);
    const auto virgula = subject.find(',', p);
    // The colon must come before the comma that ends the CN. Example: "CN=ACME,OU=A:B" gives an
    // empty result.
    if (doisPontos == std::string::npos || (virgula != std::string::npos && virgula < doisPontos)) {
        return {};
    }
    // At most 14 characters are taken, which is enough for a CNPJ; an 11-digit CPF also fits.
    const std::string trecho = subject.substr(doisPontos + 1, 14);
    // An alphanumeric CNPJ keeps its letters; a numeric CNPJ or a CPF is read as digits only.
    const std::string alfa = detail::SomenteAlfanumericos(trecho);
    if (detail::ErroCNPJ(alfa).empty()) {
        return alfa;
    }
    const std::string digitos = detail::SomenteNumeros(trecho);
    // The digits-only form is accepted if it passes either the CNPJ check or the CPF check.
    if (!digitos.empty() && (detail::ErroCNPJ(digitos).empty() || detail::ErroCPF(digitos).empty())) {
        return digitos;
    }
    return {};
}

std::string CertificadoraDoIssuer(const std::string& issuer) {
    const std::string cn = ValorCN(issuer);
    // Example: "CN=AC EXEMPLO RFB,O=X" gives "AC EXEMPLO"; with no "RFB", the whole CN is returned
    // trimmed.
    return Aparar(cn.substr(0, cn.find("RFB")));
}

void TDadosCertificado::SetSubjectName(const std::string& valor) {
    subjectName_ = valor;
    razaoSocial_ = RazaoSocialDoSubject(valor);
    CNPJ = CNPJDoSubject(valor);
}

void TDadosCertificado::SetIssuerName(const std::string& valor) {
    issuerName_ = valor;
    certificadora_ = CertificadoraDoIssuer(valor);
}

} // namespace varmet::engine
