/*
 * Sets up the OpenSSL context that libcurl hands to its SSL-context callback, using the
 * ContextoTls passed as the callback's data. ConfigurarContextoTls raises the minimum protocol,
 * installs the token client certificate with its key and chain, then loads each configured PEM
 * bundle into the context's store through AdicionarAutoridades; the first failure stops the set-up
 * with a libcurl error code.
 */
#include "engine/ssl/detail/ContextoTls.h"

#include "engine/ssl/detail/OpenSSLPtr.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fstream>
#include <sstream>

namespace varmet::engine::detail {

namespace {

// The certificates of a PEM bundle added to the connection's trust store; false when it has none.
bool AdicionarAutoridades(SSL_CTX* ctx, const std::string& arquivo) {
    // A missing or unreadable file gives empty text, so no certificate is read and the function
    // returns false.
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string pem = s.str();
    auto bio = BioDeMemoria(pem);
    X509_STORE* loja = SSL_CTX_get_cert_store(ctx);
    int lidos = 0;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(loja, cert);
        X509_free(cert);
        ++lidos;
    }
    // Reading ends when PEM_read_bio_X509 finds no further certificate, which leaves an error on
    // the queue; clearing it keeps later reports clean.
    ERR_clear_error();
    return lidos > 0;
}

} // namespace

CURLcode ConfigurarContextoTls(CURL*, void* sslctx, void* contexto) {
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    const auto* c = static_cast<const ContextoTls*>(contexto);
    SSL_CTX_set_min_proto_version(ctx, c->exigirTls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
    if (const CertificadoX509* cliente = c->clienteToken) {
        bool ok = SSL_CTX_use_certificate(ctx, cliente->x509()) == 1 &&
                  SSL_CTX_use_PrivateKey(ctx, cliente->Chave()) == 1;
        for (std::size_t i = 0; ok && i < cliente->TamanhoCadeia(); ++i) {
            ok = SSL_CTX_add1_chain_cert(ctx, cliente->Cadeia(i)) == 1;
        }
        if (!ok) {
            ERR_clear_error();
            return CURLE_SSL_CERTPROBLEM;
        }
    }
    // The bundles are loaded in this order, so a bad arquivoCA stops the set-up before
    // arquivoCAEndereco is read.
    for (const std::string* arquivo : {&c->arquivoCA, &c->arquivoCAEndereco}) {
        if (!arquivo->empty() && !AdicionarAutoridades(ctx, *arquivo)) {
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    return CURLE_OK;
}

} // namespace varmet::engine::detail
