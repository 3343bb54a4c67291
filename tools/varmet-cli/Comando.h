#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace varmet::cli {

// Arguments after the command words, standard streams and the exit status convention
// (0 success, 1 a negative answer such as "invalid", 2 a usage or run-time error).
struct Contexto {
    std::vector<std::string> args;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

using Execucao = std::function<int(Contexto&)>;

struct Comando {
    std::vector<std::string> palavras; // e.g. {"chave", "validar"}
    std::string uso;                   // one line shown by "varmet-cli ajuda"
    Execucao executar;
};

// Adds a command to the tool's table. Each command file registers itself with a namespace-scope
// `const bool` initialised by this call, so commands are added without touching main.cpp.
bool RegistrarComando(Comando comando);
const std::vector<Comando>& Comandos();

// "varmet-cli ARGUMENTOS" over the table: what the command module and varmet-damdfe run.
int ExecutarLinhaDeComando(int argc, char** argv);

} // namespace varmet::cli
