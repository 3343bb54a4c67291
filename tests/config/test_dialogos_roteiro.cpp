/*
 * Checks the scripted dialog object the tests answer questions with, and that the program folder
 * follows the temporary folder a test sets up.
 */
#include "config/DialogosRoteiro.h"
#include "config/ProgramFolder.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace varmet::config;

TEST(DialogosRoteiro, AnswersFromScriptThenDefaultAndRecordsEverything) {
    DialogosRoteiro d;
    d.responder(false);
    // The queued No answers the first question; once the queue is empty each question gets the
    // default passed as its last argument.
    EXPECT_FALSE(d.perguntar("Continuar?", "Confirmação", true));
    EXPECT_TRUE(d.perguntar("De novo?", "Confirmação", true));
    EXPECT_FALSE(d.perguntar("Encerrar?", "Encerrar", false));
    d.mensagem("Feito", "Aviso!", Icone::Aviso);
    ASSERT_EQ(d.registros().size(), 4u);
    EXPECT_EQ(d.registros()[2].padraoSim, false);
    EXPECT_EQ(d.ultimo()->texto, "Feito");
    EXPECT_EQ(d.ultimo()->icone, Icone::Aviso);

    d.fecharEspera(); // nothing shown: nothing recorded
    EXPECT_EQ(d.registros().size(), 4u);
    // Showing and then closing a wait message each add a record, taking the count from 4 to 6.
    d.mostrarEspera("Aguarde...", 0);
    EXPECT_TRUE(d.esperaVisivel());
    d.fecharEspera();
    EXPECT_FALSE(d.esperaVisivel());
    EXPECT_EQ(d.registros().size(), 6u);
}

TEST(ProgramFolder, FollowsVarmetHome) {
    varmet::testing::TempProgramFolder folder;
    EXPECT_EQ(ProgramFolder(), folder.path());
}
