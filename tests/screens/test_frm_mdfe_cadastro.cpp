/*
 * Exercises the road and water manifest registration form against a test database. Each test
 * registers an AoAbrir callback that drives the form while a static entry point (incluir, alterar,
 * excluir or RegistroDefault) has it open; the test then checks the returned result and reads
 * stored values back. The CT-e, NF-e and insurance sub-form hooks are replaced by lambdas that
 * append rows straight to the detail sets, so those lists fill without other windows. Tela bundles
 * the database helper, the scripted dialog recorder and the form factory. Tests roll back pending
 * work before reading, so only committed values are compared.
 */
#include "TelaMDFETeste.h"

#include "config/ConfigINI.h"
#include "data/CadastroMDFE.h"
#include "data/DtmDefault.h"
#include "screens/mdfe/FrmMDFEcadastro.h"
#include "screens/mdfe/FrmMDFEreboqueCADASTRO.h"
#include "tests/lifecycle/BancoManifestos.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>

using namespace varmet;
using namespace varmet::testing;
using data::DataSet;
using data::DataSetState;
using screens::TfrmMDFEcadastro;

namespace {

// Per-test bundle; the factory hands dialogos to the screen by address, so a Tela must outlive
// every form it creates.
struct Tela {
    BancoManifestos b;
    config::DialogosRoteiro dialogos;

