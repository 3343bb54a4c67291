#pragma once

// A child process for tests that signal a running program: started with its standard input and
// output on pipes, read line by line, signalled, waited for. The destructor kills a child that
// is still running.

#include <string>
#include <vector>

#include <sys/types.h>

namespace varmet::testing {

class ProcessoFilho {
public:
    explicit ProcessoFilho(const std::vector<std::string>& args);
    ~ProcessoFilho();
    ProcessoFilho(const ProcessoFilho&) = delete;
    ProcessoFilho& operator=(const ProcessoFilho&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of the child's standard output (without the newline); empty at its end.
    std::string lerLinha();
    // Waits until the child has a handler for the signal (it is past its start-up), then sends it.
    void sinalizarQuandoTratar(int sinal);
    // Waits for the child's end: its exit status, or -1 when a signal ended it.
    int aguardarFim();
    // Standard error of the child (read when it has ended).
    const std::string& erros() const { return erros_; }

private:
    pid_t pid_ = -1;
    bool terminou_ = false;
    int status_ = 0;
    int entrada_ = -1;
    int saida_ = -1;
    int errosFd_ = -1;
    std::string lido_;
    std::string erros_;
};

} // namespace varmet::testing
