/*
 * Starts the varmet-sefaz simulator as a child process with a state file, then waits until it has
 * printed its whole service directory on standard output. That text is kept for tests to read as
 * lines or to write as the engine's ini file. The simulator's standard error goes to a log file in
 * the object's temporary folder, which Registro reads back. Parar sends SIGTERM and reaps the
 * child. The destructor calls Parar, and a call after the stop does nothing.
 */
#include "tests/support/SefazTeste.h"

#include "tests/support/TempProgramFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace varmet::testing {

namespace {

// The directory is complete only when the gathered output ends with this exact line, including its
// newline.
constexpr const char* kFim = "; fim do diretório do varmet-sefaz\n";

} // namespace

std::filesystem::path ProgramaSefaz() { return std::filesystem::path(VARMET_TEST_PROGRAM_DIR) / "varmet-sefaz"; }

SefazTeste::SefazTeste(std::vector<std::string> opcoes, std::filesystem::path estado)
    : estado_(estado.empty() ? pasta_.path() / "sefaz.json" : std::move(estado)),
      registro_(pasta_.path() / "sefaz.log") {
    std::vector<std::string> args{ProgramaSefaz().string(), "--porta", "0", "--estado", estado_.string()};
    // Extra options, such as a fault switch, are appended after the fixed port and state
    // arguments.
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
    // The spawn itself opens the log as the child's standard error, truncating any earlier
    // content.
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, registro_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Nothing else of the test goes with it: an embedded database the test holds open would
    // otherwise stay locked by the simulator for as long as it runs.
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    const int r = posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(tubo[1]);
    if (r != 0) {
        ::close(tubo[0]);
        throw std::runtime_error("varmet-sefaz não iniciou: " + args[0]);
    }
    // The directory text ends with a known line; give up after a while.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    // Each poll waits at most one second, so the 60-second limit is checked even when the
    // simulator writes nothing.
    while (!diretorio_.ends_with(kFim) && std::chrono::steady_clock::now() < limite) {
        pollfd p{tubo[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        const ssize_t n = ::read(tubo[0], buf, sizeof buf);
        // A read of 0 means the simulator closed its output, or exited, before finishing the
        // directory.
        if (n <= 0) break;
        diretorio_.append(buf, static_cast<std::size_t>(n));
    }
    ::close(tubo[0]);
    if (!diretorio_.ends_with(kFim)) {
        // The child is stopped here because a throwing constructor never runs the destructor.
        Parar();
        throw std::runtime_error("varmet-sefaz não ficou pronto: " + Registro());
    }
}

SefazTeste::~SefazTeste() { Parar(); }

void SefazTeste::Parar() {
    // pid_ is -1 after a stop, so repeated calls return at once.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Lines come back without their newline. The last one is the kFim marker line.
std::vector<std::string> SefazTeste::LinhasDiretorio() const {
    std::vector<std::string> linhas;
    std::istringstream in(diretorio_);
    for (std::string linha; std::getline(in, linha);) linhas.push_back(linha);
    return linhas;
}

void SefazTeste::GravarDiretorio(const std::filesystem::path& pastaPrograma) const {
    // Writes the directory text byte for byte as the simulator printed it, marker line included.
    std::ofstream(pastaPrograma / "MotorMDFeServicos.ini", std::ios::binary) << diretorio_;
}

std::string SefazTeste::Registro() const { return ReadFile(registro_); }

} // namespace varmet::testing
