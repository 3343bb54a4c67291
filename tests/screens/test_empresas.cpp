/*
 * Drives the company list and the company registration form through their Qt widgets as an
 * operator would, against a test database. Each test then checks both what the screens show and
 * what a separate connection reads back as committed. The fixture opens the list inside a sized
 * host widget. A test queues a callback with QuandoAbrir before clicking the list button that
 * opens the form, so the callback acts on the form while that click is still being handled.
 * Answers to questions are scripted through responder beforehand, and the last recorded message is
 * read back to explain failures.
 */
#include "TelasTeste.h"

#include "data/DataSet.h"
#include "screens/FrmEMPRESAScadastro.h"
#include "screens/FrmEMPRESASmanutencao.h"
#include "ui/DataSetModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using namespace varmet;
using namespace varmet::testing;
using screens::TfrmEMPRESAScadastro;
using screens::TfrmEMPRESASmanutencao;
using Tipo = config::DialogosRoteiro::Tipo;

namespace {

// Prefix the registration form puts before a row rule's error when Confirmar fails; the
// invalid-CNPJ case compares against this plus the rule's own text.
const std::string kErroConfirmar =
    "Ocorreu o erro abaixo no processo, favor contactar suporte!\r\n\r\n";

// Keeps the host widget and a guarded pointer to the list; the QPointer would turn null if the
// list were destroyed, which the last test relies on to tell hiding from freeing.
class Empresas : public ::testing::Test {
protected:
    void abrirLista() {
        pnlMaster_.resize(900, 500);
        pnlMaster_.show();
        // Manutencao builds the list through the factory lambda and places it in pnlMaster_; the
        // static_cast relies on that factory creating a TfrmEMPRESASmanutencao.
        lista_ = static_cast<TfrmEMPRESASmanutencao*>(ui::TfrmDefaultConsulta::Manutencao(
            [this] { return std::make_unique<TfrmEMPRESASmanutencao>(b_.dtm, b_.dialogos); },
            &pnlMaster_));
        // A fatal assertion here returns only from this helper, not from the calling test.
        ASSERT_TRUE(lista_);
    }
    // Chooses an item as the operator does (the combo box reports the choice).
    static void escolher(QComboBox& c, const QString& texto) {
        const int i = c.findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        c.setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction,
        // so it is emitted by hand to run the handlers tied to the operator's choice.
        Q_EMIT c.activated(i);
    }
    // What another workstation sees: committed rows only.
    std::string gravado(const std::string& coluna, int id) {
        // A second connection opened with the same parameters sees only what the screens'
        // connection committed, so a value still pending reads as old or absent.
        data::Connection outra;
        outra.open(b_.db.params());
        data::DataSet q(outra);
        q.setSql("SELECT " + coluna + " FROM EMPRESA WHERE ID_EMPRESA = :ID");
        q.setParam("ID", id);
        q.open();
        // A missing row yields the marker "<nenhuma>", which the delete test compares against.
        return q.isEmpty() ? "<nenhuma>" : q.field(0).asString();
    }
    std::string ultimoTexto() const {
        // Falls back to "<nada>" when no dialog was recorded, so assertion messages stay
        // printable.
        return b_.dialogos.ultimo() ? b_.dialogos.ultimo()->texto : std::string("<nada>");
    }

    BancoTelas b_;
    QWidget pnlMaster_;
    QPointer<TfrmEMPRESASmanutencao> lista_;
};

TEST_F(Empresas, ListColumnsFormatsAndButtonsFollowTheRows) {
    abrirLista();
    TfrmEMPRESASmanutencao& t = *lista_;
    EXPECT_FALSE(t.boxPesquisa->isVisible());
    EXPECT_EQ(t.SQLPadrao(), "select * from empresa");
    // With an empty table only Novo is enabled; the buttons that act on a selected row start
    // disabled.
    EXPECT_FALSE(t.btnIniciarEmitente->isEnabled());
    EXPECT_FALSE(t.btnAlterar->isEnabled());
    EXPECT_FALSE(t.btnDeletar->isEnabled());
    EXPECT_TRUE(t.btnNovo->isEnabled());
    EXPECT_EQ(t.btnIniciarEmitente->toolTip(), "Selecionar Emitente marcado");

    b_.empresaCompleta(1, "ALFA TRANSPORTES");
    // Refreshing reloads the list's query, so the new row appears and the row-dependent buttons
    // become enabled.
    t.btnAtualizar->click();
    EXPECT_TRUE(t.btnIniciarEmitente->isEnabled());
    EXPECT_TRUE(t.btnAlterar->isEnabled());
    const QAbstractItemModel& m = *t.dbGrid->model();
    // The grid shows four columns, and the model returns CNPJ and phone already masked while the
    // table keeps digits only, as the inclusion test reads back.
    ASSERT_EQ(m.columnCount(), 4);
    QStringList titulos;
    for (int c = 0; c < 4; ++c)
        titulos << m.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, QStringList({"Razão Social", "CNPJ", "Telefone Fixo", "Responsável"}));
    EXPECT_EQ(m.index(0, 0).data().toString(), "ALFA TRANSPORTES");
    EXPECT_EQ(m.index(0, 1).data().toString(), "11.222.333/0001-81");
    EXPECT_EQ(m.index(0, 2).data().toString(), "(31)3333-4444");
    EXPECT_TRUE(SalvarImagem(pnlMaster_, "empresas-lista"));
}

