#pragma once

#include "engine/ssl/DadosCertificado.h"

#include <memory>
#include <string>
#include <string_view>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace varmet::engine {

// A certificate as loaded by the engine: the holder's X.509 certificate, its private key when
// it has one, and the issuers that came with it. Copies share the same OpenSSL objects, which
// are never modified after loading. Every failure raises EMotorDFeException.
class CertificadoX509 {
public:
    CertificadoX509();
    ~CertificadoX509();
    CertificadoX509(const CertificadoX509&);
    CertificadoX509& operator=(const CertificadoX509&);
    CertificadoX509(CertificadoX509&&) noexcept;
    CertificadoX509& operator=(CertificadoX509&&) noexcept;

    // A PKCS#12 (PFX) with its password: the certificate that matches the private key, and the
    // other certificates of the file as its chain.
    static CertificadoX509 DePFX(std::string_view pfx, std::string_view senha);
    // PEM certificates (the holder's first, then its chain) and, optionally, a PEM private key
    // (PKCS#8, encrypted with senha or clear).
    static CertificadoX509 DePEM(std::string_view certificados, std::string_view chave = {},
                                 std::string_view senha = {});
    // A certificate whose private key lives on a token (TokenPkcs11.h): takes both handles;
    // dono (the loaded module) is kept alive as long as any copy of the certificate.
    static CertificadoX509 DeToken(X509* cert, EVP_PKEY* chave, std::shared_ptr<const void> dono);
    // A public certificate in DER form.
    static CertificadoX509 DeDER(std::string_view der);

    bool Vazio() const;
    bool TemChave() const;
    // The key cannot be read out (it signs on a token): ChavePemCifrada and ChaveDerAberta fail.
    bool ChaveNoToken() const;
    X509* x509() const;
    EVP_PKEY* Chave() const;
    // The issuers that came with the certificate, in file order.
    std::size_t TamanhoCadeia() const;
    X509* Cadeia(std::size_t i) const;

    // The serial-number text: the bytes of the serial as encoded in the certificate (a leading
    // zero byte included), two upper-case hexadecimal digits each, most significant first.
    std::string NumeroSerie() const;
    TDadosCertificado Dados() const;
    mdfe::DateTime DataVenc() const;
    bool Vencido() const;

    std::string Der() const;
    std::string CertificadoPem() const;
    std::string CadeiaPem() const; // the holder's certificate followed by its chain
    // The private key as PKCS#8 PEM encrypted with the password (AES-256, PBKDF2).
    std::string ChavePemCifrada(std::string_view senha) const;
    // The private key as clear PKCS#8 DER, to hand to the TLS library in memory. The caller
    // wipes it after use.
    std::string ChaveDerAberta() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

} // namespace varmet::engine