    ui::TfrmDefaultCadastro::Fabrica fabrica() {
        // The factory is passed to the static entry points, which build the form through it for
        // each call.
        return TfrmMDFEcadastro::FabricaCadastro(b.dtmDefault(), b.dtm(), &dialogos);
    }
    std::string mensagem() const {
        return dialogos.ultimo() ? dialogos.ultimo()->texto : std::string("<nenhuma>");
    }
    // One value of what the database holds (after the test undid whatever was pending).
    std::string valor(const std::string& sql) {
        // The query runs on the manifest's own connection, so it also sees rows not yet committed
        // unless the test rolled back first; the pending CT-e count in the ordering test relies on
        // this.
        DataSet q(b.cnx());
        q.setSql(sql);
        q.open();
        // "<nenhum>" marks an empty result, and count queries return "0" rather than this.
        return q.isEmpty() ? "<nenhum>" : q.field(0).asString();
    }
};

bool visivel(QTabWidget* abas, QWidget* pagina) {
    // isTabVisible takes an index, so the page widget is first mapped to its tab position.
    return abas->isTabVisible(abas->indexOf(pagina));
}

// The sub-forms' part, done here directly on the sets: a CT-e, an NF-e, an insurance.
void novoDocumento(DataSet& ds, const std::string& chave) {
    // Only the key is filled; the unloading state and municipality stored with the CT-e come from
    // elsewhere, as the inclusion test's read shows.
    ds.append();
    ds.field("ID_CHAVE").setString(chave);
    ds.post();
}
void novoSeguro(DataSet& ds) {
    ds.append();
    ds.field("ID_RESPONSAVEL").setInteger(0);
    ds.field("NOME").setString("SEGURADORA");
    ds.field("CNPJ").setString("23.259.427/0001-04");
    ds.field("APOLICE").setString("AP1");
    ds.post();
}

// The operator enters a carrier's road manifest: loading and unloading places, vehicle, a
// driver, a CIOT, a CT-e under the unloading municipality, insurance and totals.
TEST(TfrmMDFEcadastro, IncluirStoresARoadManifestWithItsLists) {
    Tela t;
    auto& d = t.b.dtm();
    // The callback runs while incluir below has the form open; the checks after incluir rely on it
    // having run and closed the form.
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        // Replacing the sub-form hooks makes the CT-e and insurance Incluir buttons add rows
        // directly.
        f.SubFormularios.cteNovo = [&] { novoDocumento(d.tabMDFE_CTE, ChaveDocumento("57", 7)); };
        f.SubFormularios.seguroNovo = [&] { novoSeguro(d.tabMDFE_SEGUROS); };
        EXPECT_EQ(d.tabMDFE.state(), DataSetState::Insert);
        // On an empty table the new manifest shows number 1, and the returned identifier below
        // shows that number is kept rather than advanced again.
        EXPECT_EQ(f.edtID_MDFE->text(), "1");
        EXPECT_EQ(f.edtModelo->text(), "58");
        EXPECT_EQ(f.cbxID_UF_INICIAL->currentText(), "MG"); // the company's state
        EXPECT_TRUE(visivel(f.pageDefault, f.tabRodoviario));
        EXPECT_FALSE(visivel(f.pageDefault, f.tabAquaviario));
        EXPECT_TRUE(visivel(f.pageINFdoc, f.tabCTe));
        EXPECT_FALSE(visivel(f.pageINFdoc, f.tabNFe));
        EXPECT_FALSE(f.lstCarregamento.btnExcluir->isEnabled());

        EscolherTexto(*f.cbxCarregamentoUF, "MG");
        EscolherCodigo(*f.cbxCarregamentoMunicipio, 3106200);
        f.lstCarregamento.btnIncluir->click();
        // The manifest was stored before its first loading place and stays in edit mode.
        EXPECT_EQ(d.tabMDFE.state(), DataSetState::Edit);
        // The count reads the form's connection, so the stored manifest is visible before any
        // commit.
        EXPECT_EQ(t.valor("SELECT COUNT(*) FROM MDFE WHERE ID_MDFE = 1"), "1");
        ASSERT_EQ(d.tabMDFE_LOCAL_CARREGAMENTO.recordCount(), 1);
        const QAbstractItemModel* grade = f.lstCarregamento.grade->model();
        EXPECT_EQ(grade->data(grade->index(0, 0)).toString().toStdString(), "Belo Horizonte");
        EXPECT_EQ(grade->headerData(0, Qt::Horizontal).toString().toStdString(), "Município");
        EXPECT_TRUE(f.lstCarregamento.btnExcluir->isEnabled());

        EscolherTexto(*f.cbxPercursoUF, "SP");
        f.lstPercurso.btnIncluir->click();
        EscolherTexto(*f.cbxID_UF_FINAL, "SC");
        // Choosing the final state also selects it as the unloading state, ready for the
        // municipality.
        EXPECT_EQ(f.cbxDescargaUF->currentText(), "SC");
        EscolherCodigo(*f.cbxDescargaMunicipio, 4205407);
        f.lstDescarga.btnIncluir->click();

        Escolher(*f.cbxVEICULO_TIPO_CARROCERIA, 2);
        Escolher(*f.cbxVEICULO_TIPO_RODADO, 3);
        // Lowercase typing ends stored uppercase, as the read of ABC1D23 shows.
        QTest::keyClicks(f.edtVEICULO_PLACA, "abc1d23");
        // A comma decimal is entered and later read back from the database as 8000.5.
        Digitar(*f.edtVEICULO_TARA, "8000,5");
        EscolherTexto(*f.cbxVEICULO_UF, "MG");
        QTest::keyClicks(f.edtCondutorNome, "joao da silva");
        f.edtCondutorCPF->setText("11144477735");
        // setText passes through the CPF mask, which punctuates the eleven digits; the driver
        // table stores digits only.
        EXPECT_EQ(f.edtCondutorCPF->text(), "111.444.777-35");
        f.lstCondutores.btnIncluir->click();
        f.edtCIOT->setText("123456789012");
        f.edtCIOTDocumento->setText("11144477735");
        f.lstCIOT.btnIncluir->click();
        // The CT-e goes in under the unloading municipality chosen above, so the stored CT-e
        // carries SC and 4205407.
        f.lstCTe.btnIncluir->click();
        f.lstSeguros.btnIncluir->click();
        Digitar(*f.edtTOTF_VLR_TOT_MERCADORIA, "1.234,5");
        // The money edit shows two decimals and groups thousands; the database reads 1234.5.
        EXPECT_EQ(f.edtTOTF_VLR_TOT_MERCADORIA->text(), "1.234,50");
        Escolher(*f.cbxTOTF_COD_UNIDADE, 1); // "TON"
        f.memINF_ADIC_FISCO->setPlainText("linha 1\nlinha 2");

        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << t.mensagem();
    });
    // incluir builds the form through the factory, waits until it closes and returns whether a
    // manifest was stored and its key.
    const ui::TRetornoCadastro r = ui::TfrmDefaultCadastro::incluir(t.fabrica(), "ID_MDFE");
    EXPECT_TRUE(r.Alterado);
    EXPECT_EQ(data::KeyText(r.Identificador), "1"); // the first number, not one past it
    t.b.cnx().RollbackRetaining();                  // only what was committed stays

    // Every list row carries company, series and manifest number, so one WHERE clause serves each
    // table.
    const std::string onde = " WHERE ID_EMPRESA = 1 AND ID_SERIE = 1 AND ID_MDFE = 1";
    EXPECT_EQ(t.valor("SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1"), "1");
    EXPECT_EQ(t.valor("SELECT VEICULO_PLACA FROM MDFE" + onde), "ABC1D23");
    EXPECT_EQ(t.valor("SELECT VEICULO_TARA FROM MDFE" + onde), "8000.5");
    EXPECT_EQ(
        t.valor("SELECT VEICULO_TIPO_CARROCERIA || '/' || VEICULO_TIPO_RODADO FROM MDFE" + onde),
        "2/3");
    EXPECT_EQ(t.valor("SELECT TOTF_VLR_TOT_MERCADORIA FROM MDFE" + onde), "1234.5");
    EXPECT_EQ(t.valor("SELECT TOTF_COD_UNIDADE FROM MDFE" + onde), "1");
    EXPECT_EQ(t.valor("SELECT ID_UF_FINAL FROM MDFE" + onde), "SC");
    // The line break typed in the memo is stored unchanged.
    EXPECT_EQ(t.valor("SELECT INF_ADIC_FISCO FROM MDFE" + onde), "linha 1\nlinha 2");
    EXPECT_EQ(t.valor("SELECT ID_UF || ID_MUNICIPIO FROM MDFE_LOCAL_CARREGAMENTO" + onde),
              "MG3106200");
    EXPECT_EQ(t.valor("SELECT ID_UF FROM MDFE_UF_PERCURSO" + onde), "SP");
    EXPECT_EQ(t.valor("SELECT NOME || '/' || ID_CPF FROM MDFE_CONDUTORES" + onde),
              "JOAO DA SILVA/11144477735");
    EXPECT_EQ(t.valor("SELECT CIOT || '/' || CNPJ FROM MDFE_CIOT" + onde),
              "123456789012/11144477735");
    EXPECT_EQ(
        t.valor("SELECT ID_CIDADES_UF || ID_CIDADES_IBGE || '/' || ID_CHAVE FROM MDFE_CTE" + onde),
        "SC4205407/" + ChaveDocumento("57", 7));
    EXPECT_EQ(t.valor("SELECT COUNT(*) FROM MDFE_SEGUROS" + onde), "1");
}

