#pragma once

// The signals that ask a program to end — SIGTERM (kill, desktop log-out), SIGINT (Ctrl+C) and
// SIGHUP (terminal closed) — turned into a descriptor a loop can wait on, so that the program ends
// through its ordinary path: pending database work rolled back, databases detached.
//
// The signals are blocked in the thread that builds the instance (and so in every thread it
// starts afterwards: build it first in main) and taken by a thread of its own with sigwait, which
// writes the signal number to a pipe; no other thread is ever interrupted by them (an embedded
// Firebird engine interrupted inside its shared-memory work never detaches). A handler that only
// writes to the pipe covers threads started before. The program reads the pipe where it is safe
// to act: the desktop program from its event loop (a QSocketNotifier on
// `descritor()`), the command-line tools through `EncerramentoLinhaDeComando`.
//
// The Firebird client library installs its own SIGINT/SIGTERM handlers on the first attachment
// and, on a signal, shuts every attachment down behind the program's back (a later detach of
// the embedded database then never returns). While an instance exists, Connection takes the
// signals back after each attachment (`Reassumir`), and a library shutdown started by a signal
// in between is refused through its shutdown callback, so the program decides how to end.
//
// One instance per process at a time (the handler reaches its pipe through a process-wide
// descriptor); a second one throws std::logic_error.

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace varmet::data {

class SinaisEncerramento {
public:
    SinaisEncerramento();
    ~SinaisEncerramento();
    SinaisEncerramento(const SinaisEncerramento&) = delete;
    SinaisEncerramento& operator=(const SinaisEncerramento&) = delete;

    // Readable while a signal waits to be taken.
    int descritor() const { return leitura_; }
    // The signal received (taken from the pipe), or 0 when none is pending.
    int sinalRecebido();
    // Installs the handlers again where a library replaced them; nothing without an instance.
    static void Reassumir();

private:
    friend class EncerramentoLinhaDeComando;
    void acordar();  // writes a 0 byte: wakes a reader without a signal

    int leitura_ = -1;
    int escrita_ = -1;
    struct sigaction anteriores_[3] = {};
    sigset_t mascaraAnterior_ = {};
    std::atomic<bool> parando_{false};
    std::thread receptor_;
};

// For the command-line tools: a thread waits for a signal, then shuts the Firebird attachments
// of the process down (the engine rolls back their pending transactions and detaches). A command
// inside a database call then fails and unwinds (removing what it had half written) and main()
// returns `statusFinal(status)`; one busy elsewhere is given kPrazoMs to finish before the
// process ends. Either way "<programa>: interrompido (SIGTERM); ..." goes to standard error and
// the status is 128 + signal: an interrupted command never reports success.
class EncerramentoLinhaDeComando {
public:
    static constexpr int kPrazoMs = 2000;

    explicit EncerramentoLinhaDeComando(const char* programa);
    ~EncerramentoLinhaDeComando();
    EncerramentoLinhaDeComando(const EncerramentoLinhaDeComando&) = delete;
    EncerramentoLinhaDeComando& operator=(const EncerramentoLinhaDeComando&) = delete;

    // The command's status, or 128 + signal (with the message) when a signal interrupted it.
    int statusFinal(int status) const;

private:
    SinaisEncerramento sinais_;
    const char* programa_;
    std::atomic<int> sinal_{0};
    std::mutex mutex_;
    std::condition_variable fim_;
    bool saindo_ = false;
    std::thread vigia_;
};

// The name of a signal for messages ("SIGTERM"), or "sinal N".
const char* NomeDoSinal(int sinal);

} // namespace varmet::data
