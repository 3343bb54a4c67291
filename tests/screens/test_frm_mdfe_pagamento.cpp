// The freight payment on the screens: the payment sub-form (limits and the rules at
// "Confirmar"), the entry screen's "Pagamento" tab and contract data, and the trip-event dialogs
// of the maintenance list (what they refuse before anything is sent, what giving up undoes).

#include "TelaMDFETeste.h"

#include "config/DialogosRoteiro.h"
#include "data/RegrasPagamento.h"
#include "lifecycle/EventosViagem.h"
#include "screens/mdfe/FrmMDFEcadastro.h"
#include "screens/mdfe/FrmMDFEeventosViagem.h"
#include "screens/mdfe/FrmMDFEpagamentoCADASTRO.h"
#include "tests/lifecycle/BancoManifestos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>

using namespace varmet;
using namespace varmet::testing;
using data::DataSetState;
using namespace varmet::screens;

namespace {

// Fixture shared by the payment tests. The sub-forms get the local dialog script, while the
// maintenance dialogs report through the data module's script, so messages can land in either one.
struct Pagamento {
    BancoManifestos b;
    // The sub-forms are given these; the maintenance dialogs use the data module's.
    config::DialogosRoteiro dialogos;
    // This binding works only because b is declared before d, and members are initialised in
    // declaration order; moving d above b would bind it to an unconstructed database wrapper.
    data::TdtmMDFE& d = b.dtm();
    std::string mensagem() {
        // Returns the last message of the first script that has one, checking the sub-forms'
        // script before the data module's. Once the local script holds any message, later messages
        // recorded on the data module's script are not seen here.
        for (const config::DialogosRoteiro* r : {&dialogos, &b.dialogos()}) {
            if (r->ultimo()) return r->ultimo()->texto;
        }
        // The placeholder shown when neither script recorded anything. It keeps failure output
        // readable, and mostrou with a real text returns false against it.
        return "<nenhuma>";
    }
    // A substring test on the single most recent message only. An earlier message that a later one
    // replaced no longer counts.
    bool mostrou(const std::string& texto) {
        return mensagem().find(texto) != std::string::npos;
    }
};

// Every box takes at most what the layout allows.
TEST(TfrmMDFEpagamentoCADASTRO, BoxesTakeTheLayoutsSizes) {
    // The handler is queued with AoAbrir before Novo shows the form, so the handler must close the
    // form itself (here with Cancelar) for Novo to return.
    Pagamento p;
    p.b.novo();
    AoAbrir<TfrmMDFEpagamentoCADASTRO>([&](TfrmMDFEpagamentoCADASTRO& f) {
        EXPECT_EQ(f.windowTitle(), "Pagamento do Frete - Inclusão");
        // Each line edit is paired with its expected maxLength; the object name in the failure
        // output tells which box broke.
        const std::pair<QLineEdit*, int> caixas[] = {
            {f.edtNOME, 60},  {f.edtCNPJCPF, 18}, {f.edtID_ESTRANGEIRO, 20}, {f.edtBANCO, 5},
            {f.edtAGENCIA, 10}, {f.edtCNPJ_IPEF, 18}, {f.edtPIX, 60},
            {f.edtComponenteDescricao, 60}};
        for (const auto& [caixa, maximo] : caixas) {
            EXPECT_EQ(caixa->maxLength(), maximo) << caixa->objectName().toStdString();
        }
        // Instalments only for payment in instalments.
        EXPECT_FALSE(f.btnParcelaIncluir->isEnabled());
        // Picking the instalment payment form is what enables the instalment button checked just
        // below.
        Escolher(*f.cbxID_FORMA_PAGAMENTO, data::kFormaPagamentoAPrazo);
        EXPECT_TRUE(f.btnParcelaIncluir->isEnabled());
        f.btnCancelar->click();
    });
    TfrmMDFEpagamentoCADASTRO::Novo(p.d, &p.dialogos);
    // Cancelling the new payment discards its row, so nothing is left in the table.
    EXPECT_EQ(p.d.tabMDFE_PAGAMENTO.recordCount(), 0);
}

// The operator enters a payment in instalments: each rule speaks at the step that breaks it,
// the form stays open, and the payment is stored whole.
TEST(TfrmMDFEpagamentoCADASTRO, RulesAtEachStepAndThePaymentStoredWhole) {
    Pagamento p;
    p.b.novo();
    AoAbrir<TfrmMDFEpagamentoCADASTRO>([&](TfrmMDFEpagamentoCADASTRO& f) {
        QTest::keyClicks(f.edtNOME, "Contratante SA");
        QTest::keyClicks(f.edtCNPJCPF, "23259427000104");
        // The value is typed in local format, with a comma as the decimal separator.
        Digitar(*f.edtVALOR_CONTRATO, "1500,00");
        Escolher(*f.cbxID_FORMA_PAGAMENTO, data::kFormaPagamentoAPrazo);

        // Neither bank nor PIX: the payment is not taken.
        Digitar(*f.edtComponenteValor, "1500");
        f.btnComponenteIncluir->click();
        EXPECT_TRUE(p.mostrou(data::kMsgFormaRecebimentoAusente)) << p.mensagem();
        EXPECT_EQ(p.d.tabMDFE_PAGAMENTO.state(), DataSetState::Insert);
        // Filling PIX satisfies the receiving-route rule for every later step of this test.
        QTest::keyClicks(f.edtPIX, "pix@contratante.com.br");

        // "Outros" needs its description.
        Escolher(*f.cbxComponenteTipo, data::kComponenteOutros);
        Digitar(*f.edtComponenteValor, "1500");
        f.btnComponenteIncluir->click();
        EXPECT_TRUE(p.mostrou(data::kMsgComponenteOutros)) << p.mensagem();
        QTest::keyClicks(f.edtComponenteDescricao, "Carga e descarga");
        f.btnComponenteIncluir->click();
        EXPECT_EQ(p.d.tabMDFE_PAGAMENTO_COMP.recordCount(), 1) << p.mensagem();

        // In instalments without them: refused at "Confirmar".
        f.btnConfirmar->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(p.mostrou(data::kMsgSemParcela)) << p.mensagem();
        f.dtpParcelaVencimento->setDate(QDate(2025, 4, 7));
        // The thousands dot and decimal comma are both accepted; the value is stored as 1500 in
        // the check after Novo.
        Digitar(*f.edtParcelaValor, "1.500,00");
        f.btnParcelaIncluir->click();
        ASSERT_EQ(p.d.tabMDFE_PAGAMENTO_PRAZO.recordCount(), 1) << p.mensagem();
        // With one instalment present, Confirmar now passes and closes the form.
        f.btnConfirmar->click();
        EXPECT_FALSE(f.isVisible()) << p.mensagem();
    });
    TfrmMDFEpagamentoCADASTRO::Novo(p.d, &p.dialogos);
    auto& pag = p.d.tabMDFE_PAGAMENTO;
    ASSERT_EQ(pag.recordCount(), 1);
    EXPECT_EQ(pag.state(), DataSetState::Browse);
    // The CNPJ typed as bare digits is stored in its masked form, and the description was stored
    // in capitals.
    EXPECT_EQ(pag.field("CNPJCPF").asString(), "23.259.427/0001-04");
    EXPECT_EQ(pag.field("PIX").asString(), "pix@contratante.com.br");
    EXPECT_EQ(p.d.tabMDFE_PAGAMENTO_COMP.field("DESCRICAO").asString(), "CARGA E DESCARGA");
    EXPECT_EQ(p.d.tabMDFE_PAGAMENTO_PRAZO.field("VALOR").asDecimal(), mdfe::Decimal(1500));
    EXPECT_EQ(p.d.tabMDFE_PAGAMENTO_PRAZO.field("VENCIMENTO").asDateTime(),
              mdfe::DateTime::fromParts(2025, 4, 7));
}

// The road part of the entry screen has the "Pagamento" tab, whose list opens the payment
// sub-form; a contracting party is included with its contract.
TEST(TfrmMDFEcadastro, PaymentTabAndTheContractOfTheContractingParty) {
    Pagamento p;
    auto& d = p.d;
    // Set by the replaced pagamentoNovo hook, so the list's Incluir is shown to reach the sub-form
    // without opening it.
    bool novo = false;
    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        EXPECT_EQ(f.pageRodoviario->tabText(f.pageRodoviario->indexOf(f.tabPagamento)), "Pagamento");
        f.SubFormularios.pagamentoNovo = [&] { novo = true; };
        f.lstPagamentos.btnIncluir->click();

        QTest::keyClicks(f.edtContratante, "23259427000104");
        QTest::keyClicks(f.edtContratanteNome, "CONTRATANTE SA");
        QTest::keyClicks(f.edtContratoNumero, "CT-2025");
        f.lstContratantes.btnIncluir->click();
        // A contract with a number but no value is refused, and no contracting party row is
        // written.
        EXPECT_TRUE(p.mostrou(data::kMsgContratoIncompleto)) << p.mensagem();
        EXPECT_EQ(d.tabMDFE_CONTRATANTES.recordCount(), 0);
        QTest::keyClicks(f.edtContratoValor, "90000");
        f.lstContratantes.btnIncluir->click();
        EXPECT_EQ(d.tabMDFE_CONTRATANTES.recordCount(), 1) << p.mensagem();
        EXPECT_EQ(d.tabMDFE_CONTRATANTES.field("CONTRATO_NUMERO").asString(), "CT-2025");
        EXPECT_EQ(d.tabMDFE_CONTRATANTES.field("CONTRATO_VALOR").asDecimal(), mdfe::Decimal(90000));
        // After a successful inclusion the entry boxes are cleared for the next party.
        EXPECT_EQ(f.edtContratanteNome->text(), "");
        f.Cancelar();
    });
    // Opens the entry screen in insert mode through its factory. It returns once the handler's
    // Cancelar closes it, and only then is the hook's flag checked.
    ui::TfrmDefaultCadastro::incluir(
        TfrmMDFEcadastro::FabricaCadastro(p.b.dtmDefault(), d, &p.dialogos), "ID_MDFE");
    EXPECT_TRUE(novo);
}

