/*
 * Starts the Python SMTP test server as a child process with posix_spawn, passing the mode, the
 * certificate pair and the options on the command line and the credentials in the environment. It
 * then reads the port the child prints as its first line on a pipe. The server stores each
 * accepted message in a numbered folder inside pasta_, which mensagens and mensagem read back. The
 * destructor stops the child with SIGTERM and reaps it.
 */
#include "tests/engine/ServidorSmtpTeste.h"

#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, copied into the child's below.
extern char** environ;

namespace varmet::testing {

namespace fs = std::filesystem;

ServidorSmtpTeste::ServidorSmtpTeste(const Opcoes& opcoes) {
    const auto& cert = Certificados();
    const std::string script = std::string(VARMET_TEST_SOURCE_DIR) + "/tests/engine/servidor_smtp_teste.py";
    std::vector<std::string> args = {"/usr/bin/python3", script, pasta_.path().string()};
    switch (opcoes.modo) {
    case Modo::plano: args.push_back("plano"); break;
    case Modo::starttls: args.push_back("starttls"); break;
    case Modo::smtps: args.push_back("smtps"); break;
    }
    // Only the TLS modes get a certificate: either the server's own or the one issued for another
    // host.
    if (opcoes.modo != Modo::plano) {
        const bool outro = opcoes.certificadoDeOutroHost;
        args.insert(args.end(), {"--cert", (outro ? cert.outroPem : cert.servidorPem).string(), "--chave",
                                 (outro ? cert.outroChave : cert.servidorChave).string()});
    }
    if (opcoes.authEmClaro) {
        args.push_back("--auth-em-claro");
    }
    if (opcoes.falhasRcpt > 0) {
        args.insert(args.end(), {"--falhas-rcpt", std::to_string(opcoes.falhasRcpt)});
    }
    // Every VARMET_SMTP_ variable of the parent is dropped, so the child sees credentials only
    // when Opcoes names a user.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (!v.starts_with("VARMET_SMTP_")) {
            env.push_back(v);
        }
    }
    if (!opcoes.usuario.empty()) {
        env.push_back("VARMET_SMTP_USUARIO=" + opcoes.usuario);
        env.push_back("VARMET_SMTP_SENHA=" + opcoes.senha);
    }
    // argv and envp point into the strings of args and env, which stay alive until posix_spawn has
    // returned.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int tubo[2];
    if (::pipe(tubo) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // In the child, stdout becomes the pipe's write end and both original descriptors are closed.
    // The parent closes its own write end right after, so if the child exits, read returns 0
    // instead of blocking.
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, tubo[0]);
    posix_spawn_file_actions_addclose(&acoes, tubo[1]);
    // argv[0] is an absolute path, so no PATH search takes place.
    const int r = posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    ::close(tubo[1]);
    if (r != 0) {
        ::close(tubo[0]);
        pid_ = -1;
        throw std::runtime_error("não foi possível iniciar o servidor SMTP de teste");
    }
    // The first line is the port; a server that does not start within a generous limit fails
    // the test instead of hanging it.
    std::string linha;
    pollfd p{tubo[0], POLLIN, 0};
    // Each wait lasts up to 30 s; reading stops at the first newline, at end of file, or on a
    // timeout.
    while (linha.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0) {
        char buf[64];
        const ssize_t n = ::read(tubo[0], buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        linha.append(buf, static_cast<size_t>(n));
    }
    ::close(tubo[0]);
    try {
        // stoi reads the leading digits, so "2525\n" gives 2525; text without digits falls to 0.
        porta_ = std::stoi(linha);
    } catch (const std::exception&) {
        porta_ = 0;
    }
    // A child that gave no port is terminated and reaped before the constructor throws, so no
    // process is left running.
    if (porta_ <= 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("o servidor SMTP de teste não informou a porta");
    }
}

ServidorSmtpTeste::~ServidorSmtpTeste() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // waitpid is retried when a signal interrupts it, so the child is reaped before the object
        // goes.
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

int ServidorSmtpTeste::mensagens() const {
    int n = 0;
    // Counts msg-1, msg-2 and so on, stopping at the first missing folder.
    while (fs::is_directory(pasta_.path() / ("msg-" + std::to_string(n + 1)))) {
        ++n;
    }
    return n;
}

ServidorSmtpTeste::Mensagem ServidorSmtpTeste::mensagem(int n) const {
    Mensagem m;
    m.pasta = pasta_.path() / ("msg-" + std::to_string(n));
    m.existe = fs::is_directory(m.pasta);
    if (!m.existe) {
        return m;
    }
    auto ler = [&](const char* nome) { return ReadFile(m.pasta / nome); };
    std::string env = ler("envelope.txt");
    // Splits envelope.txt on newlines; a trailing newline adds a final empty entry, so "a\nb\n"
    // gives "a", "b" and "".
    for (std::size_t i = 0; i <= env.size();) {
        const auto fim = env.find('\n', i);
        m.envelope.push_back(env.substr(i, fim == std::string::npos ? std::string::npos : fim - i));
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    // TLS counts as used only when the file holds exactly "sim".
    m.tls = ler("tls.txt") == "sim";
    m.login = ler("login.txt");
    m.bruto = ler("bruto.eml");
    m.assunto = ler("assunto.txt");
    m.de = ler("de.txt");
    m.para = ler("para.txt");
    m.cc = ler("cc.txt");
    m.responder = ler("responder.txt");
    m.confirmacao = ler("confirmacao.txt");
    m.texto = ler("texto.txt");
    m.html = ler("html.txt");
    m.tipo = ler("tipo.txt");
    return m;
}

// Attachments are stored in the message folder as files named "anexo-" followed by their name.
std::string ServidorSmtpTeste::Mensagem::anexo(const std::string& nome) const {
    return ReadFile(pasta / ("anexo-" + nome));
}

} // namespace varmet::testing