// Each check of a new manifest stops "Confirmar" with its message; nothing is committed and
// the screen stays open until the manifest is complete.
TEST(TfrmMDFEcadastro, ConfirmingANewManifestChecksItInOrder) {
    Tela t;
    auto& d = t.b.dtm();
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        f.SubFormularios.cteNovo = [&] { novoDocumento(d.tabMDFE_CTE, ChaveDocumento("57", 1)); };
        f.SubFormularios.nfeNovo = [&] { novoDocumento(d.tabMDFE_NFE, ChaveDocumento("55", 2)); };
        f.SubFormularios.seguroNovo = [&] { novoSeguro(d.tabMDFE_SEGUROS); };
        const auto confirmarFalha = [&](const std::string& esperada) {
            f.btnConfirmar->click();
            EXPECT_EQ(t.mensagem(), esperada);
            EXPECT_TRUE(f.isVisible());
        };
        // Each step fixes only what the previous message asked for, so the sequence of messages
        // pins down the order in which Confirmar runs its checks.
        confirmarFalha("Favor informar ao menos 1 local de carregamento.");
        EscolherTexto(*f.cbxCarregamentoUF, "MG");
        EscolherCodigo(*f.cbxCarregamentoMunicipio, 3106200);
        f.lstCarregamento.btnIncluir->click();
        confirmarFalha("Favor informar o local de descarregamento.");
        EscolherTexto(*f.cbxID_UF_FINAL, "SC");
        confirmarFalha("Favor informar o tipo de carroceria do veículo.");
        Escolher(*f.cbxVEICULO_TIPO_CARROCERIA, 1);
        confirmarFalha("Favor informar o tipo a Placa do veículo.");
        f.edtVEICULO_PLACA->setText("ABC1D23");
        confirmarFalha("Favor informar o tipo a Tara do veículo.");
        Digitar(*f.edtVEICULO_TARA, "100");
        confirmarFalha("Favor informar a UF do veículo.");
        EscolherTexto(*f.cbxVEICULO_UF, "MG");
        confirmarFalha("Favor informar o tipo rodado do veículo.");
        Escolher(*f.cbxVEICULO_TIPO_RODADO, 1);
        confirmarFalha("Favor informar ao menos 1 condutor.");
        f.edtCondutorNome->setText("MOTORISTA");
        f.edtCondutorCPF->setText("11144477735");
        f.lstCondutores.btnIncluir->click();
        confirmarFalha("Favor informar ao menos 1 CIOT.");

        // A non-carrier issuer needs neither CIOT nor insurance, but an NF-e.
        Escolher(*f.cbxID_TIPO_EMITENTE, 1);
        // Issuer type index 1 swaps the document page from CT-e to NF-e, and the CIOT check no
        // longer applies: the next message asks for an NF-e.
        EXPECT_FALSE(visivel(f.pageINFdoc, f.tabCTe));
        EXPECT_TRUE(visivel(f.pageINFdoc, f.tabNFe));
        confirmarFalha("Favor informar ao menos uma NF-e.");
        // Back at index 0, CIOT, CT-e and insurance are required again.
        Escolher(*f.cbxID_TIPO_EMITENTE, 0);
        f.edtCIOT->setText("123456789012");
        f.edtCIOTDocumento->setText("11144477735");
        f.lstCIOT.btnIncluir->click();
        // The unloading municipality is added before the CT-e because the CT-e list refuses to add
        // without one, as the list rules test shows.
        EscolherCodigo(*f.cbxDescargaMunicipio, 4205407);
        f.lstDescarga.btnIncluir->click();
        confirmarFalha("Favor informar ao menos um CT-e.");
        f.lstCTe.btnIncluir->click();
        confirmarFalha("Favor informar os dados do Seguro.");
        // The owner's fields are required once the owner is not the issuer.
        f.chkEMI_N_PROP->setChecked(true);
        // Insurance is added with the owner box still checked, so the next Confirmar fails on the
        // owner's fields.
        f.lstSeguros.btnIncluir->click();
        f.btnConfirmar->click();
        // This failure comes from a data rule rather than the screen's own checks, so it carries
        // the support prefix and names the field in quotes.
        EXPECT_NE(t.mensagem().find("favor contactar suporte!"), std::string::npos);
        EXPECT_NE(t.mensagem().find("\"Tipo de Proprietário\""), std::string::npos) << t.mensagem();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(t.valor("SELECT COUNT(*) FROM MDFE_CTE"), "1"); // pending, not committed
        f.chkEMI_N_PROP->setChecked(false);
        // Another manifest took a higher number meanwhile: this one is stored after it, with
        // its lists.
        t.b.cnx().execute("INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
                          "VALUES (1, 5, 1, CURRENT_TIMESTAMP)");
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << t.mensagem();
    });
    const ui::TRetornoCadastro r = ui::TfrmDefaultCadastro::incluir(t.fabrica(), "ID_MDFE");
    EXPECT_TRUE(r.Alterado);
    // 6 is the highest number present at confirm time, 5, plus one, not the number given when the
    // form opened.
    EXPECT_EQ(data::KeyText(r.Identificador), "6");
    EXPECT_FALSE(d.tabMDFE.active()); // closed with the screen, lists included
    EXPECT_FALSE(d.tabMDFE_CTE.active());
    t.b.cnx().RollbackRetaining();
    EXPECT_EQ(t.valor("SELECT COUNT(*) || '/' || MIN(ID_MDFE) || '/' || MAX(ID_MDFE) FROM MDFE"),
              "2/5/6");
    // LIST joins every row's ID_MDFE; a lone "6" means each list holds its single row and it
    // followed the manifest to number 6.
    for (const char* lista : {"MDFE_LOCAL_CARREGAMENTO", "MDFE_LOCAL_DESCARREGAMENTO", "MDFE_CTE",
                              "MDFE_CONDUTORES", "MDFE_CIOT", "MDFE_SEGUROS"}) {
        EXPECT_EQ(t.valor(std::string("SELECT LIST(ID_MDFE) FROM ") + lista), "6") << lista;
    }
}