TEST_F(Empresas, IncludeWithMasksStateMunicipalityAndRegimeThree) {
    abrirLista();
    bool confirmou = false;
    // The callback runs while btnNovo's click has the form open; confirmou records whether
    // Confirmar closed it and is checked once the click returns.
    QuandoAbrir<TfrmEMPRESAScadastro>([&](TfrmEMPRESAScadastro& c) {
        EXPECT_EQ(c.windowTitle(), "Empresas/Emitentes - Inclusão");
        // The 27 states are offered at once, while the municipality list stays empty until a state
        // is chosen.
        EXPECT_EQ(c.cbxID_CIDADES_UF->count(), 27);
        EXPECT_EQ(c.cbxID_CIDADES_IBGE->count(), 0);          // no state yet
        EXPECT_FALSE(c.edtSIMPLES_ALIQ_CREDITO->isEnabled()); // no regime yet
        EXPECT_EQ(c.spnMDFE_ID_SERIE->value(), 0);

        // A blank name is refused before any rule of the row runs.
        QTest::keyClicks(c.edtCNPJ, "123"); // an invalid CNPJ would fail in the row's rule
        c.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), "Razão Social não informada!");
        // A refused Confirmar leaves the form open for correction.
        EXPECT_TRUE(c.isVisible());

        c.edtCNPJ->clear();
        // Digits typed through the mask are shown punctuated, but the stored CNPJ read below has
        // digits only.
        QTest::keyClicks(c.edtCNPJ, "11222333000181");
        EXPECT_EQ(c.edtCNPJ->text(), "11.222.333/0001-81");
        QTest::keyClicks(c.edtRAZAOSOCIAL, "beta cargas");
        QTest::keyClicks(c.edtTELEFONE, "3133334444");
        escolher(*c.cbxID_CIDADES_UF, "MG");
        EXPECT_GT(c.cbxID_CIDADES_IBGE->count(), 800); // the municipalities of MG
        escolher(*c.cbxID_CIDADES_IBGE, "Belo Horizonte");
        escolher(*c.cbxID_REGIME, "1 - SIMPLES NACIONAL");
        EXPECT_TRUE(c.edtSIMPLES_ALIQ_CREDITO->isEnabled());
        // The rate is typed while regime 1 enables it; switching to regime 3 disables the edit,
        // and the stored rate ends as zero.
        QTest::keyClicks(c.edtSIMPLES_ALIQ_CREDITO, "2,5");
        Q_EMIT c.edtSIMPLES_ALIQ_CREDITO->editingFinished(); // taken when the edit is left
        escolher(*c.cbxID_REGIME, "3 - REGIME NORMAL");
        EXPECT_FALSE(c.edtSIMPLES_ALIQ_CREDITO->isEnabled());
        c.spnMDFE_ID_SERIE->setValue(7);
        EXPECT_TRUE(SalvarImagem(c, "empresas-cadastro"));
        c.btnConfirmar->click();
        confirmou = !c.isVisible();
    });
    lista_->btnNovo->click();
    ASSERT_TRUE(confirmou) << ultimoTexto();
    EXPECT_EQ(gravado("RAZAOSOCIAL", 1), "beta cargas"); // bound edits keep the case typed
    EXPECT_EQ(gravado("CNPJ", 1), "11222333000181");
    EXPECT_EQ(gravado("TELEFONE", 1), "3133334444");
    EXPECT_EQ(gravado("ID_CIDADES_UF", 1), "MG");
    // The municipality is stored by its code, not by the name chosen in the combo.
    EXPECT_EQ(gravado("ID_CIDADES_IBGE", 1), "3106200");
    EXPECT_EQ(gravado("ID_REGIME", 1), "3");
    // Scaling by 100 and casting compares the rate without decimal formatting: the 2,5 typed
    // earlier would read 250, so 0 shows regime 3 cleared it.
    EXPECT_EQ(gravado("CAST(SIMPLES_ALIQ_CREDITO * 100 AS INTEGER)", 1), "0");
    EXPECT_EQ(gravado("MDFE_ID_SERIE", 1), "7");
    // After inclusion the list's query is positioned on the new row.
    EXPECT_EQ(lista_->qryDefault()->field("ID_EMPRESA").asInteger(), 1); // the list is on it
    // The table is out of edit mode, so nothing is left pending after Confirmar.
    EXPECT_FALSE(b_.dtm.tabEMPRESA.editing());
}

