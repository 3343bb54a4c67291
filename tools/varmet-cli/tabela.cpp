/*
 * Holds the process-wide table of commands, which each command file fills through RegistrarComando
 * while its statics are initialised, and runs a command line against that table. The program name
 * is dropped, EscolherComando matches the leading words, and the chosen command receives the
 * remaining arguments with the standard streams. An exception that escapes the command is printed
 * and becomes status 2.
 */
#include "Comando.h"
#include "Despacho.h"

#include "data/SinaisEncerramento.h"

#include <exception>
#include <iostream>

namespace varmet::cli {

namespace {
std::vector<Comando>& tabela() {
    // A function-local static, so registrations made from other files' static initialisers always
    // find it constructed.
    static std::vector<Comando> comandos;
    return comandos;
}

int executar(const std::vector<std::string>& args) {
    const auto escolha = EscolherComando(Comandos(), args, std::cout, std::cerr);
    if (escolha.comando == nullptr) {
        return escolha.status;
    }
    // The matched command words are removed, so the command sees only its own arguments.
    Contexto ctx{std::vector<std::string>(args.begin() + static_cast<long>(escolha.comando->palavras.size()),
                                          args.end()),
                 std::cin, std::cout, std::cerr};
    try {
        return escolha.comando->executar(ctx);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
} // namespace

bool RegistrarComando(Comando comando) {
    tabela().push_back(std::move(comando));
    return true;
}

const std::vector<Comando>& Comandos() { return tabela(); }

int ExecutarLinhaDeComando(int argc, char** argv) {
    // A signal undoes what a command had not committed and ends with status 128 + signal.
    const data::EncerramentoLinhaDeComando encerramento("varmet-cli");
    // The command's status passes through statusFinal before it is returned.
    return encerramento.statusFinal(executar(std::vector<std::string>(argv + 1, argv + argc)));
}

} // namespace varmet::cli
