/*
 * Drives the main window end to end on an embedded test database: start-up failures, the company
 * gate that enables the MDF-e actions once a company is started, the status bar, the navigation
 * bar's pages, menus and caption editing, and the screens hosted in the work area. The fixture
 * starts the program with a scripted dialog object, so each question is answered from what the
 * test queued with responder and each message is recorded for checking. Action states reach the
 * window through the event loop, so tests poll with Aguardar instead of checking at once. Modal
 * screens are closed from a zero-delay timer that fires inside their own event loop.
 */
#include "tests/data/DbTestSupport.h"

#include "app/BarraNavegacao.h"
#include "app/FrmPrincipal.h"
#include "app/Programa.h"
#include "config/DialogosRoteiro.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "screens/FrmCERTIFICADOconfig.h"
#include "screens/FrmEMPRESASmanutencao.h"
#include "screens/mdfe/FrmMDFEmanutencao.h"
#include "screens/mdfe/FrmXMLgeracao.h"
#include "ui/FrmDefaultConsulta.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace varmet;
using varmet::app::BarraNavegacao;
using varmet::app::TfrmPrincipal;
using varmet::testing::Onde;
using varmet::testing::TempProgramFolder;
using varmet::testing::TestDatabase;

namespace {

// Lets the event loop run until the condition holds (or a generous limit passes).
template <class F>
bool Aguardar(F condicao) {
    // Runs up to 500 rounds, each processing events for at most 5 ms and then sleeping 2 ms, so it
    // gives up after at least one second of sleeping plus the event time; a condition already true
    // costs no round.
    for (int i = 0; i < 500 && !condicao(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // Checked once more so the result reflects the state after the last round, not the loop count.
    return condicao();
}

// Titles of the enabled buttons across the pages, page by page in button order, so a whole gate
// state compares against one list.
QStringList botoesHabilitados(const BarraNavegacao& bar) {
    QStringList r;
    for (int p = 0; p < bar.paginas(); ++p) {
        for (int b = 0; b < bar.botoes(p); ++b) {
            if (bar.botaoHabilitado(p, b)) r << bar.tituloBotao(p, b);
        }
    }
    return r;
}

// Started without a usable configuration or database, the program says which file is missing
// or which key is empty and how to put it right, in the error box, and opens no window.
TEST(Inicio, MissingConfigurationOrDatabaseIsExplainedAndNoWindowOpens) {
    // Each case gives the configuration written, or none, and the prefix the single error message
    // must start with: no file, an empty SERVER, a server with no SERVER_PATH, and SERVER=LOCAL
    // with no database created yet.
    struct Caso {
        const char* ini;  // nullptr: no configuration file
        const char* inicio;
    };
    const Caso casos[] = {
        {nullptr, "O arquivo de configuração \""},
        {"[BANCO]\nSERVER=\nPORTA=3050\n", "A chave SERVER da seção [BANCO]"},
        {"[BANCO]\nSERVER=db.lan\n", "A chave SERVER_PATH da seção [BANCO]"},
        {"[BANCO]\nSERVER=LOCAL\n", "O banco de dados local \""},
    };
    for (const auto& c : casos) {
        // A fresh program folder per case, so nothing written for the previous case is seen.
        TempProgramFolder home;
        if (c.ini) home.writeConfig(c.ini);
        app::Programa programa;
        // No company is loaded before start-up, which shows as ID -1.
        EXPECT_EQ(programa.emitente().ID, -1);
        config::DialogosRoteiro dialogos;
        // Executar returns 1 when start-up fails.
        EXPECT_EQ(programa.Executar(dialogos), 1);
        ASSERT_EQ(dialogos.registros().size(), 1u);
        EXPECT_EQ(dialogos.ultimo()->titulo, "Erro");
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with the expected text.
        EXPECT_EQ(dialogos.ultimo()->texto.rfind(c.inicio, 0), 0u) << dialogos.ultimo()->texto;
        // Neither the window nor either data module is created when the configuration stops
        // start-up.
        EXPECT_EQ(programa.frmPrincipal(), nullptr);
        EXPECT_EQ(programa.dtmDefault(), nullptr);
        EXPECT_EQ(programa.dtmMDFE(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible());
    }
}

// Starts the program on the embedded database built by db_ and shows its main window; dialogos_
// answers the questions the program asks.
class Principal : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed start stops the test here, before the window pointer is read.
        ASSERT_TRUE(programa_.Iniciar(dialogos_));
        ASSERT_NE(programa_.dtmMDFE(), nullptr);  // built on the open connection
        // The engine prints through the program's DAMDFE, owned by the data module.
        ASSERT_NE(dynamic_cast<report::TMotorMDFeDAMDFeRL*>(programa_.dtmMDFE()->MotorMDFe.DAMDFE()), nullptr);
        w_ = programa_.frmPrincipal();
        w_->show();
    }
    // Inserts a minimal company on the program's own connection and loads it as the emitente; the
    // window's gate reacts afterwards through the event loop.
    void iniciarEmpresa() {
        programa_.dtmDefault()->cnx_BD.execute(
            "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) VALUES (1, 'Alfa', 'MG')");
        programa_.emitente().GetEmpresa(1);
    }
    // Makes the page active first, then clicks the centre of the button's rectangle, so the click
    // goes through the bar's own mouse handling.
    void clicar(int pagina, int botao) {
        w_->JvOutlookBar1->setPaginaAtiva(pagina);
        QTest::mouseClick(w_->JvOutlookBar1, Qt::LeftButton, {},
                          w_->JvOutlookBar1->retanguloBotao(pagina, botao).center());
    }

    // Declared before programa_ so the configuration and database exist in the temporary program
    // folder before the program is built; members are destroyed in reverse order, so it also
    // outlives the program.
    TestDatabase db_{Onde::Local};
    app::Programa programa_;
    config::DialogosRoteiro dialogos_;
    TfrmPrincipal* w_ = nullptr;
};

TEST_F(Principal, CompanyGateStatusBarAndFinishingTheCompany) {
    EXPECT_EQ(w_->windowTitle(), "MDF-e");
    EXPECT_EQ(botoesHabilitados(*w_->JvOutlookBar1),
              QStringList({"Empresas", "Cópia de Segurança(Backup)", "Sair para Windows"}));
    // With no company loaded the second status panel shows this placeholder text.
    EXPECT_EQ(w_->painelStatus(1), "Empresa: EMPRESA: Null");
    // The first panel holds two-digit day and month, a four-digit year, then hours, minutes and
    // seconds.
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(w_->painelStatus(0))
                    .hasMatch())
        << w_->painelStatus(0).toStdString();

    iniciarEmpresa();
    // Waits because the actions change through the event loop after the company is loaded.
    ASSERT_TRUE(Aguardar([&] { return w_->actMDFEmanutencao->isEnabled(); }));
    EXPECT_EQ(botoesHabilitados(*w_->JvOutlookBar1),
              QStringList({"Finalizar Emitente", "MDF-e Manutenção", "Certificado Digital",
                           "Cópia de Segurança(Backup)", "Enviar XML´s Contabilidade",
                           "Sair para Windows"}));
    EXPECT_EQ(w_->painelStatus(1), "Empresa: Alfa");

    // Declined: nothing changes.
    QPointer<ui::TfrmDefaultConsulta> lista = ui::TfrmDefaultConsulta::Manutencao(
        [this] { return std::make_unique<ui::TfrmDefaultConsulta>(nullptr, &dialogos_); },
        w_->pnlMaster);
    // Queues a No for the next question; button 1 of page 0 is "Finalizar Emitente", which asks
    // before clearing the company.
    dialogos_.responder(false);
    clicar(0, 1);
    ASSERT_NE(dialogos_.ultimo(), nullptr);
    EXPECT_EQ(dialogos_.ultimo()->texto, "Confirma saida da empresa atual ?\r\n\r\nEmpresa: Alfa");
    EXPECT_EQ(dialogos_.ultimo()->titulo, "Confirmação");
    EXPECT_EQ(dialogos_.ultimo()->tipo, config::DialogosRoteiro::Tipo::Pergunta);
    EXPECT_EQ(programa_.emitente().ID, 1);
    // The hosted list survives the declined question; the QPointer turns null only when it is
    // deleted.
    EXPECT_TRUE(lista);

    // Accepted: the hosted list goes, the company is cleared, the gate closes again.
    dialogos_.responder(true);
    clicar(0, 1);
    EXPECT_EQ(programa_.emitente().ID, -1);
    // Accepting deletes the list hosted in pnlMaster, so the QPointer is now null.
    EXPECT_FALSE(lista);
    // The gate closes again: Empresas is enabled and MDF-e Manutenção disabled once the event loop
    // has run.
    ASSERT_TRUE(Aguardar([&] { return w_->actEmpresaManutencao->isEnabled(); }));
    EXPECT_FALSE(w_->actMDFEmanutencao->isEnabled());
    EXPECT_EQ(w_->painelStatus(1), "Empresa: EMPRESA: Null");
}

TEST_F(Principal, StartingACompanyFromTheHostedListOpensTheGate) {
    // Inserts a company with address and tax fields filled in, so the companies list enables
    // btnIniciarEmitente for this row.
    programa_.dtmDefault()->cnx_BD.execute(
        "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, IE_ESTADUAL, ENDERECO, NUMERO, BAIRRO, "
        "CEP, ID_CIDADES_IBGE, ID_CIDADES_UF) VALUES (1, 'ALFA', '11222333000181', '0623079040081', "
        "'RUA A', '10', 'CENTRO', '30110-000', 3106200, 'MG')");
    // Triggering the action hosts the companies maintenance screen inside pnlMaster, where
    // Hospedada finds it.
    w_->actEmpresaManutencao->trigger();
    auto* lista = dynamic_cast<screens::TfrmEMPRESASmanutencao*>(
        ui::TfrmDefaultConsulta::Hospedada(w_->pnlMaster));
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(lista->btnIniciarEmitente->isEnabled());
    dialogos_.responder(true);
    lista->btnIniciarEmitente->click();
    EXPECT_EQ(dialogos_.ultimo()->texto, "Emitente iniciado com sucesso !\r\n\r\nEMITENTE: ALFA");
    // Starting the company hides the list, and the gate flips: MDF-e actions on, company
    // maintenance off.
    EXPECT_FALSE(lista->isVisible());
    ASSERT_TRUE(Aguardar([&] { return w_->actMDFEmanutencao->isEnabled(); }));
    EXPECT_FALSE(w_->actEmpresaManutencao->isEnabled());
    EXPECT_EQ(w_->painelStatus(1), "Empresa: ALFA");

    // "Certificado Digital" opens the settings of the MDF-e for the company started.
    bool abriu = false;
    // The trigger below opens the settings modally and blocks, so this zero-delay timer fires
    // inside the dialog's event loop; if no settings screen is the active modal then, abriu stays
    // false.
    QTimer::singleShot(0, [&] {
        auto* t = dynamic_cast<screens::TfrmCERTIFICADOconfig*>(QApplication::activeModalWidget());
        if (!t) return;
        abriu = t->DocModelo() == screens::TDocModelo::mMDFe;
        // Cancelling lets the modal loop end so trigger returns to the test.
        t->btnCancelar->click();
    });
    w_->actCertificadoConfig->trigger();
    EXPECT_TRUE(abriu);
}

TEST_F(Principal, WindowSizeAndStateFromTheConfiguration) {
    // Normal gives a normal window while lowercase normal, other words and an absent key leave it
    // maximized, so the value's case matters.
    const struct {
        const char* config;
        bool maximizada;
    } casos[] = {
        {"[CONFIG]\nFormWindowState=Normal\nFormPrincipalWidth=900\nFormPrincipalHeigth=650\n", false},
        {"[CONFIG]\nFormWindowState=normal\n", true},
        {"[CONFIG]\nFormWindowState=Maximizado\n", true},
        {"", true},
    };
    for (const auto& c : casos) {
        // Rewritten in the folder the program uses; the window reads it when built, so each case
        // sees its own file.
        db_.folder().writeConfig(std::string("[BANCO]\nSERVER=LOCAL\n") + c.config);
        // Built directly from the program's configuration, dialogs, emitente and data module,
        // outside Programa.
        TfrmPrincipal w(programa_.config(), dialogos_, programa_.emitente(), *programa_.dtmDefault());
        EXPECT_EQ(bool(w.windowState() & Qt::WindowMaximized), c.maximizada) << c.config;
        if (!c.maximizada) {
            // Size is checked only for a normal window, taken from FormPrincipalWidth and
            // FormPrincipalHeigth as 900 by 650.
            EXPECT_EQ(w.size(), QSize(900, 650));
        }
    }
}

TEST_F(Principal, ExitQuestionDeclinedKeepsTheProgramAndTheConnection) {
    dialogos_.responder(false);
    clicar(1, 4);  // "Sair para Windows"
    ASSERT_NE(dialogos_.ultimo(), nullptr);
    EXPECT_EQ(dialogos_.ultimo()->texto, "Deseja realmente encerrar o Aplicativo?");
    EXPECT_EQ(dialogos_.ultimo()->titulo, "Encerrar");
    EXPECT_FALSE(dialogos_.ultimo()->padraoSim);  // No is the default button
    EXPECT_TRUE(w_->isVisible());
    EXPECT_TRUE(programa_.dtmDefault()->cnx_BD.connected());

    dialogos_.responder(true);
    // With a Yes queued, closing the window is accepted, hides it and disconnects the database.
    EXPECT_TRUE(w_->close());
    EXPECT_FALSE(w_->isVisible());
    EXPECT_FALSE(programa_.dtmDefault()->cnx_BD.connected());
}

TEST_F(Principal, NavigationBarCaptionsColoursAndScreens) {
    BarraNavegacao& bar = *w_->JvOutlookBar1;
    // Sized and laid out before any rectangle is read, since the positions below depend on the
    // bar's geometry.
    w_->resize(1000, 700);
    QApplication::processEvents();
    ASSERT_EQ(bar.paginas(), 2);
    EXPECT_EQ(bar.tituloPagina(0), "Menu Principal");
    // The third button of the first page is a separator captioned with 20 dashes.
    EXPECT_EQ(bar.tituloBotao(0, 2), QString(20, '-'));
    EXPECT_EQ(bar.acaoBotao(0, 0), w_->actEmpresaManutencao);
    // The button is bound to this action, yet its caption differs from the action text.
    EXPECT_EQ(w_->actEmpresaManutencao->text(), "Dados da Empresa Emitente");

    clicar(0, 0);
    // Clicking an enabled button puts its caption and page in the window title and opens its
    // screen in pnlMaster.
    EXPECT_EQ(w_->windowTitle(), "Você selecionou \"Empresas\" na página \"Menu Principal\"");
    EXPECT_NE(dynamic_cast<screens::TfrmEMPRESASmanutencao*>(
                  ui::TfrmDefaultConsulta::Hospedada(w_->pnlMaster)),
              nullptr);
    clicar(0, 3);  // disabled: nothing happens
    EXPECT_EQ(w_->windowTitle(), "Você selecionou \"Empresas\" na página \"Menu Principal\"");

    QString aoMudar;
    // Reads the title at the moment the change is announced, when it still names both pages,
    // before it is replaced by the shorter title naming only the new page.
    QObject::connect(&bar, &BarraNavegacao::paginaMudando, w_, [&] { aoMudar = w_->windowTitle(); });
    // Clicking the second page's header switches to that page.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.retanguloCabecalho(1).center());
    EXPECT_EQ(bar.paginaAtiva(), 1);
    EXPECT_EQ(aoMudar, "Pagina alterada de \"Menu Principal\" para \"Ferramentas/Utilitários\"");
    EXPECT_EQ(w_->windowTitle(), "Pagina alterada para \"Ferramentas/Utilitários\"");

    // Compares painted colours at a point 2 pixels inside the second header and at a point 20
    // pixels below that page's last button.
    const QImage imagem = bar.grab().toImage();
    const QPoint cabecalho = bar.retanguloCabecalho(1).topLeft() + QPoint(2, 2);
    EXPECT_EQ(imagem.pixelColor(cabecalho), QColor(0, 68, 94));
    const QRect ultimo = bar.retanguloBotao(1, bar.botoes(1) - 1);
    EXPECT_EQ(imagem.pixelColor(ultimo.bottomLeft() + QPoint(0, 20)), QColor(0, 104, 144));
}

TEST_F(Principal, ContextMenusAndInPlaceCaptionEditing) {
    BarraNavegacao& bar = *w_->JvOutlookBar1;
    QApplication::processEvents();
    const QPoint cabecalho = bar.retanguloCabecalho(0).center();
    const QPoint botao = bar.retanguloBotao(0, 0).center();
    // A point 5 pixels above the second header, where the test expects no button, stands for empty
    // bar area.
    const QPoint vazio(bar.width() / 2, bar.retanguloCabecalho(1).top() - 5);
    // menuPara chooses the menu by what lies under the point and keeps that target for the menu's
    // actions.
    EXPECT_EQ(bar.menuPara(vazio), bar.popOL());
    EXPECT_EQ(bar.menuPara(botao), bar.popButton());
    EXPECT_EQ(bar.menuPara(cabecalho), bar.popPage());
    ASSERT_EQ(bar.popPage()->actions().size(), 2);
    EXPECT_EQ(bar.popPage()->actions()[0]->text(), "Edit Page Caption");
    EXPECT_EQ(bar.popOL()->actions()[0]->text(), "Default popup menu");

    bar.popPage()->actions()[0]->trigger();  // on the header the menu was opened for
    ASSERT_NE(bar.editor(), nullptr);
    EXPECT_EQ(bar.editor()->text(), "Menu Principal");
    bar.editor()->setText("Início");
    // Return commits the edited caption and removes the editor.
    QTest::keyClick(bar.editor(), Qt::Key_Return);
    EXPECT_EQ(bar.tituloPagina(0), "Início");
    EXPECT_EQ(bar.editor(), nullptr);

    // Called again to aim the menu at the first button before its edit action runs.
    bar.menuPara(botao);
    bar.popButton()->actions()[0]->trigger();
    ASSERT_NE(bar.editor(), nullptr);
    QTest::keyClicks(bar.editor(), "Outro");
    QTest::keyClick(bar.editor(), Qt::Key_Escape);  // gives up
    // Escape discards the typed text, so the caption is unchanged.
    EXPECT_EQ(bar.tituloBotao(0, 0), "Empresas");
}

// "MDF-e Manutenção" hosts the started company's manifest list in the work area.
TEST_F(Principal, ManifestMaintenanceHostsTheManifestList) {
    // The action is enabled only once a company is started, so the test starts one and waits for
    // the gate.
    iniciarEmpresa();
    ASSERT_TRUE(Aguardar([&] { return w_->actMDFEmanutencao->isEnabled(); }));
    w_->actMDFEmanutencao->trigger();
    auto* lista = dynamic_cast<screens::TfrmMDFEmanutencao*>(
        ui::TfrmDefaultConsulta::Hospedada(w_->pnlMaster));
    ASSERT_NE(lista, nullptr);
    EXPECT_TRUE(lista->isVisible());
    // The hosted list has its query open as soon as it is shown.
    EXPECT_TRUE(lista->qryDefault()->active());
    // Opening the screen raised no message.
    EXPECT_EQ(dialogos_.ultimo(), nullptr) << dialogos_.ultimo()->texto;
}

// "Enviar XML´s Contabilidade" opens the accountant export of the started company.
TEST_F(Principal, AccountantExportOpensItsDialog) {
    iniciarEmpresa();
    ASSERT_TRUE(Aguardar([&] { return w_->actGerarXMLContabilidade->isEnabled(); }));
    bool aberto = false;
    // Fires inside the modal loop the trigger starts; any other modal dialog is closed with
    // done(0) so the test cannot hang.
    QTimer::singleShot(0, [&] {
        auto* tela = dynamic_cast<screens::TfrmXMLgeracao*>(QApplication::activeModalWidget());
        aberto = tela != nullptr;
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (tela != nullptr) tela->btnCancelar->click();
            else d->done(0);
        }
    });
    w_->actGerarXMLContabilidade->trigger();
    EXPECT_TRUE(aberto);
    // Opening the export raised no message.
    EXPECT_EQ(dialogos_.ultimo(), nullptr) << dialogos_.ultimo()->texto;
}

