/*
 * The HTTPS SOAP 1.2 front of the Autoridade on 127.0.0.1. The constructor prepares TLS (version
 * 1.2 or later, the server certificate and key, client certificates required), registers one POST
 * handler per service and binds the port. Executar then serves until Parar is called. Each handler
 * first applies the configured fault. Otherwise it takes the message out of the envelope, calls
 * Autoridade::Atender under mutexAutoridade_, logs the outcome and wraps the answer document in
 * the service's result element. Log lines go through Registrar under a separate mutex, because
 * handlers can run on several threads.
 */
#include "sefaz/ServidorSefaz.h"

#include "engine/ssl/CertificadoX509.h"
#include "sefaz/Servicos.h"

#include <httplib.h>
#include <libxml/parser.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/socket.h>

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace varmet::sefaz {

namespace {

constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kTipoSoap = "application/soap+xml; charset=utf-8";

// The body is inserted as it is, without escaping, since every caller passes XML.
std::string Envelope(const std::string& corpo) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kSoap12 +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>" +
           corpo + "</soap:Body></soap:Envelope>";
}

// Example: for StatusServico the document is wrapped in mdfeStatusServicoMDFResult, whose default
// namespace is kNameSpaceMDFe followed by "/wsdl/MDFeStatusServico".
std::string Resultado(const DescricaoServico& s, const std::string& documento) {
    return Envelope("<" + s.resultado + " xmlns=\"" + kNameSpaceMDFe + "/wsdl/" + s.wsdl + "\">" + documento +
                    "</" + s.resultado + ">");
}

// Callers pass "Sender" for a bad request and "Receiver" for a server-side fault; each gets the
// "soap:" prefix.
std::string Falta(const char* codigo, const std::string& razao) {
    return Envelope(std::string("<soap:Fault><soap:Code><soap:Value>soap:") + codigo +
                    "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + razao +
                    "</soap:Text></soap:Reason></soap:Fault>");
}

// The message of a SOAP 1.2 request (the content of mdfeDadosMsg, as sent) and the header's
// cUF; false when the body is not such an envelope.
bool LerEnvelope(const std::string& corpo, Pedido& pedido) {
    // The tree is used only to check the root element; NONET keeps the parser from fetching
    // anything over the network. Parse messages are silenced.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(corpo.data(), static_cast<int>(corpo.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    const xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (raiz == nullptr || raiz->ns == nullptr || xmlStrcmp(raiz->name, BAD_CAST "Envelope") != 0 ||
        xmlStrcmp(raiz->ns->href, BAD_CAST kSoap12) != 0)
        return false;
    // The message is cut from the raw text so it reaches Atender exactly as sent. It runs from the
    // '>' that closes the first mdfeDadosMsg start tag to the last closing tag. "<mdfeDadosMsg
    // xmlns=\"...\"><consStatServMDFe/></mdfeDadosMsg>" gives "<consStatServMDFe/>". A
    // self-closing mdfeDadosMsg has no closing tag and is rejected.
    const auto ini = corpo.find("<mdfeDadosMsg");
    const auto abre = ini == std::string::npos ? ini : corpo.find('>', ini);
    const auto fim = corpo.rfind("</mdfeDadosMsg>");
    if (abre == std::string::npos || fim == std::string::npos || fim < abre) return false;
    pedido.mensagem = corpo.substr(abre + 1, fim - abre - 1);
    const auto cabecalho = corpo.find("<cUF>");
    // cUF is taken only when it appears before the message, that is, in the header. Two characters
    // are read: "<cUF>35</cUF>" gives 35. A value that does not parse gives 0.
    if (cabecalho != std::string::npos && cabecalho < ini) {
        try {
            pedido.cUF = std::stoi(corpo.substr(cabecalho + 5, 2));
        } catch (const std::exception&) {
            pedido.cUF = 0;
        }
    }
    return true;
}

// The CNPJ of the client's certificate (empty when it names none).
std::string CnpjDoCliente(const httplib::Request& req) {
    // The call returns a new reference, which is released right after the DER encoding.
    X509* par = req.ssl != nullptr ? SSL_get1_peer_certificate(req.ssl) : nullptr;
    if (par == nullptr) return {};
    unsigned char* der = nullptr;
    const int n = i2d_X509(par, &der);
    X509_free(par);
    if (n <= 0) return {};
    // The bytes are copied into the string before the OpenSSL buffer is freed.
    const std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    try {
        // The CNPJ is used only in the log line, so any failure to read it just leaves the log
        // without it.
        return engine::CertificadoX509::DeDER(bytes).Dados().CNPJ;
    } catch (const std::exception&) {
        return {};
    }
}

// Client certificates are required; without a list of authorities any one is taken (the TLS
// handshake still proves the client holds its key).
int AceitarQualquer(int, X509_STORE_CTX*) { return 1; }

} // namespace

