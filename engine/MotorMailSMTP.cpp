/*
 * Sends one e-mail over SMTP through libcurl. The Add and Set calls only collect addresses,
 * subject, bodies and attachments into member vectors and strings. Send first checks the server,
 * port, sender and recipients. It then builds the URL once. For each attempt it makes a fresh
 * handle, envelope, header list and MIME tree, and runs the exchange. A failed attempt is sorted
 * into passing or permanent to decide whether to try again. The last failure is raised as one
 * Portuguese message that names the server.
 */
#include "engine/MotorMailSMTP.h"

#include "config/Andamento.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/detail/BibliotecaCurl.h"
#include "engine/ssl/detail/ContextoTls.h"
#include "engine/ssl/detail/OpenSSLPtr.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace varmet::engine {

namespace {

using detail::CurlPtr;
using detail::CurlUrlPtr;
using detail::MimePtr;
using detail::SlistPtr;

std::string Aparar(const std::string& s) {
    const auto ini = s.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) {
        return {};
    }
    return s.substr(ini, s.find_last_not_of(" \t\r\n") - ini + 1);
}

// Each char goes through unsigned char first, because std::tolower is undefined for negative
// values other than EOF.
std::string Minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every refusal in this file ends here, so callers see only EMotorDFeException.
[[noreturn]] void Falhar(const std::string& msg) { throw EMotorDFeException(msg); }

// libcurl's functions (loaded on first use); a library that cannot be loaded fails the sending.
const detail::FuncoesCurl& Libcurl() {
    // A library that cannot be loaded turns from the loader's own error into the engine's
    // exception.
    try {
        return detail::Curl();
    } catch (const detail::ErroBibliotecaCurl& e) {
        Falhar(e.what());
    }
}

// A plain mailbox address (local@domain) in printable ASCII with nothing that could end the
// address or the header line it goes into.
bool EnderecoValido(const std::string& e) {
    // There must be exactly one '@', neither first nor last: "@x", "a@" and "a@b@c" are all
    // refused.
    const auto arroba = e.find('@');
    if (arroba == std::string::npos || arroba == 0 || arroba + 1 >= e.size() ||
        e.find('@', arroba + 1) != std::string::npos) {
        return false;
    }
    // Blanks, control bytes, DEL and every byte above 126 (so any non-ASCII address) are refused,
    // along with the listed delimiters. These include ';' and ',', the separators Acrescentar
    // splits on.
    return std::all_of(e.begin(), e.end(), [](unsigned char c) {
        return c > 32 && c < 127 && std::string_view("<>()[],;:\\\"").find(static_cast<char>(c)) ==
                                       std::string_view::npos;
    });
}

void Acrescentar(std::vector<std::string>& lista, const std::string& texto) {
    std::string atual;
    auto fechar = [&] {
        const std::string e = Aparar(atual);
        atual.clear();
        if (e.empty()) {
            return;
        }
        if (!EnderecoValido(e)) {
            Falhar("Endereço de e-mail inválido: \"" + e + "\"");
        }
        lista.push_back(e);
    };
    for (const char c : texto) {
        if (c == ';' || c == ',') {
            fechar();
        } else {
            atual.push_back(c);
        }
    }
    // Adds the piece after the last separator, or the whole text when it has none.
    fechar();
}

// The range 32..126 counts the blank as printable, so a plain-ASCII subject with spaces is left as
// it is.
bool SoAsciiImprimivel(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 32 && c < 127; });
}

// Line breaks and tabs of a header value become blanks, so the value stays one header.
std::string UmaLinha(std::string s) {
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return s;
}

// RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters and never splitting
// a UTF-8 sequence, separated by blanks (which readers drop between encoded words).
std::string PalavrasCodificadas(std::string_view texto) {
    // 45 bytes give 60 Base64 characters, and with "=?UTF-8?B?" and "?=" each word is 72
    // characters.
    constexpr std::size_t kMaxBytes = 45; // 60 Base64 characters
    std::string saida;
    std::size_t i = 0;
    while (i < texto.size()) {
        std::size_t fim = std::min(texto.size(), i + kMaxBytes);
        // Moves the cut back while the byte at it is a UTF-8 continuation byte (10xxxxxx). For
        // example, if byte 45 continues a character that starts at 44, the chunk ends at 44. The
        // fim > i + 1 bound keeps at least one byte per word so the loop always advances.
        while (fim < texto.size() && fim > i + 1 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) {
            --fim;
        }
        if (!saida.empty()) {
            saida += ' ';
        }
        saida += "=?UTF-8?B?" + detail::Base64(texto.substr(i, fim - i)) + "?=";
        i = fim;
    }
    return saida;
}

// ASCII text goes into the header as it is; anything else becomes encoded words.
std::string TextoDeCabecalho(const std::string& valor) {
    const std::string linha = UmaLinha(valor);
    return SoAsciiImprimivel(linha) ? linha : PalavrasCodificadas(linha);
}

// A plain display name is quoted, with '"' and '\' escaped, so Ana "B" becomes "Ana \"B\"" <x@y>.
// A non-ASCII name is encoded instead, and an empty one leaves only the bracketed address.
std::string Caixa(const std::string& nome, const std::string& endereco) {
    const std::string n = Aparar(UmaLinha(nome));
    if (n.empty()) {
        return "<" + endereco + ">";
    }
    if (!SoAsciiImprimivel(n)) {
        return PalavrasCodificadas(n) + " <" + endereco + ">";
    }
    std::string citado = "\"";
    for (const char c : n) {
        if (c == '"' || c == '\\') {
            citado += '\\';
        }
        citado += c;
    }
    return citado + "\" <" + endereco + ">";
}

// Joins with ", ", as address headers list several mailboxes.
std::string Juntar(const std::vector<std::string>& itens) {
    std::string s;
    for (const auto& i : itens) {
        s += (s.empty() ? "" : ", ") + i;
    }
    return s;
}

// Every line break as CRLF, as the message format asks.
std::string QuebrasCRLF(const std::string& texto) {
    std::string s;
    s.reserve(texto.size() + texto.size() / 32);
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r') {
            s += "\r\n";
            if (i + 1 < texto.size() && texto[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            s += "\r\n";
        } else {
            s += c;
        }
    }
    return s;
}

// Day and month names come from fixed tables, not the locale. The offset is tm_gmtoff in minutes,
// so -10800 s gives -180 and prints "-0300".
std::string DataRFC5322() {
    static constexpr const char* kDias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMeses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t agora = std::time(nullptr);
    std::tm t{};
    localtime_r(&agora, &t);
    const long fuso = t.tm_gmtoff / 60;
    char texto[64];
    std::snprintf(texto, sizeof texto, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDias[t.tm_wday], t.tm_mday,
                  kMeses[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, fuso < 0 ? '-' : '+',
                  std::labs(fuso) / 60, std::labs(fuso) % 60);
    return texto;
}

// 16 random bytes are written as hex before the sender's domain. The sender was validated earlier,
// so the '@' is present.
std::string IdMensagem(const std::string& remetente) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        Falhar("Falha ao gerar o identificador da mensagem");
    }
    const std::string dominio = remetente.substr(remetente.find('@') + 1);
    return "<" + detail::Hexadecimal(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes), false) + "@" +
           dominio + ">";
}

// The extension is compared in lowercase, so "NOTA.PDF" is sent as application/pdf. Unknown
// extensions fall back to application/octet-stream.
std::string TipoDoAnexo(const std::string& nome) {
    const std::string ext = Minusculas(std::filesystem::path(nome).extension().string());
    if (ext == ".xml") return "application/xml";
    if (ext == ".pdf") return "application/pdf";
    if (ext == ".zip") return "application/zip";
    if (ext == ".txt") return "text/plain";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    return "application/octet-stream";
}

