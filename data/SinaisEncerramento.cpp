/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes on a pipe, and lets a command-line program end
 * cleanly on them. SinaisEncerramento claims a process-wide slot for its pipe's write end,
 * installs a handler that writes the signal number there, blocks the signals in the constructing
 * thread and runs a thread that sigwaits and forwards them; a zero byte is only a wake-up.
 * EncerramentoLinhaDeComando polls its sinais_ member's descriptor from a watcher thread, shuts
 * the Firebird client down on a signal, then waits kPrazoMs for the owner to finish before exiting
 * itself.
 */
#include "data/SinaisEncerramento.h"

#include <ibase.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <unistd.h>

namespace varmet::data {

namespace {

constexpr int kSinais[3] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the live instance's pipe: a signal handler has no other way to reach it.
std::atomic<int> escritaAtiva{-1};

// Saves and restores errno because the write may change it under the interrupted code; on the
// non-blocking pipe a full buffer drops the byte instead of blocking the handler.
extern "C" void aoSinal(int sinal) {
    const int salvo = errno;
    const int fd = escritaAtiva.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(sinal);
        [[maybe_unused]] const auto n = ::write(fd, &byte, 1);
    }
    errno = salvo;
}

// Refuses the library's own shutdown on a signal while an instance will end the program itself.
int aoDesligarFirebird(const int motivo, const int mascara, void*) {
    return mascara == fb_shut_confirmation && motivo == fb_shutrsn_signal && escritaAtiva.load() >= 0
               ? 1
               : 0;
}

const struct sigaction& acaoPropria() {
    static const struct sigaction acao = [] {
        struct sigaction a = {};
        a.sa_handler = aoSinal;
        sigemptyset(&a.sa_mask);
        // Interrupted slow system calls are restarted rather than failing with EINTR.
        a.sa_flags = SA_RESTART;
        return a;
    }();
    return acao;
}

sigset_t conjuntoDosSinais() {
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (const int sinal : kSinais) sigaddset(&conjunto, sinal);
    return conjunto;
}

void registrarNoFirebird() {
    // The callback is registered at most once per process; it checks escritaAtiva itself, so it
    // stays inert between instances.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, aoDesligarFirebird, fb_shut_confirmation, nullptr);
    });
}

} // namespace

SinaisEncerramento::SinaisEncerramento() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("Não foi possível preparar o tratamento de sinais.");
    }
    int livre = -1;
    // Swapping only from -1 allows one live instance per process; on failure both pipe ends are
    // closed before throwing.
    if (!escritaAtiva.compare_exchange_strong(livre, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::logic_error("SinaisEncerramento: já há uma instância neste processo");
    }
    leitura_ = fds[0];
    escrita_ = fds[1];
    registrarNoFirebird();
    // The previous actions kept in anteriores_ are restored by the destructor.
    for (int i = 0; i < 3; ++i) ::sigaction(kSinais[i], &acaoPropria(), &anteriores_[i]);
    const sigset_t conjunto = conjuntoDosSinais();
    // receptor_ inherits this blocked mask, so sigwait takes the signals there; threads that leave
    // them unblocked run aoSinal instead.
    pthread_sigmask(SIG_BLOCK, &conjunto, &mascaraAnterior_);
    receptor_ = std::thread([this, conjunto] {
        for (;;) {
            int sinal = 0;
            if (sigwait(&conjunto, &sinal) != 0) continue;
            // The destructor's own SIGHUP wakes sigwait; parando_ makes the loop end without
            // forwarding it.
            if (parando_.load()) return;
            const auto byte = static_cast<unsigned char>(sinal);
            [[maybe_unused]] const auto n = ::write(escrita_, &byte, 1);
        }
    });
}

void SinaisEncerramento::Reassumir() {
    // Only while an instance is live, puts aoSinal back on any of the three signals whose handler
    // was replaced.
    if (escritaAtiva.load() < 0) return;
    for (const int sinal : kSinais) {
        struct sigaction atual = {};
        if (::sigaction(sinal, nullptr, &atual) == 0 && atual.sa_handler != aoSinal) {
            ::sigaction(sinal, &acaoPropria(), nullptr);
        }
    }
}

SinaisEncerramento::~SinaisEncerramento() {
    parando_.store(true);
    pthread_kill(receptor_.native_handle(), SIGHUP);
    receptor_.join();
    // The receiver is joined before the mask, handlers and slot are restored, and the descriptors
    // are closed last.
    pthread_sigmask(SIG_SETMASK, &mascaraAnterior_, nullptr);
    for (int i = 0; i < 3; ++i) ::sigaction(kSinais[i], &anteriores_[i], nullptr);
    escritaAtiva.store(-1);
    ::close(leitura_);
    ::close(escrita_);
}

// Skips zero wake-up bytes; an empty non-blocking pipe makes read fail, giving 0. Bytes after the
// returned one stay queued.
int SinaisEncerramento::sinalRecebido() {
    unsigned char byte = 0;
    while (::read(leitura_, &byte, 1) == 1) {
        if (byte != 0) return byte;
    }
    return 0;
}

void SinaisEncerramento::acordar() {
    const unsigned char zero = 0;
    [[maybe_unused]] const auto n = ::write(escrita_, &zero, 1);
}

const char* NomeDoSinal(int sinal) {
    switch (sinal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "sinal";
    }
}

namespace {
void escreverInterrompido(const char* programa, int sinal) {
    const std::string texto = std::string(programa) + ": interrompido (" + NomeDoSinal(sinal) +
                              "); o que não foi gravado foi desfeito.\n";
    [[maybe_unused]] const auto w = ::write(STDERR_FILENO, texto.data(), texto.size());
}
} // namespace

EncerramentoLinhaDeComando::EncerramentoLinhaDeComando(const char* programa)
    : programa_(programa) {
    vigia_ = std::thread([this] {
        int sinal = 0;
        while (sinal == 0) {
            pollfd p{sinais_.descritor(), POLLIN, 0};
            // EINTR retries; any other poll error ends the watcher with no signal recorded.
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
            unsigned char byte = 0;
            const auto n = ::read(sinais_.descritor(), &byte, 1);
            if (n == 1 && byte == 0) return;  // the owner is going away
            if (n == 1) sinal = byte;
        }
        sinal_.store(sinal);
        // Rolls back what the command had not committed and detaches, even while the main thread
        // is inside a database call (which then fails).
        fb_shutdown(10000, fb_shutrsn_app_stopped);
        std::unique_lock trava(mutex_);
        // Waits for the destructor to set saindo_; otherwise exits immediately, skipping
        // destructors: SIGINT (2) gives status 130.
        if (!fim_.wait_for(trava, std::chrono::milliseconds(kPrazoMs), [this] { return saindo_; })) {
            escreverInterrompido(programa_, sinal);
            std::_Exit(128 + sinal);
        }
    });
}

EncerramentoLinhaDeComando::~EncerramentoLinhaDeComando() {
    {
        const std::lock_guard trava(mutex_);
        // Set under the mutex so the watcher's predicate cannot miss it between check and wait.
        saindo_ = true;
    }
    fim_.notify_all();
    // The zero byte ends the watcher if it is still polling.
    sinais_.acordar();
    vigia_.join();
}

int EncerramentoLinhaDeComando::statusFinal(int status) const {
    const int sinal = sinal_.load();
    // After SIGTERM (15) this prints the notice and returns 143; without a signal the status
    // passes through unchanged.
    if (sinal == 0) return status;
    escreverInterrompido(programa_, sinal);
    return 128 + sinal;
}

} // namespace varmet::data
