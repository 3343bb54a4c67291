/*
 * Drives the list screen through a hosted TfrmCLIENTEconsulta over CLIENTE: including, altering
 * and excluding rows through the record screen, building search conditions, refreshes that fail,
 * and missing data sets. Lista builds its parts in order: the database, a shown 700×500 host
 * panel, then the list that Manutencao hosts in it. Record screens are answered by QuandoAbrir
 * callbacks queued before the click that opens them. Messages go to DialogosRoteiro, so the tests
 * can assert on them.
 */
#include "FormulariosTeste.h"

#include "ui/DataSetModel.h"
#include "ui/DataSource.h"
#include "ui/NavegadorDataSet.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::testing;
using ui::TfrmDefaultConsulta;

namespace {

// The navigator's label is matched verbatim, surrounding spaces included.
const char* kLinha = "   %1 de %2 Registro(s)   ";

QString linha(int atual, int total) { return QString(kLinha).arg(atual).arg(total); }

struct Lista {
    BancoClientes b;
    QWidget pnlMaster;
    // A QPointer turns null once the screen is freed, which SairOnlyHidesTheHostedList checks.
    QPointer<TfrmCLIENTEconsulta> tela;
    explicit Lista(bool comTabela = true) {
        pnlMaster.resize(700, 500);
        pnlMaster.show();
        // Manutencao returns the base type, and the cast is to the type this factory builds.
        tela = static_cast<TfrmCLIENTEconsulta*>(TfrmDefaultConsulta::Manutencao(
            [&] { return std::make_unique<TfrmCLIENTEconsulta>(b, comTabela); }, &pnlMaster));
    }
};

TEST(TfrmDefaultConsulta, EmptyListThenInserirAlterarExcluirFromTheList) {
    Lista l;
    TfrmCLIENTEconsulta& t = *l.tela;
    EXPECT_EQ(t.SQLPadrao(), "SELECT ID, NOME FROM CLIENTE WHERE 1 = 1");
    EXPECT_TRUE(t.qryDefault()->active());
    EXPECT_TRUE(l.b.tabCLIENTE.active());  // opened with the list
    EXPECT_TRUE(t.btnNovo->isEnabled());
    EXPECT_TRUE(t.btnAtualizar->isEnabled());
    EXPECT_FALSE(t.btnAlterar->isEnabled());
    EXPECT_FALSE(t.btnDeletar->isEnabled());
    EXPECT_EQ(t.labNavigator->text(), linha(0, 0));

    l.b.inserir(1, "ALFA");
    l.b.inserir(2, "BETA");
    // The callback is queued before the click because the click runs the modal dialog's loop and
    // returns only once the dialog closes.
    QuandoAbrir<TfrmCLIENTEcadastro>([&](TfrmCLIENTEcadastro& c) {
        c.edtNOME->setText("GAMA");
        c.btnConfirmar->click();
    });
    t.btnNovo->click();
    // GAMA gets key 3 from MAX(ID) + 1 over ALFA 1 and BETA 2.
    EXPECT_EQ(t.qryDefault()->recordCount(), 3);  // reopened on the new row
    EXPECT_EQ(t.qryDefault()->field("NOME").asString(), "GAMA");
    EXPECT_EQ(t.labNavigator->text(), linha(3, 3));
    EXPECT_TRUE(t.btnAlterar->isEnabled());
    EXPECT_EQ(t.dbGrid->currentIndex().row(), 2);
    EXPECT_FALSE(t.navDefault->btnProximo->isEnabled());
    t.navDefault->btnPrimeiro->click();
    EXPECT_EQ(t.labNavigator->text(), linha(1, 3));
    EXPECT_EQ(t.dbGrid->currentIndex().row(), 0);
    EXPECT_FALSE(t.navDefault->btnAnterior->isEnabled());

    // moveTo counts rows from 1 and the grid from 0, so record 2 (BETA) is grid row 1.
    t.qryDefault()->moveTo(2);
    EXPECT_EQ(t.dbGrid->currentIndex().row(), 1);  // the grid follows the list
    EXPECT_EQ(t.labNavigator->text(), linha(2, 3));
    QuandoAbrir<TfrmCLIENTEcadastro>([&](TfrmCLIENTEcadastro& c) {
        EXPECT_EQ(c.edtNOME->text(), "BETA");
        c.edtNOME->setText("BETA 2");
        c.btnConfirmar->click();
    });
    emit t.dbGrid->doubleClicked(t.dbGrid->currentIndex());  // a double click alters
    EXPECT_EQ(t.qryDefault()->field("NOME").asString(), "BETA 2");
    EXPECT_EQ(t.qryDefault()->recNo(), 2);

    // Confirming the exclusion deletes BETA, and an empty message log shows nothing went wrong.
    QuandoAbrir<TfrmCLIENTEcadastro>([&](TfrmCLIENTEcadastro& c) { c.btnConfirmar->click(); });
    t.btnDeletar->click();
    EXPECT_EQ(t.qryDefault()->recordCount(), 2);
    EXPECT_EQ(l.b.nomeGravado(2), "<nenhum>");
    EXPECT_TRUE(l.b.dialogos.registros().empty());
}

TEST(TfrmDefaultConsulta, SearchConditionsAndTheirErrors) {
    Lista l;
    TfrmCLIENTEconsulta& t = *l.tela;
    l.b.inserir(1, "ALFA");
    l.b.inserir(2, "BETA");
    l.b.inserir(3, "BRAVO");
    // A blank condition is not added and Add returns 0; the first real one gives 1.
    EXPECT_EQ(t.ParamSelecao().Add("   "), 0);  // blank: ignored
    EXPECT_EQ(t.ParamSelecao().Add("NOME STARTING WITH 'B'"), 1);
    t.ParamSelecao().Add("ID > 2");
    t.btnPesquisar->click();
    // Each condition is added on a new line with "AND ", and the ORDER BY clause comes last.
    EXPECT_EQ(t.qryDefault()->sql(), "SELECT ID, NOME FROM CLIENTE WHERE 1 = 1"
                                     "\r\nAND NOME STARTING WITH 'B'\r\nAND ID > 2 ORDER BY ID");
    EXPECT_EQ(t.qryDefault()->recordCount(), 1);
    EXPECT_EQ(t.qryDefault()->field("NOME").asString(), "BRAVO");

    // The unknown column makes the statement fail. rfind(...,0) == 0 checks that the message
    // starts with the search error's text.
    t.ParamSelecao().Add("SEM_COLUNA = 1");
    t.btnPesquisar->click();
    ASSERT_NE(l.b.dialogos.ultimo(), nullptr);
    EXPECT_EQ(l.b.dialogos.ultimo()->titulo, "Erro");
    EXPECT_EQ(l.b.dialogos.ultimo()->texto.rfind(
                  "Ocorreu o erro abaixo ao executar o processo escolhido.\r\n", 0),
              0u)
        << l.b.dialogos.ultimo()->texto;
    EXPECT_FALSE(t.btnAlterar->isEnabled());
    EXPECT_TRUE(t.btnAtualizar->isEnabled());

    // "Atualizar" on a statement that fails: the error is shown as a search error, the button
    // comes back.
    l.b.dialogos.limpar();
    t.btnAtualizar->click();
    ASSERT_NE(l.b.dialogos.ultimo(), nullptr);
    EXPECT_EQ(l.b.dialogos.ultimo()->texto.rfind(
                  "Ocorreu o erro abaixo ao executar o processo escolhido.\r\n", 0),
              0u);
    EXPECT_TRUE(t.btnAtualizar->isEnabled());
}

// A refresh that fails keeps the list that was shown, and says why.
TEST(TfrmDefaultConsulta, AtualizarThatFailsKeepsTheListAndShowsTheError) {
    Lista l;
    TfrmCLIENTEconsulta& t = *l.tela;
    l.b.inserir(1, "ALFA");
    l.b.inserir(2, "BETA");
    // Division by zero makes the statement fail only when a row with ID 0 exists.
    t.ParamSelecao().Add("10 / ID > 0");  // fails once a row numbered 0 exists
    t.btnPesquisar->click();
    ASSERT_EQ(t.qryDefault()->recordCount(), 2);
    t.qryDefault()->last();

    // The row is written on the list's own connection, so the refresh sees it without a commit.
    l.b.cnx.execute("INSERT INTO CLIENTE (ID, NOME) VALUES (0, 'ZERO')");
    t.btnAtualizar->click();
    ASSERT_NE(l.b.dialogos.ultimo(), nullptr);
    EXPECT_EQ(l.b.dialogos.ultimo()->titulo, "Erro");
    EXPECT_EQ(l.b.dialogos.ultimo()->texto.rfind(
                  "Ocorreu o erro abaixo ao executar o processo escolhido.\r\n", 0),
              0u);
    EXPECT_TRUE(t.qryDefault()->active());
    EXPECT_EQ(t.qryDefault()->recordCount(), 2);
    EXPECT_EQ(t.dbGrid->model()->rowCount(), 2);
    // The list that was kept is shown from its first row again, not the last row that was current.
    EXPECT_EQ(t.labNavigator->text(), linha(1, 2));
    EXPECT_TRUE(t.btnAlterar->isEnabled());
    EXPECT_TRUE(t.btnAtualizar->isEnabled());

    // Once the zero row is gone, the same condition succeeds and picks up the new GAMA.
    l.b.cnx.execute("DELETE FROM CLIENTE WHERE ID = 0");
    l.b.inserir(3, "GAMA");
    l.b.dialogos.limpar();
    t.btnAtualizar->click();
    EXPECT_TRUE(l.b.dialogos.registros().empty());
    EXPECT_EQ(t.qryDefault()->recordCount(), 3);
}

TEST(TfrmDefaultConsulta, MissingDataSetsAreReported) {
    {
        Lista l(/*comTabela=*/false);
        l.b.inserir(1, "ALFA");
        // The refresh loads ALFA and so enables Alterar and Deletar. click() on a disabled button
        // does nothing and would produce no message.
        l.tela->btnAtualizar->click();
        for (QPushButton* b : {l.tela->btnNovo, l.tela->btnAlterar, l.tela->btnDeletar}) {
            l.b.dialogos.limpar();
            b->click();
            ASSERT_NE(l.b.dialogos.ultimo(), nullptr) << b->text().toStdString();
            EXPECT_EQ(l.b.dialogos.ultimo()->texto,
                      "DataSet não foi assinalado no formulário de manutenção, favor corrigir!");
        }
    }
    config::DialogosRoteiro dialogos;
    QWidget pnlMaster;
    pnlMaster.show();
    // A list with no connection reports it while being hosted, leaves the navigator label empty
    // and disables Novo.
    TfrmDefaultConsulta* t = TfrmDefaultConsulta::Manutencao(
        [&] { return std::make_unique<TfrmDefaultConsulta>(nullptr, &dialogos); }, &pnlMaster);
    ASSERT_NE(dialogos.ultimo(), nullptr);
    EXPECT_EQ(dialogos.ultimo()->texto, "DataSet não foi assinalado, favor conferir!");
    EXPECT_EQ(t->labNavigator->text(), "");
    EXPECT_FALSE(t->btnNovo->isEnabled());
}

TEST(TfrmDefaultConsulta, SairOnlyHidesTheHostedList) {
    Lista l;
    QPointer<TfrmDefaultConsulta> t = l.tela.data();
    EXPECT_EQ(t->btnSair->text(), "  Sair");
    EXPECT_EQ(t->btnSair->toolTip(), "Fechar formulário atual");
    EXPECT_EQ(t->boxPesquisa->title(), "Àrea de Pesquisa");
    t->btnSair->click();
    // Lets the events queued by the click run before the screen is looked at.
    QApplication::processEvents();
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isVisible());
    // The hidden list is still the one hosted in the panel.
    EXPECT_EQ(TfrmDefaultConsulta::Hospedada(&l.pnlMaster), t.data());
    // The next list hosted frees it, and with it the list query the table set followed.
    TfrmDefaultConsulta::Manutencao([&] { return std::make_unique<TfrmCLIENTEconsulta>(l.b); },
                                    &l.pnlMaster);
    EXPECT_FALSE(t);
}

} // namespace
