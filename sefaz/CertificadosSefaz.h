#pragma once

// The offline authority's own TLS identity, kept beside its state file: a certificate
// authority made for it alone (whose private key is thrown away once it has issued the server
// certificate, so nothing else can ever be issued under it) and a server certificate for
// 127.0.0.1 and localhost.

#include <filesystem>

namespace varmet::sefaz {

struct ArquivosTls {
    std::filesystem::path ac;          // ESTADO.ac.pem: the authority a client must trust
    std::filesystem::path certificado; // ESTADO.servidor.pem
    std::filesystem::path chave;       // ESTADO.servidor.key (mode 0600)
};

// The files beside `estado`, made anew when one is missing, unreadable or the server
// certificate ends within 30 days. Raises std::runtime_error (Portuguese) when they cannot be
// written.
ArquivosTls PrepararCertificados(const std::filesystem::path& estado);

} // namespace varmet::sefaz