// A list line that cannot be added is only reported as lack of memory.
void Cabecalho(SlistPtr& lista, const std::string& linha) {
    if (!detail::AcrescentarLinha(lista, linha)) {
        Falhar("Memória insuficiente para montar o e-mail");
    }
}

// The text is turned to CRLF first. Quoted-printable lets UTF-8 and long lines travel as 7-bit
// lines.
void ParteTexto(curl_mime* mime, const std::string& texto, const char* tipo) {
    const auto& curl = detail::Curl();
    curl_mimepart* p = curl.mime_addpart(mime);
    const std::string t = QuebrasCRLF(texto);
    if (p == nullptr || curl.mime_data(p, t.data(), t.size()) != CURLE_OK || curl.mime_type(p, tipo) != CURLE_OK ||
        curl.mime_encoder(p, "quoted-printable") != CURLE_OK) {
        Falhar("Memória insuficiente para montar o e-mail");
    }
}

// The outcome of one attempt.
struct Tentativa {
    CURLcode codigo = CURLE_OK;
    long resposta = 0;   // last SMTP reply code
    std::string detalhe; // libcurl's error text (to tell which command failed)
};

// The reply code is checked before the libcurl code, so a 5xx stays permanent whatever the
// transport error. Without a reply, only connection and transfer failures count as passing; TLS,
// login and certificate errors do not.
bool Passageira(const Tentativa& t) {
    if (t.resposta >= 400 && t.resposta < 500) {
        return true;
    }
    if (t.resposta >= 500) {
        return false;
    }
    switch (t.codigo) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

// libcurl codes with a clear cause are checked first. After that, libcurl's error text starting
// with "RCPT" or "MAIL" tells a refused recipient from a refused sender, and any other 4xx/5xx
// reply counts as the message being refused.
std::string Descricao(const Tentativa& t, bool credenciaisSemTlsPedido) {
    const std::string codigo = t.resposta > 0 ? " (código " + std::to_string(t.resposta) + ")" : "";
    switch (t.codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Não foi possível localizar o servidor de e-mail";
    case CURLE_COULDNT_CONNECT:
        return "Não foi possível conectar ao servidor de e-mail";
    case CURLE_OPERATION_TIMEDOUT:
        return "Tempo limite esgotado na comunicação com o servidor de e-mail";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "O certificado do servidor de e-mail não é confiável";
    case CURLE_SSL_CONNECT_ERROR:
        return "Falha na conexão segura (TLS) com o servidor de e-mail";
    case CURLE_SSL_CACERT_BADFILE:
        return "Arquivo de autoridades certificadoras inválido";
    case CURLE_USE_SSL_FAILED:
        // The longer text explains that STARTTLS was required only because a user is set without
        // either TLS switch.
        return credenciaisSemTlsPedido
                   ? "O servidor de e-mail não oferece conexão segura (STARTTLS): o usuário e a senha não "
                     "serão enviados sem criptografia. Ative SSL ou TLS na configuração de e-mail"
                   : "O servidor de e-mail não oferece conexão segura (STARTTLS)";
    case CURLE_LOGIN_DENIED:
        return "O servidor de e-mail recusou o usuário ou a senha" + codigo;
    case CURLE_ABORTED_BY_CALLBACK:
        return "Envio interrompido pelo operador";
    default:
        break;
    }
    if (t.detalhe.starts_with("RCPT")) {
        return "O servidor de e-mail recusou o destinatário" + codigo;
    }
    if (t.detalhe.starts_with("MAIL")) {
        return "O servidor de e-mail recusou o remetente" + codigo;
    }
    if (t.resposta >= 400) {
        return "O servidor de e-mail recusou a mensagem" + codigo;
    }
    return "Falha na comunicação com o servidor de e-mail";
}

// Reports the bytes sent; a non-zero answer (the operator stopped the work) aborts the exchange.
int InformarProgresso(void* andamento, curl_off_t, curl_off_t, curl_off_t total, curl_off_t feito) {
    auto* a = static_cast<config::Andamento*>(andamento);
    a->avancar(feito, total);
    return a->cancelado() ? 1 : 0;
}

} // namespace

