/*
 * Performs HTTPS exchanges through libcurl, which is loaded on first use by detail::Curl. Execute
 * resets the result fields, sets one deadline for the whole exchange, and calls ExecutarUma once
 * per hop. It follows 301, 302, 303 and 307 itself, reading the Location header and resolving it
 * with Destino. ExecutarUma builds a fresh libcurl handle each time and sets headers, body, TLS
 * checks, client certificate, proxy and limits on it. The body and headers arrive through the
 * AoReceber and AoReceberCabecalho callbacks into Resposta and HeaderResp. AoProgredir lets
 * Abortar (from another thread) and the shared deadline stop a transfer, and each failure is
 * raised as an ErroRequisicao.
 */
#include "engine/ssl/RequisicaoHttps.h"

#include "engine/ssl/detail/BibliotecaCurl.h"
#include "engine/ssl/detail/ContextoTls.h"
#include "engine/ssl/detail/OpenSSLPtr.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace varmet::engine {

namespace {

using Relogio = std::chrono::steady_clock;

using detail::CurlPtr;
using detail::CurlUrlPtr;
using detail::SlistPtr;

// libcurl's functions (loaded on first use); a library that cannot be loaded fails the exchange.
const detail::FuncoesCurl& Libcurl() {
    // Converts the loader's own exception into an ErroRequisicao with CURLE_FAILED_INIT, so
    // callers see one exception type.
    try {
        return detail::Curl();
    } catch (const detail::ErroBibliotecaCurl& e) {
        throw ErroRequisicao(CURLE_FAILED_INIT, e.what());
    }
}

// Strips spaces, tabs, CR and LF from both ends. An all-blank text gives an empty string.
std::string Aparar(std::string s) {
    const auto ini = s.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) {
        return {};
    }
    return s.substr(ini, s.find_last_not_of(" \t\r\n") - ini + 1);
}

std::string Minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct PartesUrl {
    std::string esquema, host, porta;
};

// Fails only when libcurl cannot parse the address. A part that libcurl does not report is left as
// it was in p; for example, the port stays empty when the URL names none.
bool Partes(const std::string& url, PartesUrl& p) {
    const auto& curl = Libcurl();
    CurlUrlPtr u(curl.url());
    if (!u || curl.url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    auto parte = [&](CURLUPart qual, std::string& destino) {
        char* v = nullptr;
        if (curl.url_get(u.get(), qual, &v, 0) == CURLUE_OK && v != nullptr) {
            destino = v;
        }
        // curl_free accepts a null pointer, so this runs whether or not url_get succeeded.
        curl.free(v);
    };
    parte(CURLUPART_SCHEME, p.esquema);
    parte(CURLUPART_HOST, p.host);
    parte(CURLUPART_PORT, p.porta);
    p.esquema = Minusculas(p.esquema);
    return true;
}

// Where a Location header leads from the current address.
std::string Destino(const std::string& atual, const std::string& local) {
    if (local.starts_with("//")) {
        return "https:" + local;
    }
    // An address with any scheme is returned unchanged; callers check afterwards that the scheme
    // is https.
    if (local.find("://") != std::string::npos) {
        return local;
    }
    if (Minusculas(local.substr(0, 4)) == "www.") {
        return "https://" + local;
    }
    if (local.starts_with("/")) {
        // A path from the root replaces the whole path of the current address.
        const auto inicioHost = atual.find("://");
        const auto inicioPath =
            atual.find('/', inicioHost == std::string::npos ? 0 : inicioHost + 3);
        return (inicioPath == std::string::npos ? atual : atual.substr(0, inicioPath)) + local;
    }
    const auto barra = atual.rfind('/');
    return atual.substr(0, barra == std::string::npos ? atual.size() : barra + 1) + local;
}

// Shared with AoProgredir through XFERINFODATA. esgotado tells a deadline stop apart from an
// Abortar stop, since libcurl reports both as CURLE_ABORTED_BY_CALLBACK.
struct Progresso {
    const std::atomic<bool>* abortado;
    Relogio::time_point limite;
    bool esgotado = false;
};

int AoProgredir(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* pr = static_cast<Progresso*>(p);
    if (*pr->abortado) {
        return 1;
    }
    // libcurl keeps its own overall limit too; this one also covers the redirections so far.
    if (Relogio::now() > pr->limite) {
        // Setting the flag before returning nonzero is what lets ExecutarUma report a timeout
        // instead of an abort.
        pr->esgotado = true;
        return 1;
    }
    return 0;
}

// The size check in AoReceber uses maximo, and ExecutarUma reads excedeu after the transfer.
struct Recepcao {
    std::string* corpo;
    std::size_t maximo;
    bool excedeu = false;
};

size_t AoReceber(char* dados, size_t tam, size_t n, void* destino) {
    auto* r = static_cast<Recepcao*>(destino);
    // Checks before appending, so Resposta never grows past maximo. Example: with 8 MiB allowed
    // and 8 MiB − 10 bytes held, a 16-byte chunk is refused.
    if (r->corpo->size() + tam * n > r->maximo) {
        r->excedeu = true;
        // libcurl then ends the transfer with a write error. ExecutarUma reports the size limit by
        // looking at excedeu instead of that error code.
        return 0; // stops the transfer
    }
    r->corpo->append(dados, tam * n);
    return tam * n;
}

size_t AoReceberCabecalho(char* dados, size_t tam, size_t n, void* destino) {
    auto* linhas = static_cast<std::vector<std::string>*>(destino);
    // Returning a count other than the one given makes libcurl abort the transfer.
    if (linhas->size() >= 1000) {
        return 0; // no real answer has this many header lines
    }
    std::string linha(dados, tam * n);
    // libcurl hands each header line with its line ending; the CR and LF are removed before the
    // line is stored.
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) {
        linha.pop_back();
    }
    // A new status line starts the headers of another response (e.g. after "100 Continue").
    if (linha.starts_with("HTTP/")) {
        // Only the headers of the last response seen remain in HeaderResp.
        linhas->clear();
    }
    if (!linha.empty()) {
        linhas->push_back(std::move(linha));
    }
    return tam * n;
}

