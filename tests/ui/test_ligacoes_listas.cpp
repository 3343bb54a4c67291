// Bindings for coded lists with an empty item, text lists, multi-line text and grids showing
// chosen columns.

#include "FormulariosTeste.h"

#include "ui/DataSetModel.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::testing;

namespace {

void escolher(QComboBox& c, int i) {
    c.setCurrentIndex(i);
    emit c.activated(i);
}

TEST(LigacaoCampo, CodedListWithAnEmptyItemAndTextListAndMultiLineText) {
    BancoClientes b;
    b.inserir(1, "UM");
    b.tabCLIENTE.setParam("ID", 1);
    b.tabCLIENTE.open();

    // TIPO: empty item first, then codes 0 and 1 (and the code 5 out of order).
    QComboBox tipo;
    tipo.addItems({"", "ZERO", "UM", "CINCO"});
    ui::LigarComboBox(tipo, b.tabCLIENTE, "TIPO", {std::nullopt, 0, 1, 5});
    EXPECT_EQ(tipo.currentIndex(), 0); // null shows the empty item
    escolher(tipo, 3);
    EXPECT_EQ(b.tabCLIENTE.field("TIPO").asInteger(), 5);
    escolher(tipo, 0);
    EXPECT_TRUE(b.tabCLIENTE.field("TIPO").isNull());
    b.tabCLIENTE.field("TIPO").setInteger(1);
    EXPECT_EQ(tipo.currentIndex(), 2);
    b.tabCLIENTE.field("TIPO").setInteger(7); // a code no item has
    EXPECT_EQ(tipo.currentIndex(), -1);

    // ATIVO: the item's text is stored; an empty item stores null.
    QComboBox ativo;
    ativo.addItems({"", "S", "N"});
    ui::LigarComboBoxTexto(ativo, b.tabCLIENTE, "ATIVO");
    escolher(ativo, 2);
    EXPECT_EQ(b.tabCLIENTE.field("ATIVO").asString(), "N");
    escolher(ativo, 0);
    EXPECT_TRUE(b.tabCLIENTE.field("ATIVO").isNull());
    b.tabCLIENTE.field("ATIVO").setString("S");
    EXPECT_EQ(ativo.currentText(), "S");

    QPlainTextEdit nome;
    ui::LigarPlainTextEdit(nome, b.tabCLIENTE, "NOME");
    EXPECT_EQ(nome.toPlainText(), "UM");
    nome.setPlainText("DUAS\nLINHAS");
    EXPECT_EQ(b.tabCLIENTE.field("NOME").asString(), "DUAS\nLINHAS");
    b.tabCLIENTE.post();
    EXPECT_EQ(nome.toPlainText(), "DUAS\nLINHAS");
}

TEST(LigarGrade, ShowsOnlyTheChosenColumnsUnderTheirTitles) {
    BancoClientes b;
    b.inserir(1, "UM");
    b.tabCLIENTE.setSql("SELECT * FROM CLIENTE");
    b.tabCLIENTE.open();
    QTableView grade;
    ui::DataSetModel* m = ui::LigarGrade(
        grade, &b.tabCLIENTE, {{"NOME", "Nome do Cliente"}, {"SEM_CAMPO", "X"}, {"ID", ""}});
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->columnCount(), 2); // a field the set lacks is left out
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Nome do Cliente");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "ID"); // no title: the label
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "UM");
    b.tabCLIENTE.close();
    b.tabCLIENTE.open(); // reopening keeps the choice
    EXPECT_EQ(m->columnCount(), 2);
    b.tabCLIENTE.field("ID").setDisplayLabel("Código");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Código");
}

} // namespace