TEST_F(Empresas, AlterShowsTheRowsStateAndRegimeAndAnInvalidCnpjKeepsTheScreenOpen) {
    b_.empresaCompleta(1, "ALFA");
    // A value with a thousands part and a negative value are written straight to the table to
    // check how the edits format them on load.
    b_.dtm.cnx_BD.execute("UPDATE EMPRESA SET SIMPLES_ALIQ_CREDITO = 1234.5, NFSE_PCISSQN = -0.25");
    abrirLista();
    bool confirmou = false;
    QuandoAbrir<TfrmEMPRESAScadastro>([&](TfrmEMPRESAScadastro& c) {
        EXPECT_EQ(c.windowTitle(), "Empresas/Emitentes - Alteração");
        EXPECT_EQ(c.edtCNPJ->text(), "11.222.333/0001-81");
        EXPECT_EQ(c.cbxID_CIDADES_UF->currentText(), "MG");
        EXPECT_EQ(c.cbxID_CIDADES_IBGE->currentText(), "Belo Horizonte");
        EXPECT_EQ(c.cbxID_REGIME->currentIndex(), 0);
        EXPECT_TRUE(c.edtSIMPLES_ALIQ_CREDITO->isEnabled());
        EXPECT_EQ(c.edtSIMPLES_ALIQ_CREDITO->text(), "1.234,50"); // ",0.00"
        EXPECT_EQ(c.edtNFSE_PCISSQN->text(), "-0,25");

        // Changing only the last check digit passes the mask but fails the row's CNPJ rule, which
        // reports through the kErroConfirmar prefix.
        c.edtCNPJ->setText("11.222.333/0001-82");
        c.btnConfirmar->click();
        EXPECT_EQ(ultimoTexto(), kErroConfirmar + "CNPJ inválido.");
        EXPECT_TRUE(c.isVisible());

        c.edtCNPJ->setText("11.222.333/0001-81");
        escolher(*c.cbxID_CIDADES_UF, "SP");
        // Choosing another state reloads the municipality list and drops the previous choice,
        // since Belo Horizonte is not among SP's entries.
        EXPECT_EQ(c.cbxID_CIDADES_IBGE->currentIndex(), -1); // not a municipality of SP
        escolher(*c.cbxID_CIDADES_IBGE, "São Paulo");
        c.btnConfirmar->click();
        confirmou = !c.isVisible();
    });
    lista_->btnAlterar->click();
    ASSERT_TRUE(confirmou) << ultimoTexto();
    EXPECT_EQ(gravado("ID_CIDADES_UF", 1), "SP");
    // The new municipality is stored by its code.
    EXPECT_EQ(gravado("ID_CIDADES_IBGE", 1), "3550308");
}

TEST_F(Empresas, DeleteConfirmedRemovesTheCompanyCancelledKeepsIt) {
    b_.empresaCompleta(1, "ALFA");
    b_.empresaCompleta(2, "BETA");
    abrirLista();
    QuandoAbrir<TfrmEMPRESAScadastro>([](TfrmEMPRESAScadastro& c) {
        EXPECT_EQ(c.windowTitle(), "Empresas/Emitentes - Exclusão");
        // In deletion mode the form's page is disabled, so only Confirmar or Cancelar act.
        EXPECT_FALSE(c.pageDefault->isEnabled());
        c.btnCancelar->click();
    });
    lista_->btnDeletar->click();
    // Cancelling the deletion leaves the company committed, as the other connection still reads
    // it.
    EXPECT_EQ(gravado("RAZAOSOCIAL", 1), "ALFA");
    // Confirming deletes the current row, which is company 1; afterwards the list holds only
    // company 2.
    QuandoAbrir<TfrmEMPRESAScadastro>([](TfrmEMPRESAScadastro& c) { c.btnConfirmar->click(); });
    lista_->btnDeletar->click();
    EXPECT_EQ(gravado("RAZAOSOCIAL", 1), "<nenhuma>");
    EXPECT_EQ(lista_->qryDefault()->recordCount(), 1);
}