// The trip-event dialogs refuse bad input before anything is sent and stay open.
TEST(TfrmMDFEeventosViagem, BadInputIsRefusedBeforeSending) {
    Pagamento p;
    const std::string xml = "<mdfeProc/>"; // never reached: the input is checked first
    AoAbrir<TfrmMDFEincluiCondutor>([&](TfrmMDFEincluiCondutor& f) {
        // The name box holds at most 60 characters.
        EXPECT_EQ(f.edtNOME->maxLength(), 60);
        QTest::keyClicks(f.edtNOME, "maria de souza");
        QTest::keyClicks(f.edtCPF, "52998224724");
        // This CPF is refused on its check digits, and the dialog stays open, so nothing is sent
        // with the unused XML.
        f.btnConfirmar->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(p.mostrou("CPF inválido.")) << p.mensagem();
        f.btnCancelar->click();
    });
    TfrmMDFEincluiCondutor tela(p.d, xml);
    tela.exec();

    AoAbrir<TfrmMDFEincluiDFe>([&](TfrmMDFEincluiDFe& f) {
        EXPECT_EQ(f.cbxCarregaUF->currentText(), "MG");
        // The state defaults to MG, and its municipality list is already filled with more than 800
        // entries.
        EXPECT_GT(f.cbxCarregaMunicipio->count(), 800);
        // Confirmar with an empty grid is refused with the no-NF-e message.
        f.btnConfirmar->click();
        EXPECT_TRUE(p.mostrou(lifecycle::kMsgSemNFe)) << p.mensagem();
        const std::string chave = ChaveDocumento("55", 5);
        // The key's last character is overwritten with '0'. Incluir still puts it in the grid, and
        // the key is checked only at Confirmar.
        QTest::keyClicks(f.edtChave, QString::fromStdString(chave.substr(0, 43) + "0"));
        f.btnIncluir->click();
        ASSERT_EQ(f.grdNFe->rowCount(), 1);
        f.btnConfirmar->click();
        EXPECT_TRUE(p.mostrou("Chave de acesso inválida (NF-e)")) << p.mensagem();
        EXPECT_TRUE(f.isVisible());
        f.btnCancelar->click();
    });
    TfrmMDFEincluiDFe dfe(p.d, xml);
    dfe.exec();
}