// The same checks without a window: a water manifest needs no vehicle and no driver; the
// non-carrier issuer is accepted with an NF-e and without CIOT or insurance.
TEST(TfrmMDFEcadastro, WaterAndNonCarrierManifestsNeedLess) {
    BancoManifestos b;
    auto& d = b.dtm();
    // ConferirMDFE reports a failed check by throwing; the lambda turns that into its message, or
    // "aceito" when nothing is thrown.
    const auto conferir = [&]() -> std::string {
        try {
            data::ConferirMDFE(d);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "aceito";
    };
    // ID_MODALIDADE 2 is the value the screen stores when its mode combo is set to index 1, as the
    // list rules test shows.
    b.novo({{"ID_MODALIDADE", 2}, {"ID_UF_FINAL", "PA"}, {"ID_TIPO_EMITENTE", 1}});
    b.linha(d.tabMDFE_LOCAL_CARREGAMENTO,
            {{"ID_UF", "AM"}, {"ID_MUNICIPIO", 1302603}, {"DTHR", d.Agora()}});
    // No vehicle or driver is asked for in this mode; the first missing item is the NF-e.
    EXPECT_EQ(conferir(), "Favor informar ao menos uma NF-e.");
    b.descarga(1501402, "PA");
    b.linha(d.tabMDFE_NFE, {{"ID_CHAVE", ChaveDocumento("55", 3)}});
    EXPECT_EQ(conferir(), "aceito");
    // Setting the issuer type back to 0 on the same manifest makes the CT-e check apply.
    d.tabMDFE.edit();
    d.tabMDFE.field("ID_TIPO_EMITENTE").setInteger(0);
    EXPECT_EQ(conferir(), "Favor informar ao menos um CT-e.");
}

// The screen's own list rules: a driver's CPF, the CT-e's municipality, the buttons that
// follow their lists, deleting, and a failed row that leaves the list as it was.
TEST(TfrmMDFEcadastro, ListRulesAndMessages) {
    Tela t;
    auto& d = t.b.dtm();
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        bool chamado = false;
        // The flag proves the sub-form hook is never reached while no unloading municipality is
        // chosen.
        f.SubFormularios.cteNovo = [&] { chamado = true; };
        f.lstCTe.btnIncluir->click();
        EXPECT_EQ(t.mensagem(), "Selecione o município para descarregamento.");
        EXPECT_FALSE(chamado);

        f.edtCondutorNome->setText("MOTORISTA");
        // Only the last check digit differs from the valid CPF used elsewhere.
        f.edtCondutorCPF->setText("11144477736");
        f.lstCondutores.btnIncluir->click();
        EXPECT_EQ(t.mensagem(), "CPF inválido.");
        EXPECT_TRUE(d.tabMDFE_CONDUTORES.isEmpty());
        // Because the driver was refused, the manifest was not stored and stays in insert mode.
        EXPECT_EQ(d.tabMDFE.state(), DataSetState::Insert); // nothing stored

        // An invalid CIOT (11 characters) is refused by the data rule and not kept.
        f.edtCIOT->setText("12345678901");
        f.edtCIOTDocumento->setText("11144477735");
        f.lstCIOT.btnIncluir->click();
        EXPECT_EQ(t.mensagem(), "Número do CIOT não é válido");
        EXPECT_TRUE(d.tabMDFE_CIOT.isEmpty());
        // The refused row is cancelled, leaving the CIOT set in browse mode with no row.
        EXPECT_EQ(d.tabMDFE_CIOT.state(), DataSetState::Browse);
        // An empty CIOT only takes the focus back.
        const auto mensagens = t.dialogos.registros().size();
        f.edtCIOT->clear();
        f.lstCIOT.btnIncluir->click();
        EXPECT_EQ(t.dialogos.registros().size(), mensagens);
        // The CNPJ radio switches the document's mask and clears it.
        f.rbCIOTCNPJ->click();
        EXPECT_EQ(f.edtCIOTDocumento->text(), "");
        f.edtCIOTDocumento->setText("23259427000104");
        // After the switch, the same 14 digits are punctuated as a CNPJ.
        EXPECT_EQ(f.edtCIOTDocumento->text(), "23.259.427/0001-04");

        f.edtLacre->setText("L1");
        f.lstLacres.btnIncluir->click();
        f.edtLacre->setText("L2");
        f.lstLacres.btnIncluir->click();
        EXPECT_EQ(d.tabMDFE_LACRE.recordCount(), 2);
        EXPECT_TRUE(f.lstLacres.btnExcluir->isEnabled());
        // Each click deletes the current seal; once both are gone the button disables with the
        // empty list.
        f.lstLacres.btnExcluir->click();
        f.lstLacres.btnExcluir->click();
        EXPECT_TRUE(d.tabMDFE_LACRE.isEmpty());
        EXPECT_FALSE(f.lstLacres.btnExcluir->isEnabled());

        // The owner's fields follow the box.
        EXPECT_FALSE(f.edtEMI_N_PROP_RZSOCIAL->isEnabled());
        f.chkEMI_N_PROP->setChecked(true);
        EXPECT_TRUE(f.edtEMI_N_PROP_RZSOCIAL->isEnabled());
        EXPECT_TRUE(f.cbxEMI_N_PROP_TIPO->isEnabled());
        // Checking the box writes "S" to the manifest's field.
        EXPECT_EQ(d.tabMDFE.field("EMI_N_PROP").asString(), "S");

        // The water mode swaps the transport pages.
        Escolher(*f.cbxID_MODALIDADE, 1);
        // Index 1 of the mode combo is stored as 2.
        EXPECT_EQ(d.tabMDFE.field("ID_MODALIDADE").asInteger(), 2);
        EXPECT_FALSE(visivel(f.pageDefault, f.tabRodoviario));
        EXPECT_TRUE(visivel(f.pageDefault, f.tabAquaviario));
        f.edtUnidCargaIdentificacao->setText("CONT1");
        Escolher(*f.cbxUnidCargaTipo, 2);
        f.lstUnidCarga.btnIncluir->click();
        // The unit type keeps the combo index as its code, 2 for 2.
        EXPECT_EQ(d.tabMDFE_AQUA_UNID_CARGA.field("ID_UNIDADE").asInteger(), 2);

        // The trailer list opens the trailer sub-form.
        AoAbrir<screens::TfrmMDFEreboqueCADASTRO>(
            [](screens::TfrmMDFEreboqueCADASTRO& r) { r.btnCancelar->click(); });
        // Cancelling the trailer sub-form adds no trailer.
        f.lstReboque.btnIncluir->click();
        EXPECT_TRUE(d.tabMDFE_REBOQUE.isEmpty());

        // Every cargo type of the layout is offered, the last one (12) included.
        ASSERT_EQ(f.cbxPRED_TIPO_CARGA->count(), 12);
        EXPECT_EQ(f.cbxPRED_TIPO_CARGA->itemText(11).toStdString(), "Granel Pressurizada");
        // Opening the predominant product's type list clears the choice.
        Escolher(*f.cbxPRED_TIPO_CARGA, 4);
        EXPECT_EQ(d.tabMDFE.field("PRED_TIPO_CARGA").asInteger(), 4);
        // Opening the popup clears both the field and the combo; hidePopup closes it again before
        // Cancelar.
        f.cbxPRED_TIPO_CARGA->showPopup();
        EXPECT_TRUE(d.tabMDFE.field("PRED_TIPO_CARGA").isNull());
        EXPECT_EQ(f.cbxPRED_TIPO_CARGA->currentIndex(), -1);
        f.cbxPRED_TIPO_CARGA->hidePopup();
        f.btnCancelar->click();
    });
    const ui::TRetornoCadastro r = ui::TfrmDefaultCadastro::incluir(t.fabrica(), "ID_MDFE");
    // Alterado false and no MDFE row show that the manifest stored when an earlier list row went
    // in does not survive Cancelar.
    EXPECT_FALSE(r.Alterado);
    EXPECT_EQ(t.valor("SELECT COUNT(*) FROM MDFE"), "0"); // the stored manifest was rolled back
}

