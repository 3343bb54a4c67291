#include "tests/data/DbTestSupport.h"

#include "tests/data/ColunaTeste.h"
#include "tests/support/ProcessoFilho.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace varmet;
using varmet::testing::Onde;
using varmet::testing::ProcessoFilho;
using varmet::testing::TestDatabase;

namespace {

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
        ProcessoFilho filho({std::string(VARMET_TEST_BINARY_DIR) + "/tests/teste_encerramento_programa"});
        ASSERT_EQ(filho.lerLinha(), "pronto");
        filho.sinalizarQuandoTratar(s.numero);
        EXPECT_EQ(filho.aguardarFim(), 0) << filho.erros();
        EXPECT_EQ(varmet::testing::Coluna(db.params(), "SELECT RAZAOSOCIAL FROM EMPRESA ORDER BY ID_EMPRESA"),
                  std::vector<std::string>({"Gravada"}));
    }
}

// `kill PID` on the program itself, as a desktop log-out does.
TEST(Encerramento, TheProgramEndsOnSigtermWithStatusZero) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const TestDatabase db(Onde::Local);
    ProcessoFilho programa({std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet"});
    programa.sinalizarQuandoTratar(SIGTERM);
    EXPECT_EQ(programa.aguardarFim(), 0) << programa.erros();
    // Detached: the embedded database opens again in this process.
    EXPECT_EQ(varmet::testing::Coluna(db.params(), "SELECT COUNT(*) FROM EMPRESA"), std::vector<std::string>({"0"}));
}

} // namespace
