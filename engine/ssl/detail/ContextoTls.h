#pragma once

#include "engine/ssl/CertificadoX509.h"

#include <curl/curl.h>

#include <string>

namespace varmet::engine::detail {

// What libcurl's SSL-context callback needs to set up a connection.
struct ContextoTls {
    std::string arquivoCA; // PEM bundle of extra authorities trusted beside the system's ("": none)
    bool exigirTls13 = false;
    std::string arquivoCAEndereco = {}; // another bundle, trusted for this connection's address only
    // A client certificate whose key signs on a token (no key bytes to hand to libcurl).
    const CertificadoX509* clienteToken = nullptr;
};

// CURLOPT_SSL_CTX_FUNCTION (data: a ContextoTls): TLS 1.2 at least (1.3 when asked), the
// certificates of arquivoCA and arquivoCAEndereco added to the system's trust store (a bundle
// with no certificate fails the connection), and the token client certificate with its chain
// and key.
CURLcode ConfigurarContextoTls(CURL* curl, void* sslctx, void* contexto);

} // namespace varmet::engine::detail
