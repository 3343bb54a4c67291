#pragma once

#include "engine/ssl/CertificadoX509.h"
#include "engine/ssl/SSLTipos.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace varmet::engine {

// Failure of one exchange: the internal error code (libcurl's code, 0 for an error of our own)
// and its description in Portuguese.
class ErroRequisicao : public std::runtime_error {
public:
    ErroRequisicao(int codigoInterno, const std::string& descricao)
        : std::runtime_error(descricao), codigoInterno_(codigoInterno) {}
    int codigoInterno() const { return codigoInterno_; }

private:
    int codigoInterno_;
};

// "https://host:port" of an https address (port 443 when it names none, host in lower case);
// empty for anything else.
std::string OrigemHttps(const std::string& url);

// Far above any answer of the authority (they are a few kilobytes).
inline constexpr std::size_t kTamanhoMaximoResposta = 8u * 1024u * 1024u;

// One HTTPS request and its response, on libcurl. Only https addresses are accepted; the
// server's certificate is always verified (chain against the system's authorities plus the
// optional ArquivoCA bundle, host name, dates) and TLS 1.2 is the lowest protocol offered.
// Redirections (301, 302, 303, 307) are followed here, up to 10, never away from https.
class RequisicaoHttps {
public:
    RequisicaoHttps() = default;
    ~RequisicaoHttps();
    RequisicaoHttps(const RequisicaoHttps&) = delete;
    RequisicaoHttps& operator=(const RequisicaoHttps&) = delete;

    std::string URL;
    std::string Method = "GET";
    std::string MimeType = "text/html";
    std::string Charsets = "utf-8";
    std::string SOAPAction;
    std::string Data; // request body
    int TimeOut = 10000; // ms: the longest one exchange may take, redirections included
    // The largest response body accepted; a server that sends more fails the exchange.
    std::size_t TamanhoMaximoResposta = kTamanhoMaximoResposta;
    TSSLType SSLType = TSSLType::LT_all;
    std::string ArquivoCA; // extra trusted authorities (PEM), besides the system's
    // Authorities trusted for one address only (OrigemHttps of it → PEM file), also checked
    // again at each redirection.
    std::map<std::string, std::string> ArquivoCAPorOrigem;

    // Client certificate: PEM certificates (holder first, then issuers) and the clear private key
    // in DER. Both empty: no client certificate. The key is wiped when the object goes.
    std::string CertificadoPem;
    std::string ChaveDer;
    // Or a certificate whose key stays on a token (A3): the TLS handshake signs there.
    CertificadoX509 CertificadoToken;

    std::string ProxyHost;
    std::string ProxyPort;
    std::string ProxyUser;
    std::string ProxyPass;

    std::vector<std::string> HeaderReq;  // extra request headers ("Name: value")
    std::vector<std::string> HeaderResp; // raw response header lines of the last response
    std::string Resposta;                // body of the last response
    int HttpResultCode = 0;
    int InternalErrorCode = 0;
    int Redirecionamentos = 0;

    // Runs the exchange; raises ErroRequisicao on any failure to obtain a response (an HTTP
    // status of any value is a response).
    void Execute();
    // Asks a running Execute (on another thread) to stop; it then raises "Conexão foi abortada".
    void Abortar() { abortado_ = true; }

private:
    ErroRequisicao TempoEsgotado() const;
    void ExecutarUma(const std::string& url, const std::string& metodo, const std::string& corpo,
                     const std::string& mime, std::chrono::steady_clock::time_point limite);
    std::atomic<bool> abortado_{false};
};

} // namespace varmet::engine
