#pragma once

#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/DadosCertificado.h"
#include "engine/ssl/SSLTipos.h"

#include <string>

namespace varmet::engine {

class TDFeSSL;

// Crypto back-end: loads the certificate from the configured source and keeps its data. The
// base class supports nothing: its operations fail with "\"<operação>\" não suportado em:
// TDFeSSLCryptClass".
class TDFeSSLCryptClass {
public:
    explicit TDFeSSLCryptClass(TDFeSSL& ssl);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    virtual std::string NomeClasse() const { return "TDFeSSLCryptClass"; }

    // Unloads, then loads from the first source set: URLPFX, DadosPFX, ArquivoPFX, NumeroSerie.
    void CarregarCertificado();
    bool CertificadoLido() const { return carregado_; }
    const TDadosCertificado& DadosCertificado() const { return dados_; }
    const TListaCertificados& ListaCertificados() const { return lista_; }

    // The loaded certificate (empty when none or in the base class).
    virtual const CertificadoX509& Certificado() const;
    virtual void Clear();
    virtual std::string Versao() const;
    // Digest of the bytes, or with assinar the RSA signature of that digest with the
    // certificate's key; raw bytes.
    virtual std::string CalcHash(const std::string& dados, TSSLDgst dgst, bool assinar);
    // Compares with a raw digest, or with assinado checks a raw RSA signature.
    virtual bool ValidarHash(const std::string& dados, TSSLDgst dgst, const std::string& hash,
                             bool assinado);
    virtual void DescarregarCertificado();
    virtual std::string SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const std::string& der64);

protected:
    virtual void CarregarCertificadoDeDadosPFX(const std::string& pfx);
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void LerInfoCertificadoCarregado();
    void CarregarCertificadoDeURLPFX();
    [[noreturn]] void NaoSuportado(const std::string& operacao) const;

    TDFeSSL& ssl_;
    TDadosCertificado dados_;
    TListaCertificados lista_;
    bool carregado_ = false;
};

// OpenSSL back-end: PFX files and bytes, and the user's certificate store (see
// RepositorioCertificados) for the serial-number source.
class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
    using TDFeSSLCryptClass::TDFeSSLCryptClass;
    std::string NomeClasse() const override { return "TDFeOpenSSL"; }

    const CertificadoX509& Certificado() const override { return certificado_; }
    std::string Versao() const override;
    std::string CalcHash(const std::string& dados, TSSLDgst dgst, bool assinar) override;
    bool ValidarHash(const std::string& dados, TSSLDgst dgst, const std::string& hash,
                     bool assinado) override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const std::string& der64) override;

protected:
    void CarregarCertificadoDeDadosPFX(const std::string& pfx) override;
    void CarregarCertificadoDeNumeroSerie() override;
    void LerInfoCertificadoCarregado() override;

private:
    CertificadoX509 certificado_;
};

} // namespace varmet::engine