ServidorSefaz::ServidorSefaz(Autoridade& autoridade, OpcoesServidor opcoes, std::ostream& registro)
    : autoridade_(autoridade), opcoes_(std::move(opcoes)), registro_(registro) {
    // Runs while the SSL context is built. Returning false leaves the server invalid, which the
    // check below turns into an exception.
    servidor_ = std::make_unique<httplib::SSLServer>([this](SSL_CTX& ctx) {
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        if (SSL_CTX_use_certificate_chain_file(&ctx, opcoes_.tls.certificado.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(&ctx, opcoes_.tls.chave.c_str(), SSL_FILETYPE_PEM) != 1)
            return false;
        // With FAIL_IF_NO_PEER_CERT, a client that presents no certificate fails the handshake.
        const int modo = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
        if (opcoes_.acClientes.empty()) {
            SSL_CTX_set_verify(&ctx, modo, AceitarQualquer);
        } else {
            // When a list is given, OpenSSL's standard chain check against those authorities
            // applies.
            if (SSL_CTX_load_verify_locations(&ctx, opcoes_.acClientes.c_str(), nullptr) != 1) return false;
            SSL_CTX_set_verify(&ctx, modo, nullptr);
        }
        return true;
    });
    if (!servidor_->is_valid())
        throw std::runtime_error("Não foi possível carregar os certificados do servidor TLS.");

    auto& s = *servidor_;
    for (const auto& descricao : Servicos()) {
        // descricao is captured by value, so each handler keeps its own copy after the loop ends.
        const auto atender = [this, descricao](const httplib::Request& req, httplib::Response& res) {
            const Falha falha = opcoes_.falha;
            if (falha == Falha::Redirecionamento) {
                // Every hop points at the same path with the count raised: the first answer sends
                // the client to "?salto=1", the next to "?salto=2", and so on without end.
                const int salto = req.has_param("salto") ? std::stoi(req.get_param_value("salto")) + 1 : 1;
                res.status = 307;
                res.set_header("Location", req.path + "?salto=" + std::to_string(salto));
                Registrar(descricao.chave + " redirecionado (" + std::to_string(salto) + ")");
                return;
            }
            // This fault and the next two answer without reading the request or touching the
            // state.
            if (falha == Falha::Http500) {
                res.status = 500;
                res.set_content(Falta("Receiver", "Erro interno do servidor"), kTipoSoap);
                Registrar(descricao.chave + " HTTP 500");
                return;
            }
            if (falha == Falha::CorpoInvalido) {
                res.set_content("<html><body>Servi\xC3\xA7o indispon\xC3\xADvel", "text/html; charset=utf-8");
                Registrar(descricao.chave + " corpo inválido");
                return;
            }
            if (falha == Falha::ResultadoVazio) {
                res.set_content(Resultado(descricao, ""), kTipoSoap);
                Registrar(descricao.chave + " resultado vazio");
                return;
            }
            Pedido pedido;
            pedido.servico = descricao.servico;
            // A body that is not a SOAP 1.2 envelope carrying mdfeDadosMsg gets a Sender fault
            // with HTTP 500, and the state is left untouched.
            if (!LerEnvelope(req.body, pedido)) {
                res.status = 500;
                res.set_content(Falta("Sender", "Requisição SOAP 1.2 inválida"), kTipoSoap);
                Registrar(descricao.chave + " requisição SOAP inválida");
                return;
            }
            Atendimento a;
            {
                // Only the call to Atender is locked. The lock is released before logging and
                // before the Atraso sleep, so other requests can proceed meanwhile.
                std::lock_guard trava(mutexAutoridade_);
                a = autoridade_.Atender(pedido);
            }
            const std::string cliente = CnpjDoCliente(req);
            Registrar(descricao.chave + " " + std::to_string(a.cStat) + " " + a.xMotivo +
                      (cliente.empty() ? "" : " [certificado " + cliente + "]"));
            // The state was already written by Atender, so the client loses the answer to work
            // that was recorded. Only TLS requests, with req.ssl set, are dropped.
            if (falha == Falha::PerdeResposta && req.ssl != nullptr) {
                // The work is done and stored; the answer never leaves.
                ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
                Registrar(descricao.chave + " conexão derrubada antes da resposta");
                return;
            }
            // The sleep comes after Atender, so the state has already changed by the time the late
            // answer is sent.
            if (falha == Falha::Atraso)
                std::this_thread::sleep_for(std::chrono::seconds(opcoes_.atrasoSegundos));
            res.set_content(Resultado(descricao, a.documento), kTipoSoap);
        };
        s.Post(descricao.caminho, atender);
        if (descricao.servico == Servico::Recepcao) {
            // The homologation address spells the folder in lower case.
            s.Post("/ws/MDFerecepcao/MDFeRecepcao.asmx", atender);
        }
    }
    // Port 0 lets the system choose a free port, and bind_to_any_port returns it. A failed bind
    // leaves porta_ at 0 or below, which the check below rejects.
    if (opcoes_.porta == 0) {
        porta_ = s.bind_to_any_port("127.0.0.1");
    } else {
        porta_ = s.bind_to_port("127.0.0.1", opcoes_.porta) ? opcoes_.porta : -1;
    }
    if (porta_ <= 0)
        throw std::runtime_error("Não foi possível usar a porta " + std::to_string(opcoes_.porta) +
                                 " em 127.0.0.1.");
}

ServidorSefaz::~ServidorSefaz() = default;

// Blocks until Parar is called. It relies on the bind done in the constructor.
void ServidorSefaz::Executar() { servidor_->listen_after_bind(); }

void ServidorSefaz::Parar() { servidor_->stop(); }

void ServidorSefaz::Registrar(const std::string& linha) {
    std::lock_guard trava(mutexRegistro_);
    // std::endl flushes each line, so the log can be followed while the server runs.
    registro_ << linha << std::endl;
}

} // namespace varmet::sefaz