// "Pagamento da Operação" shows the manifest's payments; giving up undoes what was entered.
TEST(TfrmMDFEeventosViagem, PaymentDialogGivingUpUndoesTheEnteredPayments) {
    Pagamento p;
    // Builds a complete road manifest with two stored payments and returns its number, which
    // Informa opens below.
    const int numero = p.b.rodoviarioCompleto();
    AoAbrir<TfrmMDFEpagamentoOperacao>([&](TfrmMDFEpagamentoOperacao& f) {
        EXPECT_EQ(f.grdPagamentos->model()->rowCount(), 2);
        EXPECT_EQ(f.grdPagamentos->model()->index(1, 3).data().toString(), "A prazo");
        // A row appended straight to the payment table shows up at once as a third grid row, so
        // the grid reads the live dataset.
        p.b.linha(p.d.tabMDFE_PAGAMENTO, {{"CNPJCPF", "23259427000104"},
                                          {"VALOR_CONTRATO", mdfe::Decimal(10)},
                                          {"PIX", "chave-pix"}});
        EXPECT_EQ(f.grdPagamentos->model()->rowCount(), 3);
        // One trip in total with trip number 2 is refused with the trips message.
        f.spnQtdViagens->setValue(1);
        f.spnNroViagem->setValue(2);
        f.btnConfirmar->click();
        EXPECT_TRUE(p.mostrou(lifecycle::kMsgViagens)) << p.mensagem();
        f.btnCancelar->click();
    });
    EXPECT_EQ(TfrmMDFEpagamentoOperacao::Informa(p.d, "<mdfeProc/>", numero, 1), QDialog::Rejected);
    // Giving up closes the manifest dataset and clears the series being edited. The database still
    // counts only the two original payments, so the appended row was never written.
    EXPECT_FALSE(p.d.tabMDFE.active());
    EXPECT_EQ(p.d.SerieEdicao(), std::nullopt);
    EXPECT_EQ(p.b.dtmDefault().ConsultarNumero("SELECT COUNT(*) FROM MDFE_PAGAMENTO"), 2);
}

} // namespace