TEST_F(Empresas, StartingACompany) {
    // The first company is built with an empty third argument, which the second step expects to be
    // reported as incomplete.
    b_.empresaCompleta(1, "SEM NUMERO", "");
    b_.empresaCompleta(2, "COMPLETA");
    b_.empresaCompleta(3, "SEM UF");
    // CommitRetaining makes the state's removal committed before the list opens, so the list and
    // later reads see it.
    b_.dtm.cnx_BD.execute("UPDATE EMPRESA SET ID_CIDADES_UF = NULL WHERE ID_EMPRESA = 3");
    b_.dtm.cnx_BD.CommitRetaining();
    abrirLista();
    TfrmEMPRESASmanutencao& t = *lista_;
    data::DataSet& l = *t.qryDefault();
    // locate moves the list's current row, which is the one btnIniciarEmitente acts on.
    ASSERT_TRUE(l.locate({"ID_EMPRESA"}, {std::int64_t{1}}));

    // Declined: nothing is loaded.
    b_.dialogos.responder(false);
    // responder, set just before, scripts the answer to the question this click raises; false
    // declines it.
    t.btnIniciarEmitente->click();
    ASSERT_NE(b_.dialogos.ultimo(), nullptr);
    EXPECT_EQ(b_.dialogos.ultimo()->tipo, Tipo::Pergunta);
    EXPECT_EQ(ultimoTexto(), "Deseja inicar o Emitente selecionado ?\r\n\r\nEMITENTE: SEM NUMERO");
    EXPECT_EQ(b_.dialogos.ultimo()->titulo, "Aviso!");
    // -1 is what the ID stays at while no company is started; only the final step sets it, to 2.
    EXPECT_EQ(b_.emitente.ID, -1);

    // Incomplete: the error, and no company started.
    b_.dialogos.responder(true);
    t.btnIniciarEmitente->click();
    EXPECT_EQ(ultimoTexto(), "Emitente com os dados imcompletos, favor corrigir.");
    EXPECT_EQ(b_.dialogos.ultimo()->titulo, "Erro");
    EXPECT_EQ(b_.emitente.ID, -1);
    // The company name keeps its unstarted text after the failed start.
    EXPECT_EQ(b_.emitente.RAZAO_SOCIAL, "EMPRESA: Null");
    EXPECT_TRUE(t.isVisible());

    // Without a state: the error, and nothing of it stays started (no number, no series).
    ASSERT_TRUE(l.locate({"ID_EMPRESA"}, {std::int64_t{3}}));
    b_.dialogos.responder(true);
    t.btnIniciarEmitente->click();
    EXPECT_EQ(ultimoTexto(), "Erro!!! Não foi possível estabeler a UF do Emissor");
    EXPECT_EQ(b_.emitente.ID, -1);
    EXPECT_FALSE(b_.emitente.Iniciada());
    EXPECT_EQ(b_.emitente.MDFE_ID_SERIE, -1);
    EXPECT_EQ(b_.emitente.RAZAO_SOCIAL, "EMPRESA: Null");
    EXPECT_TRUE(t.isVisible());

    // Removed meanwhile by another workstation: not found.
    ASSERT_TRUE(l.locate({"ID_EMPRESA"}, {std::int64_t{2}}));
    // The delete is left uncommitted on the test's connection, and the start then reports the row
    // as not found.
    b_.dtm.cnx_BD.execute("DELETE FROM EMPRESA WHERE ID_EMPRESA = 2");
    b_.dialogos.responder(true);
    t.btnIniciarEmitente->click();
    EXPECT_EQ(ultimoTexto(), "Emitente não localizado");
    EXPECT_EQ(b_.emitente.ID, -1);
    // Rolling back restores company 2, so the final step can start it.
    b_.dtm.cnx_BD.RollbackRetaining();

    // Complete: started, told so, and the list leaves the work area's view.
    b_.dialogos.responder(true);
    t.btnIniciarEmitente->click();
    EXPECT_EQ(ultimoTexto(), "Emitente iniciado com sucesso !\r\n\r\nEMITENTE: COMPLETA");
    EXPECT_EQ(b_.dialogos.ultimo()->icone, config::Icone::Informacao);
    EXPECT_EQ(b_.emitente.ID, 2);
    EXPECT_EQ(b_.emitente.MDFE_ID_SERIE, 0);
    // Starting a company hides the list; the QPointer staying non-null shows the widget still
    // exists.
    EXPECT_FALSE(t.isVisible());
    EXPECT_TRUE(lista_); // hidden, not freed
}

} // namespace
