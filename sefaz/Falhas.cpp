/*
 * One table maps each fault except Nenhuma to its command-line name, and the three functions scan
 * that table in one direction or the other.
 */
#include "sefaz/Falhas.h"

#include <array>
#include <utility>

namespace varmet::sefaz {

namespace {

// The count 9 must equal the number of entries. Their order is the order NomesDasFalhas returns.
constexpr std::array<std::pair<Falha, const char*>, 9> kNomes{{
    {Falha::Atraso, "atraso"},
    {Falha::Http500, "http500"},
    {Falha::CorpoInvalido, "corpo-invalido"},
    {Falha::ResultadoVazio, "resultado-vazio"},
    {Falha::Redirecionamento, "redirecionamento"},
    {Falha::Processando, "processando"},
    {Falha::Paralisado, "paralisado"},
    {Falha::AutorizadoForaPrazo, "autorizado-fora-prazo"},
    {Falha::PerdeResposta, "perde-resposta"},
}};

} // namespace

// The match is exact and case-sensitive. An unknown name gives nullopt, and so does "nenhuma",
// since Nenhuma is not in the table.
std::optional<Falha> FalhaDoNome(const std::string& nome) {
    for (const auto& [falha, texto] : kNomes) {
        if (nome == texto) return falha;
    }
    return std::nullopt;
}

std::string NomeDaFalha(Falha falha) {
    for (const auto& [f, texto] : kNomes) {
        if (f == falha) return texto;
    }
    // Reached only for Falha::Nenhuma, the one value missing from the table.
    return {};
}

std::vector<std::string> NomesDasFalhas() {
    std::vector<std::string> nomes;
    for (const auto& par : kNomes) nomes.emplace_back(par.second);
    return nomes;
}

} // namespace varmet::sefaz
