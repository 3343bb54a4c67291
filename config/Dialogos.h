#pragma once

#include <optional>
#include <string>

namespace varmet::config {

// Icon of a message box.
enum class Icone { Informacao, Aviso, Erro, Pergunta };

// How the core talks to a person: questions, notices and the wait message. The desktop program
// implements it with Qt message boxes and the wait window; tests use DialogosRoteiro, which
// answers from a script and records every text shown. Lives in the lowest layer so that every
// core layer can reach it; objects that need it receive a reference when they are built.
class Dialogos {
public:
    virtual ~Dialogos() = default;

    // Yes/No question with the question icon; returns true for Yes. padraoSim chooses the
    // default button (Yes when true, No when false).
    virtual bool perguntar(const std::string& texto, const std::string& titulo,
                           bool padraoSim = true) = 0;

    // Message box with an OK button.
    virtual void mensagem(const std::string& texto, const std::string& titulo, Icone icone) = 0;

    // Shows or updates the wait message, then blocks for segundos seconds (0: no delay).
    virtual void mostrarEspera(const std::string& texto, int segundos) = 0;

    // Asks for a secret (a token's PIN) in a masked field; nullopt when the person cancels. The
    // answer is never shown or recorded. By default nothing can be asked: nullopt.
    virtual std::optional<std::string> pedirSenha(const std::string& texto, const std::string& titulo);

    // Removes the wait message when one is shown; does nothing otherwise.
    virtual void fecharEspera() = 0;

    // Shows or updates the wait message, then waits milissegundos while the screen keeps
    // painting (the step it shows stays visible). By default the calling thread sleeps.
    virtual void aguardar(const std::string& texto, int milissegundos);
    // Called again and again while the core waits on something outside (an answer of the
    // authority): the screen repaints and stays alive meanwhile. Does nothing by default.
    virtual void atualizarTela() {}
};

} // namespace varmet::config
