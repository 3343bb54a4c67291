#include "DbTestSupport.h"

#include "tests/data/ColunaTeste.h"
#include "tests/support/ProcessoFilho.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace varmet;
using varmet::testing::Onde;
using varmet::testing::ProcessoFilho;
using varmet::testing::TestDatabase;

namespace {

// A tool in the middle of its work, with a committed row and an uncommitted one, ended by each
// of the signals: status 128 + signal with a message, the pending row undone, the database
// detached (the test's own embedded attachment would fail otherwise).
TEST(EncerramentoLinhaDeComando, ASignalUndoesThePendingWorkAndEndsWithItsStatus) {
    const struct {
        int sinal;
        const char* nome;
    } casos[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TestDatabase db(Onde::Local);
        ProcessoFilho filho({std::string(VARMET_TEST_BINARY_DIR) + "/tests/teste_encerramento_cli"});
        ASSERT_EQ(filho.lerLinha(), "pronto");
        filho.sinalizarQuandoTratar(c.sinal);
        EXPECT_EQ(filho.aguardarFim(), 128 + c.sinal);
        EXPECT_NE(filho.erros().find(std::string("varmet-teste: interrompido (") + c.nome + ")"),
                  std::string::npos)
            << filho.erros();
        EXPECT_EQ(varmet::testing::Coluna(db.params(), "SELECT RAZAOSOCIAL FROM EMPRESA ORDER BY ID_EMPRESA"),
                  std::vector<std::string>({"Gravada"}));
    }
}

} // namespace