// Gives Portuguese text for the common failures; any other code falls back to libcurl's own
// message. A non-empty detail, such as libcurl's error buffer, is appended after ". ".
std::string Descricao(CURLcode codigo, const char* detalhe) {
    std::string d;
    switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT:
        d = "Tempo limite esgotado na comunicação com o servidor";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        d = "Não foi possível localizar o servidor";
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        d = "Não foi possível localizar o servidor proxy";
        break;
    case CURLE_COULDNT_CONNECT:
        d = "Não foi possível conectar ao servidor";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        d = "O certificado do servidor não é confiável";
        break;
    case CURLE_SSL_CONNECT_ERROR:
        d = "Falha na conexão segura (TLS) com o servidor";
        break;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CLIENTCERT:
        d = "Falha ajustando certificado na Conexão";
        break;
    case CURLE_SSL_CACERT_BADFILE:
        d = "Arquivo de autoridades certificadoras inválido";
        break;
    case CURLE_SEND_ERROR:
        d = "Falha Enviando a Requisição";
        break;
    case CURLE_RECV_ERROR:
        d = "Falha ao Receber Resposta";
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        d = "Protocolo não suportado";
        break;
    default:
        d = Libcurl().easy_strerror(codigo);
    }
    if (detalhe != nullptr && *detalhe != '\0') {
        d += ". ";
        d += detalhe;
    }
    return d;
}

} // namespace

std::string OrigemHttps(const std::string& url) {
    PartesUrl p;
    if (!Partes(url, p) || p.esquema != "https" || p.host.empty()) {
        return {};
    }
    return "https://" + Minusculas(p.host) + ":" + (p.porta.empty() ? "443" : p.porta);
}

ErroRequisicao RequisicaoHttps::TempoEsgotado() const {
    // Example: TimeOut 10000 shows "10 s", and 1500 shows "1500 ms".
    const std::string limite =
        TimeOut % 1000 == 0 ? std::to_string(TimeOut / 1000) + " s" : std::to_string(TimeOut) + " ms";
    return ErroRequisicao(CURLE_OPERATION_TIMEDOUT, Descricao(CURLE_OPERATION_TIMEDOUT, nullptr) +
                                                        " (limite de " + limite + " por troca)");
}

