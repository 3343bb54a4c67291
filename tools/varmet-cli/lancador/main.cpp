// varmet-cli: answers "ajuda" and usage errors from the catalogue of commands built into it, and
// loads the command module (beside this executable) only to run a command. It links nothing but
// the C++ runtime, so that it starts at once; the module brings the database client, XML,
// signatures and HTTPS.

#include "config/BibliotecaDinamica.h"

#include "tools/varmet-cli/Despacho.h"
#include "tools/varmet-cli/ModuloComandos.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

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

#if defined(__linux__)
// The commands build trees and texts of several megabytes from the documents they read, and
// each new 4 KB page costs the process a page fault (on a 1.7 MB manifest, some 9,000 of them,
// a fifth of `xml validar`). glibc backs its heap with transparent huge pages when the
// glibc.malloc.hugetlb tunable is set, but reads tunables only when a process starts: so before
// loading the module the launcher starts itself again, once, with it added. A GLIBC_TUNABLES
// that already names it (hugetlb=0 to turn it off) is left as it is; if the new start fails,
// the command runs in this process as before.
void reiniciarComPaginasGrandes(char** argv) {
    constexpr std::string_view kNome = "glibc.malloc.hugetlb";
    const char* atual = std::getenv("GLIBC_TUNABLES");
    const std::string anterior = atual != nullptr ? atual : "";
    if (anterior.find(kNome) != std::string::npos) {
        return;
    }
    const std::string valor = (anterior.empty() ? "" : anterior + ":") + std::string(kNome) + "=1";
    if (setenv("GLIBC_TUNABLES", valor.c_str(), 1) != 0) {
        return;
    }
    std::cout.flush();
    std::cerr.flush();
    execv("/proc/self/exe", argv);
    if (atual != nullptr) {
        setenv("GLIBC_TUNABLES", anterior.c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}
#endif

int executarNoModulo(int argc, char** argv) {
#if defined(__linux__)
    reiniciarComPaginasGrandes(argv);
#endif
    namespace cli = varmet::cli;
    namespace config = varmet::config;
    const auto caminho = config::PastaDoExecutavel() / VARMET_CLI_MODULO;
    try {
        const config::BibliotecaDinamica modulo(caminho);
        const auto executar = modulo.funcao<cli::EntradaExecutar>(cli::kEntradaExecutar);
        if (executar == nullptr) {
            throw config::ErroBiblioteca("\"" + caminho.string() + "\" não é o módulo de comandos desta versão (falta " +
                                         cli::kEntradaExecutar + ").");
        }
        return executar(argc, argv);
    } catch (const config::ErroBiblioteca& e) {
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