// Altering runs the checks of a new manifest: an incomplete one, or one whose wheel type is the
// "not applicable" the layout does not have, is not stored (a later commit of anything else
// does not store it either); a complete one is. Deleting takes the lists along.
TEST(TfrmMDFEcadastro, AlterarChecksTheManifestAndExcluirTakesItsLists) {
    Tela t;
    // novo returns the new manifest's number, kept for the later alter and delete calls.
    const int n = t.b.novo({{"PRED_DESCRICAO", "ANTES"}});
    t.b.linha(t.b.dtm().tabMDFE_LACRE, {{"LACRE", "L9"}});
    t.b.gravar();
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        EXPECT_EQ(f.edtPRED_DESCRICAO->text(), "ANTES");
        EXPECT_EQ(f.lstLacres.grade->model()->rowCount(), 1);
        f.edtPRED_DESCRICAO->setText("DEPOIS");
        f.btnConfirmar->click();
        // Altering applies the new-manifest checks, so an incomplete manifest stops at the first
        // of them.
        EXPECT_EQ(t.mensagem(), "Favor informar ao menos 1 local de carregamento.");
        EXPECT_TRUE(f.isVisible());
        f.btnCancelar->click();
    });
    ui::TRetornoCadastro r =
        ui::TfrmDefaultCadastro::alterar(t.fabrica(), "ID_MDFE", data::Value(std::int64_t{n}));
    EXPECT_FALSE(r.Alterado);
    t.b.gravar();
    // The read after gravar still shows the old description, so the refused change was not left
    // pending.
    EXPECT_EQ(t.valor("SELECT PRED_DESCRICAO FROM MDFE"), "ANTES");

    const int completo = t.b.rodoviarioCompleto();
    // 0 is not among the wheel-type combo's codes, so the combo shows blank and the check counts
    // it as missing.
    t.b.cnx().execute("UPDATE MDFE SET VEICULO_TIPO_RODADO = 0, EMI_N_PROP = 'N' WHERE ID_MDFE = " +
                      std::to_string(completo));
    t.b.gravar();
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        EXPECT_EQ(f.cbxVEICULO_TIPO_RODADO->currentText(), ""); // no such code in the list
        // Values stored before the limits are shown whole ("abc-1d23", " 12345678 ").
        EXPECT_EQ(f.edtVEICULO_PLACA->text(), "ABC1D23");
        EXPECT_EQ(f.edtVEICULO_RNTRC->text(), "12345678");
        f.edtPRED_DESCRICAO->setText("DEPOIS");
        f.btnConfirmar->click();
        EXPECT_EQ(t.mensagem(), "Favor informar o tipo rodado do veículo.");
        // Index 6 is "Outros", the last wheel type, and 6 is the value stored.
        Escolher(*f.cbxVEICULO_TIPO_RODADO, 6);
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << t.mensagem();
    });
    r = ui::TfrmDefaultCadastro::alterar(t.fabrica(), "ID_MDFE",
                                         data::Value(std::int64_t{completo}));
    EXPECT_TRUE(r.Alterado);
    EXPECT_EQ(data::KeyText(r.Identificador), std::to_string(completo));
    EXPECT_EQ(t.valor("SELECT PRED_DESCRICAO || '/' || VEICULO_TIPO_RODADO FROM MDFE WHERE "
                      "ID_MDFE = " + std::to_string(completo)),
              "DEPOIS/6");

    // In deletion mode Confirmar removes manifest n, which would fail the checks if they applied
    // since it has no loading place.
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) { f.btnConfirmar->click(); });
    r = ui::TfrmDefaultCadastro::excluir(t.fabrica(), "ID_MDFE", data::Value(std::int64_t{n}));
    EXPECT_TRUE(r.Alterado);
    t.b.cnx().RollbackRetaining();
    // Reads follow the rollback, so these zeros show the deletion of the manifest and its seal was
    // committed.
    EXPECT_EQ(t.valor("SELECT COUNT(*) FROM MDFE WHERE ID_MDFE = " + std::to_string(n)), "0");
    EXPECT_EQ(t.valor("SELECT COUNT(*) FROM MDFE_LACRE WHERE ID_MDFE = " + std::to_string(n)),
              "0");
}

