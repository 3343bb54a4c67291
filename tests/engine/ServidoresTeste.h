#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace varmet::testing {

// An HTTPS server on 127.0.0.1 that requires a client certificate issued by the test CA.
// Routes: POST /ok (200, echoes the client's subject and the request headers), /falha (500 with
// a SOAP fault), /redir/N (302 to /redir/N-1 down to /redir/0, which answers 200 "fim"),
// /redir-http (302 to an http address), /lento (answers after 2 s), /gotejando (one byte every
// 200 ms for a minute), /enorme (64 MB, streamed), GET /pfx (200 with the
// company's PFX bytes), POST /soap (answered by the responder set with Responder; each request
// is recorded).
class ServidorHttpsTeste {
public:
    // certificado/chave: the server's; by default the certificate for 127.0.0.1.
    // exigirCliente false: no client certificate is asked for.
    explicit ServidorHttpsTeste(const std::string& certificado = {}, const std::string& chave = {},
                                bool exigirCliente = true);
    ~ServidorHttpsTeste();
    int porta() const { return porta_; }
    std::string url(const std::string& caminho) const;
    int pedidos() const { return pedidos_; }

    struct PedidoSoap {
        std::string corpo;
        std::string soapAction; // the SOAPAction header, with its quotes
        std::string contentType;
    };
    struct RespostaSoap {
        int status = 200;
        std::string corpo;
        // The status line and headers go out, then the connection drops before the body: the
        // request was received, its answer is lost.
        bool derrubar = false;
    };
    using ResponderSoap = std::function<RespostaSoap(const PedidoSoap&)>;
    // Answers POST /soap from now on (the default answers 200 with an empty body).
    void Responder(ResponderSoap responder);
    std::vector<PedidoSoap> pedidosSoap() const;

private:
    mutable std::mutex mutexSoap_;
    ResponderSoap responder_;
    std::vector<PedidoSoap> pedidosSoap_;
    std::unique_ptr<httplib::SSLServer> servidor_;
    std::thread thread_;
    int porta_ = 0;
    std::atomic<int> pedidos_{0};
};

// A minimal HTTP CONNECT proxy on 127.0.0.1 that demands Basic credentials usuario:senha and
// tunnels to 127.0.0.1 only.
class ProxyTeste {
public:
    ProxyTeste(std::string usuario, std::string senha);
    ~ProxyTeste();
    int porta() const { return porta_; }
    int tuneis() const { return tuneis_; }
    int recusados() const { return recusados_; }

private:
    void Atender(int cliente);
    std::string credencial_;
    int ouvinte_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<int> tuneis_{0};
    std::atomic<int> recusados_{0};
    std::thread thread_;
};

// A SOAP 1.2 response whose body holds the result element tag (in the namespace of its service)
// around the answer document.
std::string RespostaSoap(const std::string& resultado, const std::string& documento);

// The text between the first `inicio` and the next `fim` (empty when `inicio` is absent), for
// reading what a client sent.
std::string TextoEntre(const std::string& texto, const std::string& inicio, const std::string& fim);

} // namespace varmet::testing
