/*
 * Answers Dialogos calls from queued scripts and appends a Registro for every text shown, so tests
 * can check what a person would have seen and answered. esperaVisivel_ follows the wait message:
 * mostrarEspera and aguardar set it, and fecharEspera clears it.
 */
#include "config/DialogosRoteiro.h"

#include <chrono>
#include <thread>

namespace varmet::config {

bool DialogosRoteiro::perguntar(const std::string& texto, const std::string& titulo,
                                bool padraoSim) {
    // With nothing queued, the default button answers: padraoSim true gives Yes.
    bool resposta = padraoSim;
    if (!respostas_.empty()) {
        resposta = respostas_.front();
        respostas_.pop_front();
    }
    registros_.push_back({Tipo::Pergunta, texto, titulo, Icone::Pergunta, padraoSim, resposta, 0, 0});
    return resposta;
}

void DialogosRoteiro::mensagem(const std::string& texto, const std::string& titulo, Icone icone) {
    registros_.push_back({Tipo::Mensagem, texto, titulo, icone, true, false, 0, 0});
}

std::optional<std::string> DialogosRoteiro::pedirSenha(const std::string& texto, const std::string& titulo) {
    std::optional<std::string> senha;
    if (!senhas_.empty()) {
        senha = std::move(senhas_.front());
        senhas_.pop_front();
    }
    // Only whether a secret came back is stored, in resposta; the secret itself never enters a
    // record.
    registros_.push_back({Tipo::Senha, texto, titulo, Icone::Pergunta, true, senha.has_value(), 0, 0});
    return senha;
}

// The seconds are recorded but not slept, so tests never wait on them.
void DialogosRoteiro::mostrarEspera(const std::string& texto, int segundos) {
    esperaVisivel_ = true;
    registros_.push_back({Tipo::Espera, texto, "Aguarde", Icone::Informacao, true, false, segundos, 0});
}

void DialogosRoteiro::fecharEspera() {
    // A close is recorded only while a wait is shown, so repeated closes leave a single record.
    if (esperaVisivel_) {
        registros_.push_back({Tipo::FecharEspera, {}, {}, Icone::Informacao, true, false, 0, 0});
    }
    esperaVisivel_ = false;
}

void DialogosRoteiro::aguardar(const std::string& texto, int milissegundos) {
    esperaVisivel_ = true;
    registros_.push_back(
        {Tipo::Espera, texto, "Aguarde", Icone::Informacao, true, false, 0, milissegundos});
    if (milissegundos > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

} // namespace varmet::config
