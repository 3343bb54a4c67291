/*
 * Declares the XML-signature back-ends: a base class whose virtual operations all throw, and an
 * xmlsec subclass that overrides each one. Both keep a reference to the TDFeSSL facade, so the
 * facade must outlive them. Copying is deleted, and the subclass inherits the base constructor.
 */
#pragma once

#include "engine/ssl/AssinaturaXml.h"
#include "engine/ssl/ValidadorXsd.h"

#include <string>

namespace varmet::engine {

class TDFeSSL;

// XML-signature back-end. The base class signs nothing ("TDFeSSLXmlSignClass.Assinar, não
// implementado") and validates nothing.
class TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignClass(TDFeSSL& ssl);
    virtual ~TDFeSSLXmlSignClass();
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual std::string NomeClasse() const { return "TDFeSSLXmlSignClass"; }
    virtual std::string Assinar(const std::string& xml, const OpcoesAssinatura& opcoes);
    // The result is the verdict, and msgErro carries the reason.
    virtual bool Validar(const std::string& xml, const std::string& arqSchema, std::string& msgErro);
    // The same for a document already parsed (ValidadorXsd::Validar of a DocumentoXml).
    virtual bool Validar(const DocumentoXml& documento, const std::string& arqSchema, std::string& msgErro);
    virtual bool VerificarAssinatura(const std::string& xml, std::string& msgErro,
                                     const OpcoesAssinatura& opcoes);

protected:
    // The subclass reaches the crypto back-end and the certificate through this reference when
    // signing.
    TDFeSSL& ssl_;
};

// xmlsec1 signature and libxml2 schema validation.
class TDFeSSLXmlSignXmlSec : public TDFeSSLXmlSignClass {
public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
    std::string NomeClasse() const override { return "TDFeSSLXmlSignXmlSec"; }
    std::string Assinar(const std::string& xml, const OpcoesAssinatura& opcoes) override;
    bool Validar(const std::string& xml, const std::string& arqSchema, std::string& msgErro) override;
    bool Validar(const DocumentoXml& documento, const std::string& arqSchema, std::string& msgErro) override;
    bool VerificarAssinatura(const std::string& xml, std::string& msgErro,
                             const OpcoesAssinatura& opcoes) override;

private:
    // Each instance owns one validator, and both Validar overloads share it.
    ValidadorXsd validador_;
};

} // namespace varmet::engine
