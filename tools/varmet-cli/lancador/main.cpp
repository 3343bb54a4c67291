// varmet-cli: answers "ajuda" and usage errors from the catalogue of commands built into it, and
// loads the command module (beside this executable) only to run a command. It links nothing but
// the C++ runtime, so that it starts at once; the module brings the database client, XML,
// signatures and HTTPS.

#include "BibliotecaDinamica.h"

#include "tools/varmet-cli/Despacho.h"
#include "tools/varmet-cli/ModuloComandos.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

struct EntradaCatalogo {
    std::vector<std::string> palavras;
    std::string uso;
};

// The module's commands, written at build time from the module itself.
const std::vector<EntradaCatalogo>& catalogo() {
    static const std::vector<EntradaCatalogo> comandos = {
#include "CatalogoComandos.inc"
    };
    return comandos;
}

int executarNoModulo(int argc, char** argv) {
    namespace cli = varmet::cli;
    const auto caminho = cli::PastaDoExecutavel() / VARMET_CLI_MODULO;
    try {
        const cli::BibliotecaDinamica modulo(caminho);
        const auto executar = modulo.funcao<cli::EntradaExecutar>(cli::kEntradaExecutar);
        if (executar == nullptr) {
            throw cli::ErroBiblioteca("\"" + caminho.string() + "\" não é o módulo de comandos desta versão (falta " +
                                      cli::kEntradaExecutar + ").");
        }
        return executar(argc, argv);
    } catch (const cli::ErroBiblioteca& e) {
        std::cerr << "varmet-cli: não foi possível carregar os comandos: " << e.what()
                  << "\nO arquivo " VARMET_CLI_MODULO " deve estar na pasta do varmet-cli, da mesma instalação.\n";
        return 2;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto escolha = varmet::cli::EscolherComando(catalogo(), args, std::cout, std::cerr);
    if (escolha.comando == nullptr) {
        return escolha.status;
    }
    return executarNoModulo(argc, argv);
}