// Wipes the client key and the proxy password before the strings release their memory.
RequisicaoHttps::~RequisicaoHttps() {
    OPENSSL_cleanse(ChaveDer.data(), ChaveDer.size());
    OPENSSL_cleanse(ProxyPass.data(), ProxyPass.size());
}

void RequisicaoHttps::Execute() {
    // Resets every output field first, so a failed Execute does not leave a previous exchange's
    // results behind.
    HeaderResp.clear();
    Resposta.clear();
    HttpResultCode = 0;
    InternalErrorCode = 0;
    Redirecionamentos = 0;

    std::string url = URL;
    std::string metodo = Method;
    std::transform(metodo.begin(), metodo.end(), metodo.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string corpo = Data;
    std::string mime = MimeType;
    // One deadline covers the whole exchange, redirections included. A TimeOut of 0 or less means
    // no limit.
    const auto limite = TimeOut > 0 ? Relogio::now() + std::chrono::milliseconds(TimeOut) : Relogio::time_point::max();
    for (;;) {
        ExecutarUma(url, metodo, corpo, mime, limite);
        const int s = HttpResultCode;
        // After 10 followed redirections the loop stops and returns normally. HttpResultCode then
        // keeps the last 3xx status.
        if (!(s == 301 || s == 302 || s == 303 || s == 307) || Redirecionamentos >= 10) {
            break;
        }
        ++Redirecionamentos;
        std::string local;
        for (const auto& h : HeaderResp) {
            // When several Location headers are present, the last one wins. Its value keeps the
            // blank after the colon until Aparar.
            if (Minusculas(h.substr(0, 9)) == "location:") {
                local = h.substr(9);
            }
        }
        // Keeps the text before any ';', then trims it.
        local = Aparar(local.substr(0, local.find(';')));
        const std::string novo = Destino(url, local);
        PartesUrl p;
        // An empty Location, an unparsable target or a scheme other than https ends the exchange
        // with internal code 0.
        if (local.empty() || !Partes(novo, p) || p.esquema != "https") {
            throw ErroRequisicao(0, "Redirecionamento recusado: o endereço \"" + local +
                                        "\" não é https");
        }
        url = novo;
        // Every request after the first is sent with "text/html" as its Content-Type.
        mime = "text/html";
        // 303 always switches to GET without a body, and 301 or 302 does so only after a POST. 307
        // keeps both the method and the body.
        if (s == 303 || ((s == 301 || s == 302) && metodo == "POST")) {
            metodo = "GET";
            corpo.clear();
        }
    }
}

void RequisicaoHttps::ExecutarUma(const std::string& url, const std::string& metodo,
                                  const std::string& corpo, const std::string& mime, Relogio::time_point limite) {
    // Clears the previous hop's response so that each hop starts empty.
    HeaderResp.clear();
    Resposta.clear();
    // Abortar is checked before the handle is built; during the transfer AoProgredir checks it
    // instead.
    if (abortado_) {
        throw ErroRequisicao(CURLE_ABORTED_BY_CALLBACK, "Conexão foi abortada");
    }
    const auto agora = Relogio::now();
    // A deadline already spent by earlier hops fails without connecting.
    if (agora >= limite) {
        InternalErrorCode = CURLE_OPERATION_TIMEDOUT;
        throw ErroRequisicao(CURLE_OPERATION_TIMEDOUT, Descricao(CURLE_OPERATION_TIMEDOUT, nullptr));
    }
    PartesUrl partes;
    if (!Partes(url, partes)) {
        throw ErroRequisicao(CURLE_URL_MALFORMAT, "Endereço inválido: " + url);
    }
    // Each hop's scheme is checked here, even though Execute already checked the redirection
    // target.
    if (partes.esquema != "https") {
        throw ErroRequisicao(CURLE_UNSUPPORTED_PROTOCOL,
                             "Apenas endereços https são aceitos: " + url);
    }
    const auto& curl = Libcurl();
    CurlPtr c(curl.easy_init());
    if (!c) {
        throw ErroRequisicao(CURLE_FAILED_INIT, "Falha abrindo Sessão HTTP");
    }
    // libcurl writes a readable detail into this buffer on failure; Descricao appends it to the
    // message.
    char erro[CURL_ERROR_SIZE] = {};
    CURL* h = c.get();
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    curl.easy_setopt(h, CURLOPT_URL, url.c_str());
    // libcurl itself refuses any other protocol on this handle.
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Redirections are left to Execute, so each hop is checked again and gets its own per-origin
    // authorities.
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Stops libcurl from using signals, which a request running off the main thread needs.
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_USERAGENT, "Varmet Motor/1.0");

    // Headers in this order: Host, the extra ones, Content-Type, Accept-Charset, SOAPAction.
    std::vector<std::string> cabecalhos;
    // The port is added to Host only when it is not the https default. Example: port "8443" gives
    // "Host: a.b:8443".
    std::string host = "Host: " + partes.host;
    if (!partes.porta.empty() && partes.porta != "443") {
        host += ":" + partes.porta;
    }
    cabecalhos.push_back(host);
    cabecalhos.insert(cabecalhos.end(), HeaderReq.begin(), HeaderReq.end());
    if (!mime.empty()) {
        // Example: mime "text/xml" with Charsets "utf-8" gives "Content-Type: text/xml;
        // charset=utf-8".
        cabecalhos.push_back("Content-Type: " + mime + "; charset=" + Charsets);
    }
    cabecalhos.push_back("Accept-Charset: " + Charsets);
    if (!SOAPAction.empty()) {
        cabecalhos.push_back("SOAPAction: \"" + SOAPAction + "\"");
    }
    // A header name with nothing after the colon makes libcurl drop its default header. Without
    // "Expect:", libcurl would not wait for a "100 Continue" before sending the body.
    cabecalhos.push_back("Accept:");
    cabecalhos.push_back("Expect:");
    SlistPtr lista;
    for (const auto& linha : cabecalhos) {
        // Any failure to add a line aborts the request, so a partial header list is never sent.
        if (!detail::AcrescentarLinha(lista, linha)) {
            throw ErroRequisicao(CURLE_OUT_OF_MEMORY, "Falha ajustando o Cabeçalho da Requisição");
        }
    }
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, lista.get());

    if (metodo == "POST") {
        curl.easy_setopt(h, CURLOPT_POST, 1L);
        curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
        // libcurl reads the body from corpo during easy_perform, so corpo must stay alive until
        // then.
        curl.easy_setopt(h, CURLOPT_POSTFIELDS, corpo.data());
    } else if (metodo == "GET") {
        curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        // Other methods, such as PUT or DELETE, send their verb as given; they carry a body only
        // when corpo is non-empty.
        curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo.c_str());
        if (!corpo.empty()) {
            curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
            curl.easy_setopt(h, CURLOPT_POSTFIELDS, corpo.data());
        }
    }

    // TLS: verification always on; TLS 1.2 at least.
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Only LT_TLSv1_3 raises the minimum; every other choice asks for at least TLS 1.2.
    curl.easy_setopt(h, CURLOPT_SSLVERSION,
                     static_cast<long>(SSLType == TSSLType::LT_TLSv1_3 ? CURL_SSLVERSION_TLSv1_3
                                                                      : CURL_SSLVERSION_TLSv1_2));
    // The authorities for one origin are looked up per hop, so a redirection to another origin
    // does not inherit them.
    const auto daOrigem = ArquivoCAPorOrigem.find(OrigemHttps(url));
    // tls lives on this stack frame until easy_perform returns. ConfigurarContextoTls receives it
    // through CURLOPT_SSL_CTX_DATA. The token certificate is passed only when its key is on the
    // token.
    detail::ContextoTls tls{ArquivoCA, SSLType == TSSLType::LT_TLSv1_3,
                            daOrigem == ArquivoCAPorOrigem.end() ? std::string() : daOrigem->second,
                            CertificadoToken.ChaveNoToken() ? &CertificadoToken : nullptr};
    curl.easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, detail::ConfigurarContextoTls);
    curl.easy_setopt(h, CURLOPT_SSL_CTX_DATA, &tls);
    if (!CertificadoPem.empty() && !ChaveDer.empty()) {
        // CURL_BLOB_COPY makes libcurl keep its own copy, so these local structs can end with the
        // function. Both the certificate and the key must be non-empty for either to be set.
        curl_blob cert{const_cast<char*>(CertificadoPem.data()), CertificadoPem.size(), CURL_BLOB_COPY};
        curl_blob chave{ChaveDer.data(), ChaveDer.size(), CURL_BLOB_COPY};
        curl.easy_setopt(h, CURLOPT_SSLCERT_BLOB, &cert);
        curl.easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
        curl.easy_setopt(h, CURLOPT_SSLKEY_BLOB, &chave);
        curl.easy_setopt(h, CURLOPT_SSLKEYTYPE, "DER");
    }

    // Proxy: the configured one, else what the user's environment names (https_proxy).
    if (!Aparar(ProxyHost).empty()) {
        // Any port that is not all digits, or is zero, is left out. Example: "3128" gives
        // "host:3128", while "0" or "abc" gives "host" alone.
        std::string proxy = Aparar(ProxyHost);
        const std::string porta = Aparar(ProxyPort);
        if (!porta.empty() && std::all_of(porta.begin(), porta.end(), [](char d) { return d >= '0' && d <= '9'; }) &&
            std::stol(porta) != 0) {
            proxy += ":" + porta;
        }
        curl.easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
        if (!Aparar(ProxyUser).empty()) {
            curl.easy_setopt(h, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            if (!Aparar(ProxyPass).empty()) {
                curl.easy_setopt(h, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
            }
            // The proxy may choose any authentication method, and credentials are set only when a
            // user is given.
            curl.easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        }
    }
    // The proxy's own CONNECT response is kept out of HeaderResp, which then holds only the
    // server's headers.
    curl.easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // The whole exchange is bounded: connection, sending and a server that answers a byte at a
    // time alike.
    Progresso progresso{&abortado_, limite};
    if (limite != Relogio::time_point::max()) {
        const auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(limite - agora).count();
        // The time left, and never 0, which libcurl reads as no limit. Example: 10000 ms with 7000
        // spent on earlier hops leaves 3000 ms.
        curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(restante, 1)));
        curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(restante, 1)));
    }
    // The progress callback is called only while progress reporting is on.
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AoProgredir);
    curl.easy_setopt(h, CURLOPT_XFERINFODATA, &progresso);
    Recepcao recepcao{&Resposta, TamanhoMaximoResposta};
    // libcurl refuses an announced length above the limit at once; AoReceber catches bodies that
    // announce none.
    curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(TamanhoMaximoResposta));
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, AoReceber);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &recepcao);
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, AoReceberCabecalho);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &HeaderResp);

    const CURLcode r = curl.easy_perform(h);
    long status = 0;
    // The status is read even after a failure; it is 0 when no response arrived.
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    HttpResultCode = static_cast<int>(status);
    InternalErrorCode = static_cast<int>(r);
    // Checked before the size and error branches, because a stop by AoProgredir would otherwise
    // fall into the generic error.
    if (r == CURLE_ABORTED_BY_CALLBACK) {
        if (progresso.esgotado) {
            InternalErrorCode = CURLE_OPERATION_TIMEDOUT;
            throw TempoEsgotado();
        }
        throw ErroRequisicao(r, "Conexão foi abortada");
    }
    // Whichever limit fired, the partial body is dropped. The message gives the limit in whole
    // MiB; for example, 8 MiB shows "8".
    if (recepcao.excedeu || r == CURLE_FILESIZE_EXCEEDED) {
        Resposta.clear();
        throw ErroRequisicao(r, "A resposta do servidor passa do limite de " +
                                    std::to_string(TamanhoMaximoResposta / (1024 * 1024)) +
                                    " MB: não é uma resposta de um serviço de documentos fiscais");
    }
    // A timeout raised by libcurl's own limits gets the same message as one raised by AoProgredir.
    if (r == CURLE_OPERATION_TIMEDOUT) {
        throw TempoEsgotado();
    }
    if (r != CURLE_OK) {
        throw ErroRequisicao(r, Descricao(r, erro));
    }
}

} // namespace varmet::engine