TEST_F(Principal, HostedScreensAreReplacedAndFreedByTheBackup) {
    QPointer<ui::TfrmDefaultConsulta> empresas;
    bool empresasLiberadaAntes = false;
    // Replaces the screen openers with test versions that host a plain consultation screen, so
    // only the window's hosting logic is exercised.
    TfrmPrincipal::Telas telas;
    telas.empresas = [&](QWidget* pnl) {
        empresas = ui::TfrmDefaultConsulta::Manutencao(
            [this] { return std::make_unique<ui::TfrmDefaultConsulta>(nullptr, &dialogos_); },
            pnl);
    };
    telas.mdfeManutencao = [&](QWidget* pnl) {
        ui::TfrmDefaultConsulta::Manutencao(
            [&] {
                // Runs while the next screen is being built and records whether the companies
                // screen is already deleted, showing the old screen is freed before the new one is
                // made.
                empresasLiberadaAntes = empresas.isNull();
                return std::make_unique<ui::TfrmDefaultConsulta>(nullptr, &dialogos_);
            },
            pnl);
    };
    int backups = 0;
    // Set once the window exists; the backup lambda reads it only when it runs.
    QWidget* pnl = nullptr;
    telas.backup = [&] {
        EXPECT_EQ(ui::TfrmDefaultConsulta::Hospedada(pnl), nullptr);  // freed before the dialog
        ++backups;
    };
    TfrmPrincipal w(programa_.config(), dialogos_, programa_.emitente(), *programa_.dtmDefault(),
                    telas);
    pnl = w.pnlMaster;
    w.actEmpresaManutencao->trigger();
    ASSERT_TRUE(empresas);
    EXPECT_EQ(empresas->parentWidget(), w.pnlMaster);
    // Forced on, since no company is started here and the action would be disabled.
    w.actMDFEmanutencao->setEnabled(true);
    w.actMDFEmanutencao->trigger();
    EXPECT_TRUE(empresasLiberadaAntes);
    ASSERT_NE(ui::TfrmDefaultConsulta::Hospedada(w.pnlMaster), nullptr);
    // Backup frees the hosted screen before calling its opener, which checks that pnlMaster hosts
    // nothing.
    w.actBackup->trigger();
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(ui::TfrmDefaultConsulta::Hospedada(w.pnlMaster), nullptr);

    // An error raised by a screen is shown and the window goes on.
    telas.backup = [] { throw std::runtime_error("Falha no backup."); };
    // A second window built after the backup opener was replaced with one that throws.
    TfrmPrincipal w2(programa_.config(), dialogos_, programa_.emitente(), *programa_.dtmDefault(),
                     telas);
    // The exception's text is shown in an error box and the trigger returns normally.
    w2.actBackup->trigger();
    ASSERT_NE(dialogos_.ultimo(), nullptr);
    EXPECT_EQ(dialogos_.ultimo()->texto, "Falha no backup.");
    EXPECT_EQ(dialogos_.ultimo()->titulo, "Erro");
}

} // namespace