namespace {

// Pictures of the new screens for a person to look at (VARMET_TELA_PNG names the file; under
// a real display VARMET_TELA_RAIZ=1 also takes the whole screen with ImageMagick's import).
void Fotografar(QWidget& w, const char* sufixo) {
    const char* arquivo = std::getenv("VARMET_TELA_PNG");
    // Without the variable no picture is taken, so ordinary runs write no files.
    if (!arquivo) return;
    // The suffix goes before the extension; for example, tela.png with "dfe" becomes tela-dfe.png.
    const QString nome = QString(arquivo).replace(".png", QString("-%1.png").arg(sufixo));
    // Pending events are processed first so the widget is laid out and painted before grab.
    QApplication::processEvents();
    w.grab().save(nome);
    if (std::getenv("VARMET_TELA_RAIZ")) {
        const QString raiz = QString(nome).replace(".png", "-raiz.png");
        // The command must exit with 0; a missing or failing import tool fails the test. For
        // example, tela-dfe.png yields tela-dfe-raiz.png.
        EXPECT_EQ(std::system(("import -window root " + raiz.toStdString()).c_str()), 0);
    }
}

TEST(TfrmMDFEeventosViagem, RendersTheDialogsAndThePaymentForm) {
    Pagamento p;
    const int numero = p.b.rodoviarioCompleto();
    AoAbrir<TfrmMDFEincluiCondutor>([&](TfrmMDFEincluiCondutor& f) {
        QTest::keyClicks(f.edtNOME, "maria de souza");
        QTest::keyClicks(f.edtCPF, "52998224725");
        Fotografar(f, "condutor");
        f.btnCancelar->click();
    });
    TfrmMDFEincluiCondutor(p.d, "").exec();
    AoAbrir<TfrmMDFEincluiDFe>([&](TfrmMDFEincluiDFe& f) {
        QTest::keyClicks(f.edtChave, QString::fromStdString(ChaveDocumento("55", 7)));
        f.btnIncluir->click();
        Fotografar(f, "dfe");
        f.btnCancelar->click();
    });
    TfrmMDFEincluiDFe(p.d, "").exec();
    AoAbrir<TfrmMDFEpagamentoOperacao>([&](TfrmMDFEpagamentoOperacao& f) {
        Fotografar(f, "pagamento-operacao");
        // The nested handler must be queued before Alterar opens the payment sub-form on the
        // selected second row.
        AoAbrir<TfrmMDFEpagamentoCADASTRO>([&](TfrmMDFEpagamentoCADASTRO& s) {
            Fotografar(s, "pagamento");
            s.btnCancelar->click();
        });
        f.grdPagamentos->selectRow(1);
        f.btnPagamentoAlterar->click();
        f.btnCancelar->click();
    });
    TfrmMDFEpagamentoOperacao::Informa(p.d, "", numero, 1);

    AoAbrir<TfrmMDFEcadastro>([&](TfrmMDFEcadastro& f) {
        // The road page has to be current before its inner tabs are visible in the picture.
        f.pageDefault->setCurrentWidget(f.tabRodoviario);
        f.pageRodoviario->setCurrentWidget(f.tabPagamento);
        Fotografar(f, "aba-pagamento");
        f.pageRodoviario->setCurrentWidget(f.tabContratantes);
        Fotografar(f, "aba-contratantes");
        f.btnCancelar->click();
    });
    // Opens the stored manifest in edit mode by its ID_MDFE.
    ui::TfrmDefaultCadastro::alterar(
        TfrmMDFEcadastro::FabricaCadastro(p.b.dtmDefault(), p.d, &p.dialogos), "ID_MDFE",
        data::Value(std::int64_t{numero}));
}

} // namespace