void TMotorMailSMTP::Clear() {
    para_.clear();
    cc_.clear();
    responderPara_.clear();
    subject_.clear();
    body_.clear();
    altBody_.clear();
    anexos_.clear();
}

// Each call appends, so repeated calls build up the list.
void TMotorMailSMTP::AddAddress(const std::string& email) { Acrescentar(para_, email); }
void TMotorMailSMTP::AddCC(const std::string& email) { Acrescentar(cc_, email); }
void TMotorMailSMTP::AddReplyTo(const std::string& email) { Acrescentar(responderPara_, email); }

void TMotorMailSMTP::AddAttachment(const std::string& conteudo, const std::string& nome) {
    // The name is flattened to one line and cut to its last path component, so "pasta/nota.xml" is
    // attached as "nota.xml". "pasta/", with nothing left, becomes "anexo".
    const std::string n = std::filesystem::path(UmaLinha(nome)).filename().string();
    anexos_.push_back({n.empty() ? "anexo" : n, conteudo});
}

void TMotorMailSMTP::AddAttachmentFile(const std::string& arquivo) {
    std::error_code ec;
    // The error_code overload keeps is_regular_file from throwing. Any error reads as not found,
    // and so does a directory.
    if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, ec)) {
        Falhar("Arquivo anexo não encontrado: " + arquivo);
    }
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // The whole file is read now, so later changes to it do not reach the message. Only a read
    // failure that is not end of file refuses it.
    if (!in.good() && !in.eof()) {
        Falhar("Não foi possível ler o arquivo anexo: " + arquivo);
    }
    AddAttachment(s.str(), std::filesystem::path(arquivo).filename().string());
}

