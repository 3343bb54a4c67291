#include "FormulariosTeste.h"

#include "data/Value.h"
#include "ui/DataSource.h"

#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::testing;
using data::DataSetState;
using data::TOperacao;
using ui::TfrmDefaultCadastro;

namespace {

TfrmDefaultCadastro::Fabrica telaClientes(BancoClientes& b) {
    return [&b] { return std::make_unique<TfrmCLIENTEcadastro>(b.tabCLIENTE, b.dialogos); };
}

// A missing required field keeps the new row in the screen, uncommitted, with the message of a
// failed confirmation and the focus on the field's control; once typed, "Confirmar" stores,
// commits and returns the new key.
TEST(TfrmDefaultCadastro, IncluirConfirmsOnlyAValidRowAndReturnsItsKey) {
    BancoClientes b;
    b.inserir(7, "EXISTENTE");
    bool visto = false;
    QuandoAbrir<TfrmCLIENTEcadastro>([&](TfrmCLIENTEcadastro& t) {
        visto = true;
        EXPECT_EQ(t.windowTitle(), "Cadastro de Clientes - Inclusão");
        EXPECT_EQ(t.TipoOperacao(), TOperacao::TIncluir);
        EXPECT_EQ(b.tabCLIENTE.state(), DataSetState::Insert);
        EXPECT_EQ(b.tabCLIENTE.field("ID").asInt64(), 8);
        t.close();  // refused before either button
        EXPECT_TRUE(t.isVisible());

        t.edtFONE->setText("(34) 3210-1234");
        t.btnConfirmar->click();
        ASSERT_NE(b.dialogos.ultimo(), nullptr);
        EXPECT_EQ(b.dialogos.ultimo()->titulo, "Erro");
        EXPECT_EQ(b.dialogos.ultimo()->texto,
                  "Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n"
                  "\r\nO Campo \"Nome\" é obrigatório!");
        EXPECT_TRUE(t.isVisible());
        EXPECT_EQ(b.tabCLIENTE.state(), DataSetState::Insert);
        EXPECT_EQ(t.pageDefault->currentIndex(), 1);  // the page of the field came forward
        EXPECT_EQ(t.focusWidget(), t.edtNOME);
        EXPECT_EQ(b.nomeGravado(8), "<nenhum>");

        t.edtNOME->setText("NOVO CLIENTE");
        t.btnConfirmar->click();
        EXPECT_FALSE(t.isVisible());
    });
    const ui::TRetornoCadastro r = TfrmDefaultCadastro::incluir(telaClientes(b), "ID");
    ASSERT_TRUE(visto);
    EXPECT_TRUE(r.Alterado);
    EXPECT_EQ(data::KeyText(r.Identificador), "8");
    EXPECT_EQ(b.nomeGravado(8), "NOVO CLIENTE");
    b.tabCLIENTE.close();
    b.tabCLIENTE.setParam("ID", 8);
    b.tabCLIENTE.open();
    EXPECT_EQ(b.tabCLIENTE.field("FONE").asString(), "3432101234");  // the field's own rule
}

// After a failed confirmation the screen may be closed, by any way the window closes, and that
// close undoes the operation as "Cancelar" does: what was written before the failure does not
// reach the next commit. Before either button, Escape is refused like the close button.
TEST(TfrmDefaultCadastro, ClosingAfterAFailedConfirmationRollsBack) {
    const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> formas = {
        {"close button", [](QDialog& t) { t.close(); }},
        {"Escape", [](QDialog& t) { QTest::keyClick(&t, Qt::Key_Escape); }},
        {"reject", [](QDialog& t) { t.reject(); }},
    };
    for (const auto& [nome, fechar] : formas) {
        SCOPED_TRACE(nome);
        BancoClientes b;
        b.inserir(1, "PRIMEIRO");
        QuandoAbrir<TfrmCLIENTEcadastro>([&, fechar = fechar](TfrmCLIENTEcadastro& t) {
            fechar(t);  // refused before either button
            EXPECT_TRUE(t.isVisible());
            // A change written before the failure: pending work of the transaction.
            b.cnx.execute("UPDATE CLIENTE SET NOME = 'ESCRITO ANTES' WHERE ID = 1");
            t.edtNOME->clear();  // required: the post fails
            t.btnConfirmar->click();
            EXPECT_TRUE(t.isVisible());
            EXPECT_TRUE(t.FecharOK());
            fechar(t);
            EXPECT_FALSE(t.isVisible());
        });
        const ui::TRetornoCadastro r =
            TfrmDefaultCadastro::alterar(telaClientes(b), "ID", data::Value(std::int64_t{1}));
        EXPECT_FALSE(r.Alterado);
        EXPECT_EQ(b.tabCLIENTE.state(), DataSetState::Browse);
        b.cnx.CommitRetaining();  // whatever another screen commits next
        EXPECT_EQ(b.nomeGravado(1), "PRIMEIRO");
    }
}

TEST(TfrmDefaultCadastro, AlterarStoresAndExcluirCancelledKeepsTheRow) {
    BancoClientes b;
    b.inserir(3, "ANTIGO");
    QuandoAbrir<TfrmCLIENTEcadastro>([&](TfrmCLIENTEcadastro& t) {
        EXPECT_EQ(t.windowTitle(), "Cadastro de Clientes - Alteração");
        EXPECT_EQ(t.edtNOME->text(), "ANTIGO");
        EXPECT_EQ(b.tabCLIENTE.state(), DataSetState::Browse);
        t.edtNOME->setText("NOVO NOME");  // typing starts the edit
        EXPECT_EQ(b.tabCLIENTE.state(), DataSetState::Edit);
        t.btnConfirmar->click();
    });
    ui::TRetornoCadastro r =
        TfrmDefaultCadastro::alterar(telaClientes(b), "ID", data::Value(std::string("3")));
    EXPECT_TRUE(r.Alterado);
    EXPECT_EQ(data::KeyText(r.Identificador), "3");
    EXPECT_EQ(b.nomeGravado(3), "NOVO NOME");

    QuandoAbrir<TfrmCLIENTEcadastro>([&](TfrmCLIENTEcadastro& t) {
        EXPECT_EQ(t.windowTitle(), "Cadastro de Clientes - Exclusão");
        EXPECT_FALSE(t.pageDefault->isEnabled());
        EXPECT_EQ(b.tabCLIENTE.state(), DataSetState::Edit);
        t.btnCancelar->click();
    });
    r = TfrmDefaultCadastro::excluir(telaClientes(b), "ID", data::Value(std::int64_t{3}));
    EXPECT_FALSE(r.Alterado);
    EXPECT_EQ(b.tabCLIENTE.state(), DataSetState::Browse);
    EXPECT_EQ(b.nomeGravado(3), "NOVO NOME");

    QuandoAbrir<TfrmCLIENTEcadastro>([&](TfrmCLIENTEcadastro& t) { t.btnConfirmar->click(); });
    r = TfrmDefaultCadastro::excluir(telaClientes(b), "ID", data::Value(std::int64_t{3}));
    EXPECT_TRUE(r.Alterado);
    EXPECT_TRUE(data::IsNull(r.Identificador));  // only inclusions and alterations return it
    EXPECT_EQ(b.nomeGravado(3), "<nenhum>");
}

TEST(TfrmDefaultCadastro, ScreenWithoutDataSetOrRowIsRefused) {
    BancoClientes b;
    const auto mensagem = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<nenhuma>";
    };
    EXPECT_EQ(mensagem([] { TfrmDefaultCadastro::incluir({}, "ID"); }),
              "DataSet não foi setado na tela de cadastro, favor corrigir.");
    EXPECT_EQ(mensagem([&] {
                  TfrmDefaultCadastro::incluir(
                      [&] {
                          auto t = std::make_unique<TfrmCLIENTEcadastro>(b.tabCLIENTE, b.dialogos);
                          t->dtsDefault->setDataSet(nullptr);
                          return t;
                      },
                      "ID");
              }),
              "DataSet não foi assinalado no formulário de cadastro, favor corrigir.");
    // A row removed meanwhile is not edited into a new one.
    EXPECT_EQ(mensagem([&] {
                  TfrmDefaultCadastro::alterar(telaClientes(b), "ID", data::Value(std::int64_t{99}));
              }),
              "Registro não encontrado.");
}

TEST(TfrmDefaultCadastro, ButtonsAndStatusBar) {
    BancoClientes b;
    TfrmCLIENTEcadastro t(b.tabCLIENTE, b.dialogos);
    EXPECT_EQ(t.btnConfirmar->text(), "Confirmar");
    EXPECT_EQ(t.btnCancelar->text(), "Cancelar");
    EXPECT_EQ(t.btnConfirmar->size(), QSize(110, 27));
    EXPECT_EQ(t.btnConfirmar->toolTip(), "Confirma operação atual");
    EXPECT_EQ(t.btnCancelar->toolTip(), "Cancela operação atual");
    EXPECT_EQ(t.pageDefault->tabText(0), "Principal");
    QStatusTipEvent dica("Cancela operação atual");
    QApplication::sendEvent(&t, &dica);
    EXPECT_EQ(t.statDefault->currentMessage(), "Cancela operação atual");
}

} // namespace
