/*
 * Keeps the table of commands, which each command file fills as it is loaded, and makes main pick
 * the entry whose words match the longest prefix of the arguments. That command gets the remaining
 * arguments and the standard streams in a Contexto. "ajuda", --help or -h lists every usage line
 * sorted by words. No arguments, an unknown command or an escaping exception gives status 2. Every
 * status passes through the shutdown guard, which can replace it after a signal.
 */
#include "Comando.h"

#include "data/SinaisEncerramento.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace varmet::cli {

namespace {
// A function-local static is created on first call, so the table exists even when another file's
// registration runs first during static initialisation.
std::vector<Comando>& tabela() {
    static std::vector<Comando> comandos;
    return comandos;
}
} // namespace

bool RegistrarComando(Comando comando) {
    tabela().push_back(std::move(comando));
    // Returns true only so that each command file can register from the initialiser of a
    // namespace-scope constant.
    return true;
}

const std::vector<Comando>& Comandos() { return tabela(); }

} // namespace varmet::cli

namespace {

int ajuda(std::ostream& out) {
    out << "uso: varmet-cli COMANDO [ARGUMENTOS]\n\ncomandos:\n";
    // A copy, so sorting for display leaves the registered order alone. The word vectors compare
    // lexicographically.
    auto comandos = varmet::cli::Comandos();
    std::sort(comandos.begin(), comandos.end(),
              [](const auto& a, const auto& b) { return a.palavras < b.palavras; });
    for (const auto& c : comandos) {
        out << "  " << c.uso << '\n';
    }
    return 0;
}

int executar(const std::vector<std::string>& args) {
    if (args.empty()) {
        ajuda(std::cerr);
        return 2;
    }
    if (args[0] == "ajuda" || args[0] == "--help" || args[0] == "-h") {
        return ajuda(std::cout);
    }
    // The command whose words match the longest prefix of the arguments.
    const varmet::cli::Comando* escolhido = nullptr;
    // Example: "mdfe enviar 5" matches {"mdfe","enviar"}, which covers two words, in preference to
    // any one-word entry. Between entries of equal length the one registered first is kept,
    // because the length test is strict.
    for (const auto& c : varmet::cli::Comandos()) {
        if (c.palavras.size() <= args.size() &&
            std::equal(c.palavras.begin(), c.palavras.end(), args.begin()) &&
            (escolhido == nullptr || c.palavras.size() > escolhido->palavras.size())) {
            escolhido = &c;
        }
    }
    if (escolhido == nullptr) {
        std::cerr << "varmet-cli: comando desconhecido: " << args[0] << '\n';
        ajuda(std::cerr);
        return 2;
    }
    // The command receives only the arguments after its own words.
    varmet::cli::Contexto ctx{
        std::vector<std::string>(args.begin() + static_cast<long>(escolhido->palavras.size()),
                                 args.end()),
        std::cin, std::cout, std::cerr};
    try {
        return escolhido->executar(ctx);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}

} // namespace

int main(int argc, char** argv) {
    // A signal undoes what a command had not committed and ends with status 128 + signal.
    const varmet::data::EncerramentoLinhaDeComando encerramento("varmet-cli");
    return encerramento.statusFinal(executar(std::vector<std::string>(argv + 1, argv + argc)));
}
