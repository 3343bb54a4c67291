// Build step: writes the catalogue of the command module's commands (MODULO SAIDA) as C++
// initialisers for the launcher, {{"palavra", ...}, "uso"}, one command per line.

#include "config/BibliotecaDinamica.h"

#include "tools/varmet-cli/ModuloComandos.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Builds a C++ string literal from the text: a quote or backslash gets a backslash before it, a
// control byte (below 0x20, or 0x7f) becomes a three-digit octal escape, and every other byte is
// copied as is, so UTF-8 passes through unchanged.
std::string literal(const std::string& texto) {
    std::string r = "\"";
    for (const char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (u < 0x20 || u == 0x7f) {
            static const char* digitos = "01234567";
            r += '\\';
            // The octal digits go from high to low, always three of them, so a digit that follows
            // in the text cannot be read as part of the escape. Example: ESC (27) gives 0, 3, 3,
            // that is \033.
            r += digitos[(u >> 6) & 7];
            r += digitos[(u >> 3) & 7];
            r += digitos[u & 7];
        } else {
            r += c;
        }
    }
    return r + '"';
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: gerar_catalogo MODULO SAIDA\n";
        return 2;
    }
    try {
        // The path is made absolute against the current folder, so a relative MODULO argument is
        // found from where the build step runs.
        const varmet::config::BibliotecaDinamica modulo(std::filesystem::absolute(argv[1]));
        const auto catalogo = modulo.funcao<varmet::cli::EntradaCatalogo>(varmet::cli::kEntradaCatalogo);
        if (catalogo == nullptr) {
            std::cerr << argv[1] << ": sem " << varmet::cli::kEntradaCatalogo << '\n';
            return 2;
        }
        std::istringstream linhas(catalogo());
        std::ostringstream saida;
        std::string linha;
        while (std::getline(linhas, linha)) {
            const auto tab = linha.find('\t');
            // Each catalogue line needs a tab with at least one word before it. The output file is
            // opened only after every line has been read, so a bad line returns 2 and writes
            // nothing.
            if (tab == std::string::npos || tab == 0) {
                std::cerr << "linha sem palavras no catálogo: " << linha << '\n';
                return 2;
            }
            std::istringstream palavras(linha.substr(0, tab));
            saida << "{{";
            std::string palavra;
            // Words are split on whitespace. Example: "mdfe cancelar\tmdfe cancelar NUMERO ..."
            // gives {{"mdfe", "cancelar"}, "mdfe cancelar NUMERO ..."},.
            for (bool primeira = true; palavras >> palavra; primeira = false) {
                saida << (primeira ? "" : ", ") << literal(palavra);
            }
            saida << "}, " << literal(linha.substr(tab + 1)) << "},\n";
        }
        std::ofstream arquivo(argv[2], std::ios::binary);
        arquivo << saida.str();
        // The stream is closed before its state is checked, so a failure while flushing the
        // written text also reports an error.
        arquivo.close();
        if (!arquivo) {
            std::cerr << argv[2] << ": não foi possível gravar\n";
            return 2;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