void TMotorMailSMTP::Send() {
    // Everything that can be checked without libcurl is checked first, so a bad setting fails
    // before the library is loaded.
    const std::string host = Aparar(Host);
    if (host.empty()) {
        Falhar("Servidor de e-mail não informado.");
    }
    const std::string porta = Aparar(Port);
    // The five-digit limit comes before stol, so stol never overflows. "0" and "70000" are
    // refused. An empty port leaves the scheme's default.
    if (!porta.empty() && (porta.size() > 5 || !std::all_of(porta.begin(), porta.end(), ::isdigit) ||
                           std::stol(porta) == 0 || std::stol(porta) > 65535)) {
        Falhar("Porta do servidor de e-mail inválida: " + porta);
    }
    const std::string remetente = Aparar(From);
    if (remetente.empty()) {
        Falhar("Remetente do e-mail não informado.");
    }
    if (!EnderecoValido(remetente)) {
        Falhar("Endereço de e-mail inválido: \"" + remetente + "\"");
    }
    if (para_.empty()) {
        Falhar("Destinatário da mensagem não informado.");
    }

    const auto& curl = Libcurl();
    CurlUrlPtr u(curl.url());
    // The host and port go through libcurl's URL parser, so a malformed host fails here rather
    // than at connection time. The text it returns must be released with curl.free.
    if (!u || curl.url_set(u.get(), CURLUPART_SCHEME, SSLImplicito ? "smtps" : "smtp", CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl.url_set(u.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
        (!porta.empty() && curl.url_set(u.get(), CURLUPART_PORT, porta.c_str(), 0) != CURLUE_OK)) {
        Falhar("Servidor de e-mail inválido: " + host);
    }
    char* urlTexto = nullptr;
    if (curl.url_get(u.get(), CURLUPART_URL, &urlTexto, 0) != CURLUE_OK || urlTexto == nullptr) {
        Falhar("Servidor de e-mail inválido: " + host);
    }
    const std::string url = urlTexto;
    curl.free(urlTexto);

    const bool comCredenciais = !Username.empty();
    // Credentials never travel in the clear: without implicit TLS, STARTTLS is required.
    const curl_usessl usoTls = SSLImplicito             ? CURLUSESSL_ALL
                               : STARTTLS || comCredenciais ? CURLUSESSL_ALL
                                                            : CURLUSESSL_NONE;
    const bool credenciaisSemTlsPedido = comCredenciais && !SSLImplicito && !STARTTLS;

    // Named in every failure, so that the operator knows which account to check.
    const std::string servidor =
        host + ":" + (porta.empty() ? std::string(SSLImplicito ? "465" : "25") : porta);
    // A setting of zero or less still gives one attempt.
    const int maxTentativas = std::max(1, Tentativas);
    // Each attempt rebuilds the handle, lists and MIME tree from scratch, so nothing from a failed
    // exchange carries over. Date and Message-ID are new each time.
    const auto enviar = [&] {
        Tentativa t;
        for (int n = 1; n <= maxTentativas; ++n) {
            SlistPtr cabecalhos;
            SlistPtr destinatarios;
            MimePtr mime; // freed after the handle, which refers to it until its cleanup
            CurlPtr c(curl.easy_init());
            if (!c) {
                Falhar("Falha ao iniciar o envio do e-mail");
            }
            CURL* h = c.get();
            // libcurl writes its error text here during the exchange, and it becomes
            // Tentativa::detalhe.
            char erro[CURL_ERROR_SIZE] = {};
            curl.easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
            curl.easy_setopt(h, CURLOPT_URL, url.c_str());
            curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
            // Stops libcurl from using signals for its timeouts, which would not suit a
            // multi-threaded host.
            curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
            curl.easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(usoTls));
            curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
            curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
            curl.easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
            // tls is handed to the callback by address, so it is declared in this scope to outlive
            // easy_perform. It carries ArquivoCA into the TLS setup.
            detail::ContextoTls tls{ArquivoCA};
            curl.easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, detail::ConfigurarContextoTls);
            curl.easy_setopt(h, CURLOPT_SSL_CTX_DATA, &tls);
            // Besides the connect limit, a transfer slower than 1 byte/s for TimeOut/1000 seconds
            // (at least 1) is aborted. So 30000 gives 30 s and 500 gives 1 s.
            if (TimeOut > 0) {
                curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOut));
                curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
                curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(TimeOut / 1000)));
            }
            std::string senha;
            if (comCredenciais) {
                // The password is unscrambled into a local only for this attempt and wiped once
                // the exchange ends.
                senha = Password();
                curl.easy_setopt(h, CURLOPT_USERNAME, Username.c_str());
                curl.easy_setopt(h, CURLOPT_PASSWORD, senha.c_str());
            }

            curl.easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + remetente + ">").c_str());
            // The envelope holds To and Cc. Reply-To addresses only go into the header.
            for (const auto* lista : {&para_, &cc_}) {
                for (const auto& e : *lista) {
                    Cabecalho(destinatarios, "<" + e + ">");
                }
            }
            curl.easy_setopt(h, CURLOPT_MAIL_RCPT, destinatarios.get());

            Cabecalho(cabecalhos, "Date: " + DataRFC5322());
            Cabecalho(cabecalhos, "From: " + Caixa(FromName, remetente));
            Cabecalho(cabecalhos, "To: " + Juntar(para_));
            if (!cc_.empty()) {
                Cabecalho(cabecalhos, "Cc: " + Juntar(cc_));
            }
            if (!responderPara_.empty()) {
                Cabecalho(cabecalhos, "Reply-To: " + Juntar(responderPara_));
            }
            Cabecalho(cabecalhos, "Subject: " + TextoDeCabecalho(subject_));
            Cabecalho(cabecalhos, "Message-ID: " + IdMensagem(remetente));
            if (ConfirmacaoLeitura) {
                Cabecalho(cabecalhos, "Disposition-Notification-To: <" + remetente + ">");
            }
            // For MIME sends, libcurl puts this list into the message's own headers.
            curl.easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.get());

            mime.reset(curl.mime_init(h));
            if (!mime) {
                Falhar("Memória insuficiente para montar o e-mail");
            }
            // The body: HTML with its plain alternative, or plain text. An empty HTML part is left
            // out: readers prefer the HTML alternative and would show an empty message.
            const std::string& html = body_;
            // With IsHTML, the plain part is altBody_. Without it, body_ is used, or altBody_ when
            // body_ is empty. When IsHTML is set but body_ is empty, the else branch below sends
            // altBody_ as plain text.
            const std::string& plano = IsHTML ? altBody_ : (body_.empty() ? altBody_ : body_);
            if (IsHTML && !html.empty()) {
                MimePtr alternativa(curl.mime_init(h));
                if (!alternativa) {
                    Falhar("Memória insuficiente para montar o e-mail");
                }
                // The plain part comes before the HTML one, because readers prefer the last
                // alternative.
                if (!plano.empty()) {
                    ParteTexto(alternativa.get(), plano, "text/plain; charset=UTF-8");
                }
                ParteTexto(alternativa.get(), html, "text/html; charset=UTF-8");
                curl_mimepart* p = curl.mime_addpart(mime.get());
                if (p == nullptr || curl.mime_subparts(p, alternativa.get()) != CURLE_OK) {
                    Falhar("Memória insuficiente para montar o e-mail");
                }
                (void)alternativa.release(); // now owned by the part
                curl.mime_type(p, "multipart/alternative");
            } else {
                ParteTexto(mime.get(), plano, "text/plain; charset=UTF-8");
            }
            for (const auto& a : anexos_) {
                curl_mimepart* p = curl.mime_addpart(mime.get());
                // Non-ASCII file names go out as encoded words; the type still comes from the
                // original name.
                const std::string nome = SoAsciiImprimivel(a.nome) ? a.nome : PalavrasCodificadas(a.nome);
                if (p == nullptr || curl.mime_data(p, a.conteudo.data(), a.conteudo.size()) != CURLE_OK ||
                    curl.mime_filename(p, nome.c_str()) != CURLE_OK ||
                    curl.mime_type(p, TipoDoAnexo(a.nome).c_str()) != CURLE_OK ||
                    curl.mime_encoder(p, "base64") != CURLE_OK) {
                    Falhar("Memória insuficiente para montar o e-mail");
                }
            }
            curl.easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
            if (Progresso != nullptr) {
                curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, InformarProgresso);
                curl.easy_setopt(h, CURLOPT_XFERINFODATA, Progresso);
                curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
            }

            t.codigo = curl.easy_perform(h);
            // Wipes the password copy as soon as the exchange no longer needs it.
            OPENSSL_cleanse(senha.data(), senha.size());
            // Reset so a failed getinfo cannot leave the previous attempt's reply code behind.
            t.resposta = 0;
            curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.resposta);
            t.detalhe = erro;
            if (t.codigo == CURLE_OK) {
                return;
            }
            // Stops on a permanent failure, on the last attempt, or when the operator cancels. A
            // cancel is always reported as an interruption, whatever code the exchange ended with.
            if (!Passageira(t) || n == maxTentativas ||
                (Progresso != nullptr && Progresso->cancelado())) {
                if (Progresso != nullptr && Progresso->cancelado()) {
                    t.codigo = CURLE_ABORTED_BY_CALLBACK;
                }
                break;
            }
            if (IntervaloTentativas > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(IntervaloTentativas));
            }
        }
        // Reached only when every attempt failed; success returns from inside the loop.
        Falhar("Erro ao enviar o e-mail pelo servidor " + servidor + ": " +
               Descricao(t, credenciaisSemTlsPedido) + ".");
    };
    if (Progresso != nullptr) {
        Progresso->executar(enviar);
    } else {
        enviar();
    }
}

} // namespace varmet::engine
