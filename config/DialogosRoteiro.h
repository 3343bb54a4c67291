#pragma once

#include "config/Dialogos.h"

#include <atomic>
#include <deque>
#include <string>
#include <vector>

namespace varmet::config {

// Dialogos for tests and unattended runs: questions are answered from a script (in order; when
// the script is empty, the default button answers) and everything shown is recorded.
class DialogosRoteiro final : public Dialogos {
public:
    enum class Tipo { Pergunta, Mensagem, Espera, FecharEspera, Senha };

    struct Registro {
        Tipo tipo;
        std::string texto;
        std::string titulo;
        Icone icone = Icone::Informacao;
        bool padraoSim = true;  // questions: default button
        bool resposta = false;  // questions: the answer given
        int segundos = 0;       // wait message: requested delay (not slept)
        int milissegundos = 0;  // aguardar: the wait (slept)
    };

    // Queues the answer of the next question.
    void responder(bool sim) { respostas_.push_back(sim); }
    // Queues the answer of the next request for a secret (nullopt: cancelled); with none queued
    // the request is cancelled. The request is recorded, the answer is not.
    void responderSenha(std::optional<std::string> senha) { senhas_.push_back(std::move(senha)); }

    bool perguntar(const std::string& texto, const std::string& titulo, bool padraoSim) override;
    void mensagem(const std::string& texto, const std::string& titulo, Icone icone) override;
    std::optional<std::string> pedirSenha(const std::string& texto, const std::string& titulo) override;
    void mostrarEspera(const std::string& texto, int segundos) override;
    void fecharEspera() override;
    // Records the wait message with the wait, then sleeps it: unattended runs poll the
    // authority at its pace too.
    void aguardar(const std::string& texto, int milissegundos) override;
    // Counted (not recorded): tests see that a wait kept the screen alive.
    void atualizarTela() override { ++atualizacoesDeTela_; }
    int atualizacoesDeTela() const { return atualizacoesDeTela_; }

    const std::vector<Registro>& registros() const { return registros_; }
    // The last record, or nullptr when nothing was shown.
    const Registro* ultimo() const { return registros_.empty() ? nullptr : &registros_.back(); }
    bool esperaVisivel() const { return esperaVisivel_; }
    void limpar() { registros_.clear(); }

private:
    std::deque<bool> respostas_;
    std::deque<std::optional<std::string>> senhas_;
    std::vector<Registro> registros_;
    bool esperaVisivel_ = false;
    std::atomic<int> atualizacoesDeTela_{0};
};

} // namespace varmet::config
