/*
 * Runs a child program with posix_spawn, with pipes on its three standard streams, so a test can
 * read its output by lines, signal it once it is ready, and collect its exit status and standard
 * error. The fields pid_, terminou_ and status_ are shared by sinalizarQuandoTratar, aguardarFim
 * and the destructor. A child already reaped while polling is remembered, so it is neither waited
 * on nor killed again. Standard error is drained only in aguardarFim, after the child has ended.
 */
#include "tests/support/ProcessoFilho.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varmet::testing {

namespace {

// Whether /proc says the process catches the signal (bit sinal-1 of SigCgt).
bool trataSinal(pid_t pid, int sinal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(status, linha)) {
        if (linha.rfind("SigCgt:", 0) == 0) {
            // SigCgt is a hexadecimal mask with bit n-1 set for each caught signal n. For SIGTERM
            // (15) the code tests bit 14, value 0x4000.
            const auto mascara = std::stoull(linha.substr(7), nullptr, 16);
            return ((mascara >> (sinal - 1)) & 1U) != 0;
        }
    }
    // With no SigCgt line, as when the process is gone, the signal counts as not caught.
    return false;
}

} // namespace

ProcessoFilho::ProcessoFilho(const std::vector<std::string>& args) {
    // argv needs writable char pointers, so the arguments are copied and pointed into. The copy
    // lives until posix_spawn has returned.
    std::vector<std::string> copia = args;
    std::vector<char*> argv;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 copies on 0, 1 and 2 do
    // not carry the flag, so the child keeps them.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, err[1], STDERR_FILENO);
    // posix_spawn uses argv[0] as a path with no PATH search.
    const int r = posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent keeps the write end of the child's input and the read ends of its output and
    // error. Its copies of the child's ends are closed so that reads see end of file once the
    // child's side closes.
    entrada_ = in[1];
    saida_ = out[0];
    errosFd_ = err[0];
    if (r != 0) {
        pid_ = -1;
        throw std::runtime_error("não foi possível iniciar " + args.at(0));
    }
}

ProcessoFilho::~ProcessoFilho() {
    if (pid_ > 0) {
        // A child that sinalizarQuandoTratar found already finished is not killed. aguardarFim
        // then only uses the stored status.
        if (!terminou_) ::kill(pid_, SIGKILL);
        aguardarFim();
    }
    for (int fd : {entrada_, saida_, errosFd_}) {
        if (fd >= 0) ::close(fd);
    }
}

std::string ProcessoFilho::lerLinha() {
    for (;;) {
        // Bytes after the first newline stay in lido_ for the next call.
        if (const auto fim = lido_.find('\n'); fim != std::string::npos) {
            std::string linha = lido_.substr(0, fim);
            lido_.erase(0, fim + 1);
            return linha;
        }
        char buf[256];
        const ssize_t n = ::read(saida_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // On end of file or a read error, the unterminated remainder is returned. Once nothing is
        // left, the result is empty.
        if (n <= 0) return std::exchange(lido_, std::string());
        lido_.append(buf, static_cast<std::size_t>(n));
    }
}

void ProcessoFilho::sinalizarQuandoTratar(int sinal) {
    // A child that ends before catching the signal is left for aguardarFim to report.
    while (!trataSinal(pid_, sinal)) {
        int status = 0;
        // WNOHANG reaps a child that has already exited, so the loop does not poll a dead pid
        // forever. Its status is kept for aguardarFim.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            terminou_ = true;
            status_ = status;
            return;
        }
        // Polls every 5 ms with no time limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid_, sinal);
}

int ProcessoFilho::aguardarFim() {
    int status = status_;
    if (!terminou_) {
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Resetting pid_ and terminou_ makes the destructor skip both kill and wait after this call.
    pid_ = -1;
    terminou_ = false;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(errosFd_, buf, sizeof buf)) > 0) erros_.append(buf, static_cast<std::size_t>(n));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace varmet::testing