// Every box of the screen holds at most what its column and the layout take, refusing the rest
// as it is typed; postal codes and plates drop what is not theirs. The wheel type offers only
// the layout's codes. A convoy vessel is entered with its barge.
TEST(TfrmMDFEcadastro, BoxesHoldWhatTheColumnAndTheLayoutTake) {
    Tela t;
    auto& d = t.b.dtm();
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        // Pairs an edit with the maxLength it must have.
        struct Caixa {
            QLineEdit* edit;
            int maximo;
        };
        for (const Caixa& c : {Caixa{f.edtVEICULO_PLACA, 7}, Caixa{f.edtVEICULO_RNTRC, 8},
                               Caixa{f.edtVEICULO_RENAVAN, 11},
                               Caixa{f.edtVEICULO_COD_AGENDA_PORT, 16},
                               Caixa{f.edtVEICULO_CODIGO_INTERNO, 10},
                               Caixa{f.edtEMI_N_PROP_RZSOCIAL, 60}, Caixa{f.edtEMI_N_PROP_IE, 14},
                               Caixa{f.edtCondutorNome, 60}, Caixa{f.edtCIOT, 12},
                               Caixa{f.edtContratante, 18}, Caixa{f.edtContratanteNome, 60},
                               Caixa{f.edtContratoNumero, 20}, Caixa{f.edtAQUA_EMBARCACAO_NOME, 60},
                               Caixa{f.edtAQUA_EMBARCACAO_TIPO, 2},
                               Caixa{f.edtTermDescarregNome, 60}, Caixa{f.edtComboioBalsa, 60},
                               Caixa{f.edtUnidCargaIdentificacao, 20},
                               Caixa{f.edtPRED_DESCRICAO, 100}, Caixa{f.edtPRED_CEAN, 14},
                               Caixa{f.edtPRED_NCM, 8}, Caixa{f.edtCEP_CARREGAMENTO, 8},
                               Caixa{f.edtLacre, 50}, Caixa{f.edtAutDownload, 18}}) {
            // objectName labels which edit broke its limit.
            EXPECT_EQ(c.edit->maxLength(), c.maximo) << c.edit->objectName().toStdString();
        }
        // Nine characters typed: the hyphen is dropped, the eighth letter-or-digit is refused at
        // the limit of 7, and the rest is uppercased, leaving ABC1D23.
        QTest::keyClicks(f.edtVEICULO_PLACA, "abc-1d234");
        EXPECT_EQ(d.tabMDFE.field("VEICULO_PLACA").asString(), "ABC1D23");
        // Dropping the hyphen lets all eight digits fit the limit of 8.
        QTest::keyClicks(f.edtCEP_CARREGAMENTO, "30160-011");
        EXPECT_EQ(d.tabMDFE.field("CEP_CARREGAMENTO").asString(), "30160011");
        // 65 letters typed, 60 kept, shown uppercase.
        QTest::keyClicks(f.edtCondutorNome, QString(65, 'm'));
        EXPECT_EQ(f.edtCondutorNome->text(), QString(60, 'M'));
        // The memo has no maxLength, yet 2001 characters are cut to 2000 both on screen and in the
        // field.
        f.memINF_ADIC_FISCO->setPlainText(QString(2001, 'f'));
        EXPECT_EQ(f.memINF_ADIC_FISCO->toPlainText().size(), 2000);
        EXPECT_EQ(d.tabMDFE.field("INF_ADIC_FISCO").asString(), std::string(2000, 'f'));

        QStringList rodados;
        for (int i = 0; i < f.cbxVEICULO_TIPO_RODADO->count(); ++i)
            rodados << f.cbxVEICULO_TIPO_RODADO->itemText(i);
        // The blank first entry stores null; index 1 stores 1 here and index 6 stored 6 in the
        // alter test.
        EXPECT_EQ(rodados, QStringList({"", "Truc", "Toco", "CavaloMecanico", "VAN", "Utilitario",
                                        "Outros"}));
        Escolher(*f.cbxVEICULO_TIPO_RODADO, 1);
        EXPECT_EQ(d.tabMDFE.field("VEICULO_TIPO_RODADO").asInteger(), 1);
        Escolher(*f.cbxVEICULO_TIPO_RODADO, 0);
        EXPECT_TRUE(d.tabMDFE.field("VEICULO_TIPO_RODADO").isNull());

        // Water mode is chosen so the convoy list can be used.
        Escolher(*f.cbxID_MODALIDADE, 1);
        QTest::keyClicks(f.edtComboioCodigo, "emb1");
        f.lstComboio.btnIncluir->click();
        // The required-field message starts with a line break and quotes the field's label.
        EXPECT_EQ(t.mensagem(), "\r\nO Campo \"Balsa\" é obrigatório!");
        EXPECT_TRUE(d.tabMDFE_AQUA_COMBOIO.isEmpty());
        // Exactly 60 letters fill the limit and are stored uppercase.
        QTest::keyClicks(f.edtComboioBalsa, QString(60, 'b'));
        f.lstComboio.btnIncluir->click();
        ASSERT_EQ(d.tabMDFE_AQUA_COMBOIO.recordCount(), 1) << t.mensagem();
        EXPECT_EQ(d.tabMDFE_AQUA_COMBOIO.field("BALSA").asString(), std::string(60, 'B'));
        f.btnCancelar->click();
    });
    // The result is ignored; only the checks made inside the form matter here.
    ui::TfrmDefaultCadastro::incluir(t.fabrica(), "ID_MDFE");
}

