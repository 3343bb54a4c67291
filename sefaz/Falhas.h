#pragma once

// The faults the offline authority can be told to show (--falha NOME). The names are fixed:
// scripts rely on them.

#include <optional>
#include <string>
#include <vector>

namespace varmet::sefaz {

enum class Falha {
    Nenhuma,
    Atraso,              // "atraso": answers after the client's time-out
    Http500,             // "http500": HTTP 500 with a SOAP fault
    CorpoInvalido,       // "corpo-invalido": 200 with a body that is not XML
    ResultadoVazio,      // "resultado-vazio": a SOAP envelope with an empty result element
    Redirecionamento,    // "redirecionamento": an endless chain of redirections
    Processando,         // "processando": the receipt query answers 105 forever
    Paralisado,          // "paralisado": every service answers 108
    AutorizadoForaPrazo, // "autorizado-fora-prazo": authorises with 150
    PerdeResposta,       // "perde-resposta": does the work, then drops the connection
};

std::optional<Falha> FalhaDoNome(const std::string& nome);
std::string NomeDaFalha(Falha falha);
// Every name, in declaration order (without "Nenhuma").
std::vector<std::string> NomesDasFalhas();

} // namespace varmet::sefaz
