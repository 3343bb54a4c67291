#pragma once

#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/DadosCertificado.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace varmet::engine {

// The user's certificate store: one folder per user where each imported certificate is kept as
// "<serial>.pem" (the certificate and its issuers, readable for listing) and
// "<serial>.chave.pem" (the private key, PKCS#8 encrypted with the certificate's password).
// The folder is $VARMET_CERTSTORE when set, else "varmet/certificados" under the user's data
// folder ($XDG_DATA_HOME, or ~/.local/share).
class RepositorioCertificados {
public:
    RepositorioCertificados();
    explicit RepositorioCertificados(std::filesystem::path pasta);

    static std::filesystem::path PastaPadrao();
    const std::filesystem::path& Pasta() const { return pasta_; }

    // Opens a PKCS#12 file with its password and checks that its certificate can sign: a wrong
    // password, a file that is not a PKCS#12 certificate, a certificate without its private
    // key and an expired certificate are refused with a message for the operator.
    static CertificadoX509 Conferir(std::string_view pfx, std::string_view senha);
    // Imports a PKCS#12 file's certificate and key once Conferir accepts it; returns the
    // certificate's data. Importing the same certificate again replaces it. A refused file
    // leaves the store as it was.
    TDadosCertificado Importar(std::string_view pfx, std::string_view senha) const;
    // Every certificate of the store, in serial-number order (unreadable files are skipped).
    TListaCertificados Listar() const;
    // The certificate whose serial-number text equals numeroSerie, with its private key opened
    // with senha. Not found: "Certificado Série: "<serial>", não encontrado!".
    CertificadoX509 Carregar(const std::string& numeroSerie, std::string_view senha) const;
    // The certificate alone (no key), or an empty one when absent.
    CertificadoX509 Localizar(const std::string& numeroSerie) const;
    // Removes a certificate and its key; false when absent.
    bool Remover(const std::string& numeroSerie) const;

private:
    std::filesystem::path pasta_;
};

} // namespace varmet::engine
