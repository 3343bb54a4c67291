// varmet-sefaz: an offline MDF-e authority on 127.0.0.1 for training and tests.
//
//   varmet-sefaz --porta P --estado ARQ [--falha NOME] [--ambiente 1|2] [--schemas PASTA]
//                [--ac-clientes ARQ] [--atraso SEGUNDOS]
//
// Prints the service-directory text that points an installation at it, then serves until
// interrupted (SIGINT, SIGTERM). Requests are logged, one line each, on standard error.

#include "config/ProgramFolder.h"
#include "sefaz/Autoridade.h"
#include "sefaz/CertificadosSefaz.h"
#include "sefaz/Diretorio.h"
#include "sefaz/Estado.h"
#include "sefaz/Falhas.h"
#include "sefaz/ServidorSefaz.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace {

using namespace varmet::sefaz;

// Prints the usage and every fault name on standard error, then returns 2, the status main returns
// for any bad argument.
int Uso() {
    std::cerr << "uso: varmet-sefaz --porta P --estado ARQ [--falha NOME] [--ambiente 1|2] [--schemas PASTA]\n"
                 "                    [--ac-clientes ARQ] [--atraso SEGUNDOS]\n"
                 "     --porta 0 escolhe uma porta livre; falhas:";
    for (const auto& nome : NomesDasFalhas()) std::cerr << ' ' << nome;
    std::cerr << '\n';
    return 2;
}

// Accepts only a whole, non-negative decimal number: "12x" fails because stoi stops before the
// end, "-1" fails the sign test, and a value outside int makes stoi throw, which also yields
// nullopt.
std::optional<int> Numero(const std::string& s) {
    try {
        std::size_t fim = 0;
        const int v = std::stoi(s, &fim);
        if (fim == s.size() && v >= 0) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<int> porta;
    std::string estadoArquivo;
    OpcoesAutoridade autoridadeOpcoes;
    OpcoesServidor servidorOpcoes;
    autoridadeOpcoes.schemas = varmet::config::ExecutableFolder() / "Schemas";
    // Options always come in pairs, so each pass consumes two arguments; an option given last with
    // no value, or a word without "--", ends with the usage text.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!args[i].starts_with("--") || i + 1 >= args.size()) return Uso();
        const std::string& valor = args[++i];
        // i already points at the value, so the option name sits one place before it.
        const std::string& opcao = args[i - 1];
        if (opcao == "--porta") {
            porta = Numero(valor);
            // Valid ports run from 0 to 65535; 0 asks the server to pick a free one.
            if (!porta || *porta > 65535) return Uso();
        } else if (opcao == "--estado") {
            estadoArquivo = valor;
        } else if (opcao == "--falha") {
            const auto falha = FalhaDoNome(valor);
            if (!falha) {
                std::cerr << "varmet-sefaz: falha desconhecida: " << valor << '\n';
                return Uso();
            }
            // Both the authority and the server get the same fault, so each can act on its own
            // part of the exchange.
            autoridadeOpcoes.falha = servidorOpcoes.falha = *falha;
        } else if (opcao == "--ambiente") {
            if (valor != "1" && valor != "2") return Uso();
            autoridadeOpcoes.tpAmb = valor == "1" ? 1 : 2;
        } else if (opcao == "--schemas") {
            autoridadeOpcoes.schemas = valor;
        } else if (opcao == "--ac-clientes") {
            autoridadeOpcoes.acClientes = servidorOpcoes.acClientes = valor;
        } else if (opcao == "--atraso") {
            const auto s = Numero(valor);
            if (!s) return Uso();
            servidorOpcoes.atrasoSegundos = *s;
        } else {
            return Uso();
        }
    }
    // --porta and --estado are the only required options.
    if (!porta || estadoArquivo.empty()) return Uso();
    servidorOpcoes.porta = *porta;

    // Signals are taken by this thread alone, with sigwait, once the server runs.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    // The mask is set before the listening thread exists, so that thread inherits it and SIGINT or
    // SIGTERM stay pending for sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    try {
        // Fails early, naming the folder, when --schemas (or the default folder beside the
        // executable) has no MDF-e schema.
        if (!std::filesystem::is_regular_file(autoridadeOpcoes.schemas / "mdfe_v3.00.xsd"))
            throw std::runtime_error("Schemas do MDF-e não encontrados em " + autoridadeOpcoes.schemas.string());
        Estado estado(estadoArquivo);
        servidorOpcoes.tls = PrepararCertificados(estadoArquivo);
        Autoridade autoridade(estado, autoridadeOpcoes);
        // The constructor binds the port, so Porta() below already reports the real one even when
        // 0 was asked for.
        ServidorSefaz servidor(autoridade, servidorOpcoes, std::cerr);

        std::thread escuta([&servidor] {
            servidor.Executar();
            ::kill(::getpid(), SIGTERM); // ends the wait below if listening stops by itself
        });
        // The directory text goes alone to standard output and is flushed at once, so a reader of
        // the pipe gets it while the log stays on standard error.
        std::cout << TextoDiretorio(servidor.Porta(), servidorOpcoes.tls.ac) << std::flush;
        std::cerr << "varmet-sefaz em https://127.0.0.1:" << servidor.Porta() << " (ambiente "
                  << autoridadeOpcoes.tpAmb << (autoridadeOpcoes.falha == Falha::Nenhuma
                                                    ? std::string()
                                                    : ", falha " + NomeDaFalha(autoridadeOpcoes.falha))
                  << ")" << std::endl;
        int sinal = 0;
        sigwait(&sinais, &sinal);
        // Parar makes Executar return so the join can finish; it runs even when listening had
        // already stopped on its own.
        servidor.Parar();
        escuta.join();
    } catch (const std::exception& e) {
        // Any failure in setting up (schemas, state, certificates, binding) ends with status 2,
        // like a bad argument.
        std::cerr << "varmet-sefaz: " << e.what() << '\n';
        return 2;
    }
    return 0;
}
