/*
 * The base class's operations throw EMotorDFeException, and the message names the runtime class
 * through NomeClasse. The xmlsec subclass hands signing to AssinarXmlSec with the facade's
 * certificate. It hands schema checks to its ValidadorXsd and signature checks to
 * VerificarAssinaturaXmlSec.
 */
#include "engine/ssl/DFeSSLXmlSign.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/DFeSSL.h"

namespace varmet::engine {

TDFeSSLXmlSignClass::TDFeSSLXmlSignClass(TDFeSSL& ssl) : ssl_(ssl) {}
TDFeSSLXmlSignClass::~TDFeSSLXmlSignClass() = default;

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const OpcoesAssinatura&) {
    throw EMotorDFeException(NomeClasse() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string&) {
    throw EMotorDFeException("\"Validar\" não suportado em: " + NomeClasse());
}

bool TDFeSSLXmlSignClass::Validar(const DocumentoXml&, const std::string&, std::string&) {
    throw EMotorDFeException("\"Validar\" não suportado em: " + NomeClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string&, const OpcoesAssinatura&) {
    throw EMotorDFeException("\"VerificarAssinatura\" não suportado em: " + NomeClasse());
}

std::string TDFeSSLXmlSignXmlSec::Assinar(const std::string& xml, const OpcoesAssinatura& opcoes) {
    // A crypto back-end other than TDFeOpenSSL is refused before any certificate is loaded.
    if (dynamic_cast<TDFeOpenSSL*>(&ssl_.SSLCryptClass()) == nullptr) {
        throw EMotorDFeException("Erro de configuração. SSLCryptClass não é TDFeOpenSSL");
    }
    // The certificate is loaded only when needed, so the Certificado call below sees it.
    ssl_.CarregarCertificadoSeNecessario();
    return AssinarXmlSec(xml, opcoes, ssl_.Certificado());
}

bool TDFeSSLXmlSignXmlSec::Validar(const std::string& xml, const std::string& arqSchema,
                                   std::string& msgErro) {
    return validador_.Validar(xml, arqSchema, msgErro);
}

bool TDFeSSLXmlSignXmlSec::Validar(const DocumentoXml& documento, const std::string& arqSchema,
                                   std::string& msgErro) {
    return validador_.Validar(documento, arqSchema, msgErro);
}

bool TDFeSSLXmlSignXmlSec::VerificarAssinatura(const std::string& xml, std::string& msgErro,
                                               const OpcoesAssinatura& opcoes) {
    // The empty braces pass a default-constructed third argument; the remaining options come from
    // opcoes.
    const auto r = VerificarAssinaturaXmlSec(xml, opcoes.idAttr, {}, opcoes.infElement, opcoes.leituraQueCarrega);
    // msgErro is overwritten on every call, including when the signature is valid.
    msgErro = r.erro;
    return r.valida;
}

} // namespace varmet::engine
