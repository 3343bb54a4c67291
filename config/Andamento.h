#pragma once

// Progress of a long operation (collecting documents, packing them, sending an e-mail) and the
// way its blocking parts run. The core names each step and reports how far it got; the desktop
// program shows that in the dialog that started the work and runs the blocking parts on a
// worker thread, so that its windows keep painting. Tests and the command-line tool use
// AndamentoDireto: nothing is shown and the work runs where it is called.
//
//     andamento.etapa("Compactando os documentos...");
//     andamento.executar([&] { Compactar(pasta, destino, andamento); }); // avancar() inside
//
// The work given to executar touches no database connection and no window: the caller reads
// what it needs before and stores the outcome after.

#include <cstdint>
#include <functional>
#include <string>

namespace varmet::config {

class Andamento {
public:
    virtual ~Andamento() = default;

    // A new step: what is being done; its progress is unknown until avancar is called.
    virtual void etapa(const std::string& texto) = 0;
    // How much of the current step is done (feito of total units; total 0: unknown). May be
    // called from the thread that runs executar's work.
    virtual void avancar(std::int64_t feito, std::int64_t total) = 0;
    // Runs the blocking work and returns when it has ended, rethrowing what it threw.
    virtual void executar(const std::function<void()>& trabalho) = 0;
    // True once the operator asked to stop the work executar runs; the work checks it and
    // ends with an error saying so. May be called from that work's thread.
    virtual bool cancelado() const { return false; }
};

// Shows nothing; runs the work in the calling thread.
class AndamentoDireto final : public Andamento {
public:
    void etapa(const std::string&) override {}
    void avancar(std::int64_t, std::int64_t) override {}
    void executar(const std::function<void()>& trabalho) override { trabalho(); }
};

} // namespace varmet::config
