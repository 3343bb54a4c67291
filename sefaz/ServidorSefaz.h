#pragma once

// The offline authority on the network: HTTPS on 127.0.0.1 only, a client certificate
// required, the MDF-e SOAP 1.2 services at the paths of the real addresses, and the fault
// switches that act on the exchange itself (delays, HTTP errors, broken bodies, redirections,
// a dropped connection).
//
//   ServidorSefaz servidor(autoridade, opcoes, std::cerr);
//   int porta = servidor.Porta();  // bound already (a free one when opcoes.porta is 0)
//   servidor.Executar();           // until Parar() from another thread

#include "sefaz/Autoridade.h"
#include "sefaz/CertificadosSefaz.h"
#include "sefaz/Falhas.h"

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class SSLServer;
}

namespace varmet::sefaz {

struct OpcoesServidor {
    int porta = 0; // 0: a free port
    ArquivosTls tls;
    std::string acClientes; // PEM file of the authorities client certificates must chain to ("": any)
    Falha falha = Falha::Nenhuma;
    int atrasoSegundos = 25; // "atraso": longer than the program's 18 s without data
};

class ServidorSefaz {
public:
    // Binds the port; raises std::runtime_error (Portuguese) when it cannot.
    ServidorSefaz(Autoridade& autoridade, OpcoesServidor opcoes, std::ostream& registro);
    ~ServidorSefaz();
    ServidorSefaz(const ServidorSefaz&) = delete;
    ServidorSefaz& operator=(const ServidorSefaz&) = delete;

    int Porta() const { return porta_; }
    void Executar();
    void Parar();

private:
    void Registrar(const std::string& linha);

    Autoridade& autoridade_;
    OpcoesServidor opcoes_;
    std::ostream& registro_;
    std::mutex mutexAutoridade_;
    std::mutex mutexRegistro_;
    std::unique_ptr<httplib::SSLServer> servidor_;
    int porta_ = 0;
};

} // namespace varmet::sefaz
