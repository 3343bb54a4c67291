#include "ServidoresTeste.h"

#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace varmet::testing {

ServidorHttpsTeste::ServidorHttpsTeste(const std::string& certificado, const std::string& chave,
                                       bool exigirCliente) {
    const auto& c = Certificados();
    // Empty arguments select the test certificate and key for 127.0.0.1.
    const std::string cert = certificado.empty() ? c.servidorPem.string() : certificado;
    const std::string key = chave.empty() ? c.servidorChave.string() : chave;
    // The CA file is passed only when client certificates are required; a null CA path lets
    // clients connect without one.
    servidor_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str(),
                                                     exigirCliente ? c.ca.c_str() : nullptr);
    auto& s = *servidor_;
    s.Post("/ok", [this](const httplib::Request& req, httplib::Response& res) {
        ++pedidos_;
        std::string sujeito;
        // SSL_get1_peer_certificate raises the certificate's reference count, hence the X509_free;
        // without a client certificate the subject stays empty.
        if (X509* peer = SSL_get1_peer_certificate(req.ssl)) {
            char nome[256];
            X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, nome, sizeof nome);
            sujeito = nome;
            X509_free(peer);
        }
        // The echo puts the client's common name, each header as an h element and the body into
        // one XML text, so tests can find what arrived with TextoEntre.
        std::string corpo = "<resposta><cliente>" + sujeito + "</cliente>";
        for (const auto& [k, v] : req.headers) {
            corpo += "<h n=\"" + k + "\">" + v + "</h>";
        }
        corpo += "<corpo>" + req.body + "</corpo></resposta>";
        res.set_content(corpo, "application/soap+xml; charset=utf-8");
    });
    s.Post("/falha", [this](const httplib::Request&, httplib::Response& res) {
        ++pedidos_;
        res.status = 500;
        res.set_content("<soap:Envelope><soap:Body><soap:Fault><soap:Reason>Falha de teste"
                        "</soap:Reason></soap:Fault></soap:Body></soap:Envelope>",
                        "application/soap+xml");
    });
    auto redirecionar = [this](const httplib::Request& req, httplib::Response& res) {
        ++pedidos_;
        // matches[1] is the number captured by the route's pattern. Starting at /redir/3: 3 is
        // odd, so Location is "2", resolved against the folder to /redir/2. 2 is even, so Location
        // is "/redir/1", then "0". /redir/0 answers "fim POST" or "fim GET", which shows whether
        // the method survived the redirects.
        const int n = std::stoi(req.matches[1]);
        if (n == 0) {
            res.set_content("fim " + req.method, "text/plain");
            return;
        }
        res.status = 302;
        // Alternate the forms of Location: relative to the folder, and from the root.
        res.set_header("Location", n % 2 == 0 ? "/redir/" + std::to_string(n - 1)
                                              : std::to_string(n - 1));
    };
    s.Post(R"(/redir/(\d+))", redirecionar);
    s.Get(R"(/redir/(\d+))", redirecionar);
    s.Post("/redir-http", [this](const httplib::Request&, httplib::Response& res) {
        ++pedidos_;
        res.status = 302;
        // Points to plain http on port 1, a move from https down to http.
        res.set_header("Location", "http://127.0.0.1:1/ok");
    });
    s.Post("/lento", [this](const httplib::Request&, httplib::Response& res) {
        ++pedidos_;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        res.set_content("tarde", "text/plain");
    });
    // A server that trickles: one byte every 200 ms for up to a minute, until the client goes.
    s.Post("/gotejando", [this](const httplib::Request&, httplib::Response& res) {
        ++pedidos_;
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // Each call writes one byte and sleeps 200 ms, so the 300 calls take about 60 s; a
            // failed write means the client has gone and ends the stream.
            if (offset >= 300) {
                sink.done();
                return true;
            }
            if (!sink.write("x", 1)) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        });
    });
    // An answer of 64 MB, streamed, until the client goes.
    s.Post("/enorme", [this](const httplib::Request&, httplib::Response& res) {
        ++pedidos_;
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // 1024 blocks of 64 KiB make 64 MiB; sink.write returning false ends the stream early
            // when the client stops reading.
            static const std::string bloco(65536, 'x');
            if (offset >= 64u * 1024u * 1024u) {
                sink.done();
                return true;
            }
            return sink.write(bloco.data(), bloco.size());
        });
    });
    s.Get("/pfx", [this](const httplib::Request&, httplib::Response& res) {
        ++pedidos_;
        res.set_content(ReadFile(Certificados().empresaPfx), "application/x-pkcs12");
    });
    s.Post("/soap", [this](const httplib::Request& req, httplib::Response& res) {
        ++pedidos_;
        PedidoSoap pedido{req.body, req.get_header_value("SOAPAction"), req.get_header_value("Content-Type")};
        ResponderSoap responder;
        {
            // The responder is copied under the lock and called outside it. A slow responder
            // therefore does not block Responder or pedidosSoap, and replacing it mid-request does
            // not change the call in progress.
            std::lock_guard trava(mutexSoap_);
            pedidosSoap_.push_back(pedido);
            responder = responder_;
        }
        // With no responder set, the default RespostaSoap answers 200 with an empty body.
        const RespostaSoap resposta = responder ? responder(pedido) : RespostaSoap{};
        res.status = resposta.status;
        if (resposta.derrubar) {
            // The declared length is one byte more than the body, so it is never zero, and the
            // provider fails at once. The status and headers go out, and the connection drops
            // before any body.
            res.set_content_provider(resposta.corpo.size() + 1, "application/soap+xml; charset=utf-8",
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(resposta.corpo, "application/soap+xml; charset=utf-8");
    });
    // bind_to_any_port returns the chosen port, or a non-positive value on failure.
    porta_ = s.bind_to_any_port("127.0.0.1");
    if (porta_ <= 0) {
        throw std::runtime_error("test HTTPS server: bind failed");
    }
    // Listening runs on its own thread. The loop waits up to 500 × 10 ms = 5 s for it to start,
    // and carries on after that either way.
    thread_ = std::thread([this] { servidor_->listen_after_bind(); });
    for (int i = 0; i < 500 && !servidor_->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServidorHttpsTeste::~ServidorHttpsTeste() {
    // stop makes listen_after_bind return, so the thread can be joined.
    servidor_->stop();
    thread_.join();
}

void ServidorHttpsTeste::Responder(ResponderSoap responder) {
    std::lock_guard trava(mutexSoap_);
    responder_ = std::move(responder);
}

std::vector<ServidorHttpsTeste::PedidoSoap> ServidorHttpsTeste::pedidosSoap() const {
    std::lock_guard trava(mutexSoap_);
    return pedidosSoap_;
}

std::string ServidorHttpsTeste::url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

namespace {

std::string Base64(const std::string& s) {
    // Four characters per started group of three bytes, plus one for the terminator that
    // EVP_EncodeBlock writes. "u:s" (3 bytes) takes 5, then is cut to the 4 the call reports.
    std::string out(4 * ((s.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

void EnviarTudo(int fd, const std::string& s) {
    std::size_t feito = 0;
    while (feito < s.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; on any error the rest of the text
        // is dropped without notice.
        const ssize_t n = ::send(fd, s.data() + feito, s.size() - feito, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        feito += static_cast<std::size_t>(n);
    }
}

} // namespace

ProxyTeste::ProxyTeste(std::string usuario, std::string senha)
    : credencial_("Basic " + Base64(usuario + ":" + senha)) {
    ouvinte_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    // Port 0 in end lets the system pick a free port, which getsockname reads back.
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tam = sizeof end;
    if (::bind(ouvinte_, reinterpret_cast<sockaddr*>(&end), tam) != 0 || ::listen(ouvinte_, 8) != 0 ||
        ::getsockname(ouvinte_, reinterpret_cast<sockaddr*>(&end), &tam) != 0) {
        throw std::runtime_error("test proxy: bind failed");
    }
    porta_ = ntohs(end.sin_port);
    thread_ = std::thread([this] {
        // poll waits at most 100 ms, so parar_ is checked regularly; clients are served one at a
        // time on this thread.
        while (!parar_) {
            pollfd p{ouvinte_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            const int cliente = ::accept(ouvinte_, nullptr, nullptr);
            if (cliente >= 0) {
                Atender(cliente);
                ::close(cliente);
            }
        }
    });
}

ProxyTeste::~ProxyTeste() {
    parar_ = true;
    thread_.join();
    ::close(ouvinte_);
}

void ProxyTeste::Atender(int cliente) {
    std::string pedido;
    char buf[16384];
    // Reads until the blank line that ends the headers, giving up if no data arrives within 5 s or
    // the client closes.
    while (pedido.find("\r\n\r\n") == std::string::npos) {
        pollfd p{cliente, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            return;
        }
        const ssize_t n = ::recv(cliente, buf, sizeof buf, 0);
        if (n <= 0) {
            return;
        }
        pedido.append(buf, static_cast<std::size_t>(n));
    }
    const bool connect = pedido.starts_with("CONNECT 127.0.0.1:");
    // The credential must appear as an exact header line, with the same spelling, spacing and
    // Base64 text.
    const bool autorizado = pedido.find("Proxy-Authorization: " + credencial_ + "\r\n") != std::string::npos;
    if (!connect || !autorizado) {
        ++recusados_;
        EnviarTudo(cliente, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                            "Proxy-Authenticate: Basic realm=\"teste\"\r\n"
                            "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    const int porta = std::stoi(pedido.substr(18, pedido.find(' ', 18) - 18));
    const int destino = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    end.sin_port = htons(static_cast<uint16_t>(porta));
    if (::connect(destino, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0) {
        ::close(destino);
        EnviarTudo(cliente, "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\n\r\n");
        return;
    }
    ++tuneis_;
    EnviarTudo(cliente, "HTTP/1.1 200 Connection established\r\n\r\n");
    // Copies bytes both ways until either side closes or errors. It wakes every 100 ms to check
    // parar_, so the destructor can end a tunnel that is still open.
    for (bool aberto = true; aberto && !parar_;) {
        pollfd p[2] = {{cliente, POLLIN, 0}, {destino, POLLIN, 0}};
        if (::poll(p, 2, 100) < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (p[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    aberto = false;
                    break;
                }
                EnviarTudo(i == 0 ? destino : cliente, std::string(buf, static_cast<std::size_t>(n)));
            }
        }
    }
    ::close(destino);
}

std::string RespostaSoap(const std::string& resultado, const std::string& documento) {
    // resultado is used as both the opening and the closing tag name, so it must be a bare element
    // name.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body><" +
           resultado + " xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/\">" + documento + "</" + resultado +
           "></soap:Body></soap:Envelope>";
}

std::string TextoEntre(const std::string& texto, const std::string& inicio, const std::string& fim) {
    const auto i = texto.find(inicio);
    if (i == std::string::npos)
        return {};
    // When fim is absent, the count wraps around and substr returns everything after inicio.
    const auto j = texto.find(fim, i + inicio.size());
    return texto.substr(i + inicio.size(), j - i - inicio.size());
}

} // namespace varmet::testing
