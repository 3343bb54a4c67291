#include "tests/data/DbTestSupport.h"

#include "tests/data/ColunaTeste.h"
#include "tests/support/ProcessoFilho.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace varmet;
using varmet::testing::Onde;
using varmet::testing::ProcessoFilho;
using varmet::testing::TempProgramFolder;
using varmet::testing::TestDatabase;

namespace {

const std::string kFilho = std::string(VARMET_TEST_BINARY_DIR) + "/tests/teste_encerramento_programa";

// A loopback port bound and never listened on: a connection to it is refused, and no other
// program can take it while this object lives.
class PortaRecusada {
public:
    PortaRecusada() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
            throw std::runtime_error("socket");
        }
        porta_ = ntohs(endereco.sin_port);
    }
    ~PortaRecusada() { ::close(fd_); }
    PortaRecusada(const PortaRecusada&) = delete;
    PortaRecusada& operator=(const PortaRecusada&) = delete;
    int porta() const { return porta_; }

private:
    int fd_;
    int porta_ = 0;
};

// Every file under a folder with its content.
std::map<std::string, std::string> Conteudo(const std::filesystem::path& pasta) {
    std::map<std::string, std::string> arquivos;
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta)) {
        arquivos[e.path().lexically_relative(pasta).string()] =
            e.is_regular_file() ? varmet::testing::ReadFile(e.path()) : "<pasta>";
    }
    return arquivos;
}

struct Sinal {
    int numero;
    const char* nome;
};
constexpr Sinal kSinais[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// The program in its event loop with a committed company and an uncommitted one: each signal
// ends it with status 0, the pending company undone and the database detached.
TEST(Encerramento, ASignalEndsTheProgramAndUndoesWhatWasNotCommitted) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const auto& s : kSinais) {
        SCOPED_TRACE(s.nome);
        const TestDatabase db(Onde::Local);
        ProcessoFilho filho({kFilho});
        ASSERT_EQ(filho.lerLinha(), "pronto");
        filho.sinalizarQuandoTratar(s.numero);
        EXPECT_EQ(filho.aguardarFim(), 0) << filho.erros();
        EXPECT_EQ(varmet::testing::Coluna(db.params(), "SELECT RAZAOSOCIAL FROM EMPRESA ORDER BY ID_EMPRESA"),
                  std::vector<std::string>({"Gravada"}));
    }
}

// `kill PID` on the program itself, as a desktop log-out does, as soon as it catches the signal:
// whether it is still starting or already in its loop, it ends with status 0.
TEST(Encerramento, TheProgramEndsOnSigtermWithStatusZero) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    {
        const TestDatabase db(Onde::Local);
        ProcessoFilho programa({std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet"});
        programa.sinalizarQuandoTratar(SIGTERM);
        EXPECT_EQ(programa.aguardarFim(), 0) << programa.erros();
        // Detached: the embedded database opens again in this process.
        EXPECT_EQ(varmet::testing::Coluna(db.params(), "SELECT COUNT(*) FROM EMPRESA"),
                  std::vector<std::string>({"0"}));
    }
    {
        SCOPED_TRACE("pasta do programa vazia");
        const TempProgramFolder pasta;
        ProcessoFilho programa({std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet"});
        programa.sinalizarQuandoTratar(SIGTERM);
        EXPECT_EQ(programa.aguardarFim(), 0) << programa.erros();
        EXPECT_TRUE(std::filesystem::is_empty(pasta.path()));
    }
}

// The error box of a start-up that cannot open the database (an empty program folder: no
// configuration; a server that refuses the connection): a TERM while it is on the screen ends
// the program with status 0, with no further box and no main window, and writes nothing.
TEST(Encerramento, ASignalEndsTheProgramAtTheStartUpErrorBox) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const PortaRecusada recusada;
    const struct {
        const char* nome;
        std::string configuracao;
    } casos[] = {
        {"pasta vazia", ""},
        {"servidor recusa a conexão",
         "[BANCO]\nSERVER=127.0.0.1\nPORTA=" + std::to_string(recusada.porta()) +
             "\nSERVER_PATH=/dados/MDFE.FDB\nUSER_NAME=SYSDBA\nPASSWORD=x\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TempProgramFolder pasta;
        if (!c.configuracao.empty()) pasta.writeConfig(c.configuracao);
        const auto antes = Conteudo(pasta.path());
        ProcessoFilho filho({kFilho, "partida"});
        ASSERT_EQ(filho.lerLinha(), "caixa Erro");
        filho.sinalizarQuandoTratar(SIGTERM);
        EXPECT_EQ(filho.lerLinha(), "");  // nothing else shown
        EXPECT_EQ(filho.aguardarFim(), 0) << filho.erros();
        EXPECT_EQ(Conteudo(pasta.path()), antes);
    }
}

// A dialog before the main window (the event loop is not running yet): the signal closes it, the
// main window never opens, the program ends with status 0 and its pending work undone.
TEST(Encerramento, ASignalInADialogBeforeTheMainWindowKeepsItClosed) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const TestDatabase db(Onde::Local);
    ProcessoFilho filho({kFilho, "caixa"});
    ASSERT_EQ(filho.lerLinha(), "caixa Aviso");
    filho.sinalizarQuandoTratar(SIGTERM);
    EXPECT_EQ(filho.lerLinha(), "");  // no main window
    EXPECT_EQ(filho.aguardarFim(), 0) << filho.erros();
    EXPECT_EQ(varmet::testing::Coluna(db.params(), "SELECT RAZAOSOCIAL FROM EMPRESA ORDER BY ID_EMPRESA"),
              std::vector<std::string>({"Gravada"}));
}

} // namespace