// The default manifest is edited in series 10000 with the pages a template does not carry
// hidden; with "Inserir Default" on, a new manifest starts from it (first driver only).
TEST(TfrmMDFEcadastro, RegistroDefaultAndNewManifestsFromIt) {
    Tela t;
    auto& d = t.b.dtm();
    // The callback runs while RegistroDefault below has the form open.
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        EXPECT_TRUE(f.windowTitle().endsWith(" - Registro Default"));
        EXPECT_EQ(d.tabMDFE.state(), DataSetState::Insert);
        EXPECT_EQ(f.edtID_MDFE->text(), "1");
        // The template always uses series 10000, and number and series cannot be edited.
        EXPECT_EQ(f.edtID_SERIE->text(), "10000");
        EXPECT_FALSE(f.edtID_MDFE->isEnabled());
        EXPECT_FALSE(f.edtID_SERIE->isEnabled());
        for (QWidget* p :
             {f.tabAquaviario, f.tabINFdoc, f.tabSeguro, f.tabTotalizadores, f.tabInfAdicionais}) {
            EXPECT_FALSE(visivel(f.pageDefault, p));
        }
        EXPECT_TRUE(visivel(f.pageDefault, f.tabRodoviario));
        for (QWidget* p : {f.tabReboque, f.tabCIOT, f.tabContratantes, f.tabValePedagio}) {
            EXPECT_FALSE(visivel(f.pageRodoviario, p));
        }
        // Switching to water keeps the template's water page hidden.
        Escolher(*f.cbxID_MODALIDADE, 1);
        // Even after switching to water, the water page stays hidden in the template.
        EXPECT_FALSE(visivel(f.pageDefault, f.tabAquaviario));
        Escolher(*f.cbxID_MODALIDADE, 0);
        f.edtVEICULO_PLACA->setText("DEF1A23");
        EscolherTexto(*f.cbxID_UF_FINAL, "SC");
        EscolherTexto(*f.cbxCarregamentoUF, "MG");
        EscolherCodigo(*f.cbxCarregamentoMunicipio, 3106200);
        f.lstCarregamento.btnIncluir->click();
        // Two drivers go into the template; only the first is copied into a new manifest, as the
        // second part checks.
        for (const char* cpf : {"11144477735", "52998224725"}) {
            // The first CPF starts with 1, so it takes the first name.
            f.edtCondutorNome->setText(cpf[0] == '1' ? "PRIMEIRO" : "SEGUNDO");
            f.edtCondutorCPF->setText(cpf);
            f.lstCondutores.btnIncluir->click();
        }
        EXPECT_EQ(d.tabMDFE_CONDUTORES.recordCount(), 2) << t.mensagem();
        f.btnConfirmar->click(); // no manifest checks here
        EXPECT_FALSE(f.isVisible()) << t.mensagem();
    });
    const ui::TRetornoCadastro r =
        TfrmMDFEcadastro::RegistroDefault(t.b.dtmDefault(), d, &t.dialogos);
    EXPECT_TRUE(r.Alterado);
    // The form opened in insert mode on an empty table, and the operation reported matches that
    // inclusion.
    EXPECT_EQ(d.Operacao(), data::TOperacao::TIncluir);
    t.b.cnx().RollbackRetaining();
    EXPECT_EQ(t.valor("SELECT VEICULO_PLACA FROM MDFE WHERE ID_MDFE = 1 AND ID_SERIE = 10000"),
              "DEF1A23");

    // With the option on, incluir starts a new manifest in series 1 from the template's values and
    // lists.
    t.b.dtmDefault().config().setMDFEInserirDefault(true);
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        EXPECT_EQ(f.edtVEICULO_PLACA->text(), "DEF1A23");
        EXPECT_EQ(f.cbxID_UF_FINAL->currentText(), "SC");
        EXPECT_EQ(d.tabMDFE.field("ID_SERIE").asInteger(), 1);
        EXPECT_EQ(d.tabMDFE_LOCAL_CARREGAMENTO.recordCount(), 1);
        ASSERT_EQ(d.tabMDFE_CONDUTORES.recordCount(), 1);
        EXPECT_EQ(d.tabMDFE_CONDUTORES.field("NOME").asString(), "PRIMEIRO");
        // The unloading state's municipalities are ready for the documents.
        EXPECT_GT(f.cbxDescargaMunicipio->count(), 200);
        f.btnCancelar->click();
    });
    // The form is cancelled inside, so nothing of the copied manifest is kept.
    ui::TfrmDefaultCadastro::incluir(t.fabrica(), "ID_MDFE");
}

