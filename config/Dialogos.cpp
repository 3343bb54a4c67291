/*
 * Default behaviours of Dialogos: no secret can be asked, and aguardar sleeps the calling thread.
 */
#include "config/Dialogos.h"

#include <chrono>
#include <thread>

namespace varmet::config {

std::optional<std::string> Dialogos::pedirSenha(const std::string&, const std::string&) {
    return std::nullopt;
}

void Dialogos::aguardar(const std::string& texto, int milissegundos) {
    // The zero asks mostrarEspera for no delay; the wait itself is the sleep below.
    mostrarEspera(texto, 0);
    if (milissegundos > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

} // namespace varmet::config
