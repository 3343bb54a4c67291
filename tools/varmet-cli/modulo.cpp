// The command module's entry points (see ModuloComandos.h).

#include "Comando.h"
#include "ModuloComandos.h"

#include <string>
#include <type_traits>

#if defined(_WIN32)
#define VARMET_EXPORTA __declspec(dllexport)
#else
#define VARMET_EXPORTA __attribute__((visibility("default")))
#endif

// An exported C-linkage entry point: it runs one command line and returns its exit status.
extern "C" VARMET_EXPORTA int varmet_cli_executar_v1(int argc, char** argv) {
    return varmet::cli::ExecutarLinhaDeComando(argc, argv);
}

extern "C" VARMET_EXPORTA const char* varmet_cli_catalogo_v1() {
    // Built once, on the first call. The static string keeps the returned pointer valid
    // afterwards. Each line holds the command words joined by spaces, a tab, then the usage text.
    static const std::string catalogo = [] {
        std::string texto;
        for (const auto& c : varmet::cli::Comandos()) {
            for (std::size_t i = 0; i < c.palavras.size(); ++i) {
                texto += (i == 0 ? "" : " ") + c.palavras[i];
            }
            texto += '\t' + c.uso + '\n';
        }
        return texto;
    }();
    return catalogo.c_str();
}

// These fail to compile if the exported signatures drift from the declared entry types.
static_assert(std::is_same_v<decltype(&varmet_cli_executar_v1), varmet::cli::EntradaExecutar>);
static_assert(std::is_same_v<decltype(&varmet_cli_catalogo_v1), varmet::cli::EntradaCatalogo>);