// A picture of the screen for a person to look at (VARMET_TELA_PNG names the file).
TEST(TfrmMDFEcadastro, RendersItsPages) {
    Tela t;
    const int n = t.b.rodoviarioCompleto();
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        // grab renders the form to a pixmap, so a null image would mean nothing was drawn.
        const QImage imagem = f.grab().toImage();
        EXPECT_FALSE(imagem.isNull());
        // Without the variable only the grab is checked; with it, each visible page is saved under
        // the name with -index before .png, so tela.png gives tela-0.png, then the CT-e page as
        // -cte.png.
        if (const char* arquivo = std::getenv("VARMET_TELA_PNG")) {
            for (int i = 0; i < f.pageDefault->count(); ++i) {
                if (!f.pageDefault->isTabVisible(i))
                    continue;
                f.pageDefault->setCurrentIndex(i);
                f.grab().save(QString(arquivo).replace(".png", QString("-%1.png").arg(i)));
            }
            f.pageDefault->setCurrentIndex(f.pageDefault->indexOf(f.tabINFdoc));
            f.pageINFdoc->setCurrentIndex(f.pageINFdoc->indexOf(f.tabCTe));
            f.grab().save(QString(arquivo).replace(".png", "-cte.png"));
        }
        f.btnCancelar->click();
    });
    // alterar opens the complete road manifest so the pages shown carry data.
    ui::TfrmDefaultCadastro::alterar(t.fabrica(), "ID_MDFE", data::Value(std::int64_t{n}));
}

} // namespace
