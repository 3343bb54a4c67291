/*
 * Tests of form widgets against a BancoClientes database: input masks, the TfrmDefaultClean
 * dialog's keyboard and closing rules, PosicaoInicialJanela, controls bound to dataset fields, and
 * DataSetModel in a grid. Each test builds its own database, datasets and widgets, so nothing
 * carries from one test to the next. Bound controls and the grid model are checked both ways:
 * moving, editing, posting or cancelling the dataset updates the widgets, and the operator's
 * actions write into the current row.
 */
#include "FormulariosTeste.h"

#include "data/ReabrirQuery.h"
#include "ui/DataSetModel.h"
#include "ui/FrmDefaultClean.h"
#include "ui/MascarasEdit.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::testing;
using ui::MascaraEdit;

namespace {

// What the operator sees after typing each piece, and where the caret is.
struct Digitacao {
    // Keys sent in one batch; the expected text and caret are cumulative, after all earlier steps
    // of the same case.
    const char* teclas;
    const char* texto;
    int cursor;
};

// Example from TELEFONE: after "3" the text is "3-" but the caret is 1, before the dash, not at
// the end of the text.
TEST(MascarasEdit, TypingKeepsTheCaretAfterTheLastCharacterTyped) {
    const struct {
        MascaraEdit mascara;
        std::vector<Digitacao> passos;
    } casos[] = {
        {MascaraEdit::CNPJ,
         {{"123456780001", "12.345.678/0001-", 15}, {"9", "12.345.678/0001-9", 17},
          {"5", "12.345.678/0001-95", 18}}},
        {MascaraEdit::CPF, {{"123456", "123.456.", 7}, {"789", "123.456.789-", 11},
                            {"01", "123.456.789-01", 14}}},
        {MascaraEdit::CPFCNPJ, {{"12345678901", "123.456.789-01", 14},
                                {"234", "12.345.678/9012-34", 18}}},
        {MascaraEdit::CEP, {{"12345", "12345", 5}, {"678", "12345-678", 9}}},
        {MascaraEdit::TELEFONE, {{"3", "3-", 1}, {"4321", "34321-", 5},
                                 {"01234", "(34)3210-1234", 13}}},
    };
    for (const auto& caso : casos) {
        // A fresh edit per case, so each mask starts from empty text.
        QLineEdit edit;
        ui::LigarMascara(edit, caso.mascara);
        for (const auto& p : caso.passos) {
            QTest::keyClicks(&edit, p.teclas);
            EXPECT_EQ(edit.text(), p.texto) << p.teclas;
            EXPECT_EQ(edit.cursorPosition(), p.cursor) << p.texto;
        }
    }
}

class Dialogo final : public ui::TfrmDefaultClean {
public:
    // The edits are parented to pnlCorpo, which owns and frees them; the raw pointers only name
    // them.
    Dialogo() {
        auto* l = new QVBoxLayout(pnlCorpo);
        for (QLineEdit** e : {&primeiro, &segundo, &senha}) {
            *e = new QLineEdit(pnlCorpo);
            l->addWidget(*e);
        }
        senha->setEchoMode(QLineEdit::Password);
    }
    QLineEdit* primeiro;
    QLineEdit* segundo;
    QLineEdit* senha;
};

TEST(TfrmDefault, EnterMovesOnPlainEditsTypeInCapitalsClosesOnlyByItsButtons) {
    QScreen* tela = QApplication::primaryScreen();
    ASSERT_NE(tela, nullptr);
    BancoClientes b;  // a bound edit keeps the case typed
    b.tabCLIENTE.open();
    Dialogo d;
    // Bound edit: typing writes straight into the open tabCLIENTE field NOME.
    auto* ligada = new QLineEdit(d.pnlCorpo);
    ui::LigarEdit(*ligada, b.tabCLIENTE, "NOME");
    // Exempts segundo from capitals, checked with the e-mail address below.
    ui::EntradaLivre(*d.segundo);
    d.resize(400, 300);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // With no owner rectangle the position depends only on the screen and the 400x300 size.
    EXPECT_EQ(d.pos(), ui::PosicaoInicialJanela(tela->geometry(), {}, {400, 300}));

    d.primeiro->setFocus();
    QTest::keyClicks(d.primeiro, "acao ");
    // A key event carrying only text, so upper-casing is checked on a character keyClicks cannot
    // send.
    QKeyEvent cedilha(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "ç");
    QApplication::sendEvent(d.primeiro, &cedilha);
    EXPECT_EQ(d.primeiro->text(), "ACAO Ç");
    // Ctrl+Enter keeps the focus; plain Return and keypad Enter move to the next edit.
    QTest::keyClick(d.primeiro, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(d.focusWidget(), d.primeiro);  // Ctrl+Enter stays
    QTest::keyClick(d.primeiro, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.segundo);
    QTest::keyClicks(d.segundo, "nfe@empresa.com");
    EXPECT_EQ(d.segundo->text(), "nfe@empresa.com");  // kept out of the capitals
    QTest::keyClick(d.segundo, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(d.focusWidget(), d.senha);
    QTest::keyClicks(d.senha, "Segredo");
    EXPECT_EQ(d.senha->text(), "Segredo");
    QTest::keyClicks(ligada, "Nome");
    EXPECT_EQ(ligada->text(), "Nome");
    EXPECT_EQ(b.tabCLIENTE.field("NOME").asString(), "Nome");

    d.close();  // refused until a button says so
    EXPECT_TRUE(d.isVisible());
    // Escape is refused just as close() is; only btnCancelar or btnConfirmar closes.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.btnCancelar->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Cancelling leaves Alterado false; confirming sets it, as the second dialog shows.
    EXPECT_FALSE(d.Alterado());

    Dialogo confirmado;
    confirmado.show();
    confirmado.btnConfirmar->click();
    EXPECT_EQ(confirmado.result(), QDialog::Accepted);
    EXPECT_TRUE(confirmado.Alterado());
}

// Traced: 500x539 on 800x600 centres to ((800-500)/2, (600-539)/2) = (150, 30); at 540 high or
// more it goes to (0, 0) even with an owner. On 1024x768 it centres to (262, 114); with an owner
// 200x100 centres on it: 100+(400-200)/2 = 200, 100+(300-100)/2 = 200.
TEST(TfrmDefault, TallFormsOnAn800x600ScreenOpenAtTheTopLeftCorner) {
    const QRect vga(0, 0, 800, 600), maior(0, 0, 1024, 768), dono(100, 100, 400, 300);
    EXPECT_EQ(ui::PosicaoInicialJanela(vga, {}, {500, 540}), QPoint(0, 0));
    EXPECT_EQ(ui::PosicaoInicialJanela(vga, dono, {500, 560}), QPoint(0, 0));
    EXPECT_EQ(ui::PosicaoInicialJanela(vga, {}, {500, 539}), QPoint(150, 30));
    EXPECT_EQ(ui::PosicaoInicialJanela(maior, {}, {500, 540}), QPoint(262, 114));
    EXPECT_EQ(ui::PosicaoInicialJanela(maior, dono, {200, 100}), QPoint(200, 200));  // on the owner
}

// Bound controls show the current row, follow it, and write what the operator does.
TEST(LigacaoCampo, ControlsFollowTheRowAndWriteWhatIsDone) {
    BancoClientes b;
    b.inserir(1, "ALFA");
    b.inserir(2, "BETA");
    // Only row 1 gets values; row 2 keeps nulls to check blank display.
    data::Command(b.cnx, "UPDATE CLIENTE SET ATIVO = 'S', TIPO = 1, NASCIMENTO = '2001-02-03' "
                         "WHERE ID = 1")
        .execute();
    data::DataSet q(b.cnx, "qryCLIENTE");
    q.setSql("SELECT * FROM CLIENTE ORDER BY ID");
    q.open();
    QWidget tela;
    auto* nome = new QLineEdit(&tela);
    auto* ativo = new QCheckBox(&tela);
    auto* tipo = new QComboBox(&tela);
    tipo->addItems({"Zero", "Um", "Dois"});
    auto* nascimento = new QDateEdit(&tela);
    // The minimum date stands for null: a null field shows it, and setting it writes null.
    nascimento->setMinimumDate(QDate(1900, 1, 1));
    ui::LigarEdit(*nome, q, "NOME");
    ui::LigarCheckBox(*ativo, q, "ATIVO");
    ui::LigarComboBox(*tipo, q, "TIPO");
    ui::LigarDateTimeEdit(*nascimento, q, "NASCIMENTO");

    EXPECT_EQ(nome->text(), "ALFA");
    EXPECT_TRUE(ativo->isChecked());
    EXPECT_EQ(tipo->currentIndex(), 1);
    EXPECT_EQ(nascimento->date(), QDate(2001, 2, 3));
    q.next();
    EXPECT_EQ(nome->text(), "BETA");
    EXPECT_FALSE(ativo->isChecked());
    // A null TIPO selects no item.
    EXPECT_EQ(tipo->currentIndex(), -1);
    EXPECT_EQ(nascimento->date(), QDate(1900, 1, 1));  // null: shown blank
    EXPECT_EQ(q.state(), data::DataSetState::Browse);

    ativo->click();
    EXPECT_EQ(q.state(), data::DataSetState::Edit);
    tipo->setCurrentIndex(2);
    // Emitted by hand, since setCurrentIndex does not emit activated in Qt.
    emit tipo->activated(2);
    nascimento->setDate(QDate(1999, 12, 31));
    // Post, reopen and go to the last row, so the values are read back from the table rather than
    // the edit buffer.
    q.post();
    q.close();
    q.open();
    q.last();
    EXPECT_EQ(q.field("ATIVO").asString(), "S");
    EXPECT_EQ(q.field("TIPO").asInt64(), 2);
    EXPECT_EQ(q.field("NASCIMENTO").text(), "31/12/1999");

    ativo->click();
    nascimento->setDate(nascimento->minimumDate());
    EXPECT_EQ(q.field("ATIVO").asString(), "N");
    EXPECT_TRUE(q.field("NASCIMENTO").isNull());
    // Cancel discards the unposted changes and the controls show the row again.
    q.cancel();
    EXPECT_TRUE(ativo->isChecked());  // the row's values come back
    EXPECT_EQ(nascimento->date(), QDate(1999, 12, 31));
}

// The grid model follows every change of its dataset (checked by Qt's own model tester) and
// shows display labels and display texts.
TEST(DataSetModel, FollowsTheDataSet) {
    BancoClientes b;
    b.inserir(1, "ALFA");
    b.inserir(2, "BETA");
    data::DataSet q(b.cnx, "qryCLIENTE");
    q.setSql("SELECT * FROM CLIENTE ORDER BY ID");
    q.prepare();
    // An empty phone shows "-"; "3432101234" shows "(34)3210-1234".
    q.field("FONE").onGetText = data::TFieldGetFoneFormat;
    q.field("FONE").setDisplayLabel("Telefone");
    // With ID hidden, column 0 is NOME and five columns remain.
    q.field("ID").setVisible(false);
    QTableView grade;
    ui::DataSetModel* m = ui::LigarGrade(grade, &q);
    // Warning mode: faults the tester finds are logged rather than aborting the run.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(m->rowCount(), 0);
    q.open();
    ASSERT_EQ(m->rowCount(), 2);
    ASSERT_EQ(m->columnCount(), 5);  // ID hidden
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Telefone");
    EXPECT_EQ(m->index(0, 0).data().toString(), "ALFA");
    EXPECT_EQ(m->index(0, 1).data().toString(), "-");

    q.append();
    q.field("ID").setInteger(3);
    q.field("NOME").setString("GAMA");
    q.field("FONE").setString("3432101234");
    EXPECT_EQ(m->rowCount(), 3);
    // Appending adds a row and moves the grid's current index onto it.
    EXPECT_EQ(grade.currentIndex().row(), 2);
    q.post();
    EXPECT_EQ(m->index(2, 1).data().toString(), "(34)3210-1234");

    grade.setCurrentIndex(m->index(0, 0));  // the operator picks a row
    // Grid row 0 is dataset record 1.
    EXPECT_EQ(q.recNo(), 1);
    q.deleteRecord();
    EXPECT_EQ(m->rowCount(), 2);
    q.append();
    // Cancelling an appended row removes it from the model again.
    q.cancel();
    EXPECT_EQ(m->rowCount(), 2);
    q.close();
    // A closed dataset has neither rows nor columns.
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(m->columnCount(), 0);
}

} // namespace
