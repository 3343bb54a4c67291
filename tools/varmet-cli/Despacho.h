#pragma once

// The first step of "varmet-cli ARGUMENTOS", shared by the launcher (over the catalogue built
// into it) and the command module (over its table): "ajuda", a missing or unknown command, and
// the choice of the command to run. Light on purpose: the launcher includes nothing else.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace varmet::cli {

// C has `palavras` (the command words) and `uso` (its line in "ajuda").
template <class C>
void EscreverAjuda(std::ostream& out, std::vector<C> comandos) {
    out << "uso: varmet-cli COMANDO [ARGUMENTOS]\n\ncomandos:\n";
    std::sort(comandos.begin(), comandos.end(),
              [](const auto& a, const auto& b) { return a.palavras < b.palavras; });
    for (const auto& c : comandos) {
        out << "  " << c.uso << '\n';
    }
}

template <class C>
struct Escolha {
    const C* comando = nullptr; // the command to run, or nullptr when `status` is final
    int status = 0;
};

// "ajuda" (status 0), no arguments or an unknown command (usage on `err`, status 2), or the
// command whose words match the longest prefix of the arguments.
template <class C>
Escolha<C> EscolherComando(const std::vector<C>& comandos, const std::vector<std::string>& args,
                           std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        EscreverAjuda(err, comandos);
        return {nullptr, 2};
    }
    if (args[0] == "ajuda" || args[0] == "--help" || args[0] == "-h") {
        EscreverAjuda(out, comandos);
        return {nullptr, 0};
    }
    const C* escolhido = nullptr;
    for (const auto& c : comandos) {
        if (c.palavras.size() <= args.size() &&
            std::equal(c.palavras.begin(), c.palavras.end(), args.begin()) &&
            (escolhido == nullptr || c.palavras.size() > escolhido->palavras.size())) {
            escolhido = &c;
        }
    }
    if (escolhido == nullptr) {
        err << "varmet-cli: comando desconhecido: " << args[0] << '\n';
        EscreverAjuda(err, comandos);
        return {nullptr, 2};
    }
    return {escolhido, 0};
}

} // namespace varmet::cli
