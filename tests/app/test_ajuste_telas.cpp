// Every screen of the program on the most common laptop screen (1366 × 768), with Qt's texts in
// Portuguese as the program runs: no caption clipped (text width from the font metrics against
// its widget), no widget squeezed below its minimum size hint, every dialog inside the screen.
// VARMET_TELAS_PNG=<folder> saves a picture of each screen there for a person to look at (run
// under xvfb-run with QT_QPA_PLATFORM=xcb, the whole screen).

#include "app/BarraNavegacao.h"
#include "app/FrmPrincipal.h"
#include "app/Programa.h"
#include "config/DialogosRoteiro.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "screens/FrmBACKUP.h"
#include "screens/FrmCERTIFICADOconfig.h"
#include "screens/FrmEMPRESAScadastro.h"
#include "screens/FrmImportarCertificado.h"
#include "screens/SeletorCertificado.h"
#include "screens/mdfe/FrmENVIARemail.h"
#include "screens/mdfe/FrmMDFEcadastro.h"
#include "screens/mdfe/FrmMDFEdocumentosCADASTRO.h"
#include "screens/mdfe/FrmMDFEreboqueCADASTRO.h"
#include "screens/mdfe/FrmMDFEsegurosCADASTRO.h"
#include "screens/mdfe/FrmMDFEvalepedagioCADASTRO.h"
#include "screens/mdfe/FrmMDFEeventos.h"
#include "screens/mdfe/FrmMDFEmanutencao.h"
#include "screens/mdfe/FrmXMLgeracao.h"
#include "tests/lifecycle/BancoManifestos.h"
#include "tests/screens/TelaMDFETeste.h"
#include "tests/support/qt/AjusteTelas.h"
#include "ui/DataSetModel.h"
#include "ui/FrmDefaultCadastro.h"
#include "ui/FrmDefaultConsulta.h"
#include "ui/LayoutFluxo.h"
#include "ui/MensagemEspera.h"
#include "ui/Traducoes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace varmet;
using namespace varmet::testing;
namespace fs = std::filesystem;

namespace {

const QSize kTela(1366, 768);
// The main window maximised on that screen: less a title bar and a desktop panel.
const QSize kJanelaPrincipal(1366, 768 - 30 - 28);
const std::string kChave = "35240511222333000181580010000012341246813572";

// Lets the event loop lay the window out.
void Assentar() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The checks of one shown window, and its picture when asked for.
void Conferir(QWidget& janela, const std::string& nome, const QSize& tela = kTela) {
    Assentar();
    EXPECT_LE(janela.width(), tela.width()) << nome;
    // Room for the title bar and a desktop panel.
    EXPECT_LE(janela.height(), tela.height() - 30 - 28) << nome;
    const QStringList problemas = ProblemasDeAjuste(janela);
    EXPECT_TRUE(problemas.isEmpty()) << nome << ":\n" << problemas.join('\n').toStdString();
    if (const char* pasta = std::getenv("VARMET_TELAS_PNG")) {
        fs::create_directories(pasta);
        // On a real display (Xvfb) the whole screen, as a person sees it; offscreen the window.
        const QPixmap imagem = QGuiApplication::platformName() == "xcb"
                                   ? QGuiApplication::primaryScreen()->grabWindow(0)
                                   : janela.grab();
        imagem.save(QString::fromStdString((fs::path(pasta) / (nome + ".png")).string()));
    }
}

// Runs `acao` on the modal dialog once the event loop shows it; closes it if still open.
void NoDialogo(std::function<void(QDialog&)> acao) {
    QTimer::singleShot(0, [acao] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        acao(*d);
        if (d->isVisible()) d->done(QDialog::Rejected);
    });
}

// The tab widgets below `raiz` that no other tab widget below it holds.
QList<QTabWidget*> AbasDe(QWidget& raiz) {
    QList<QTabWidget*> r;
    for (QTabWidget* t : raiz.findChildren<QTabWidget*>()) {
        QWidget* p = t->parentWidget();
        while (p != &raiz && !qobject_cast<QTabWidget*>(p)) p = p->parentWidget();
        if (p == &raiz) r << t;
    }
    return r;
}

// Every tab of the window in turn, the tabs of tabs too, each checked and pictured.
void ConferirAbas(QWidget& janela, const std::string& nome, QWidget* raiz = nullptr) {
    const QList<QTabWidget*> abas = AbasDe(raiz ? *raiz : janela);
    if (abas.isEmpty()) return Conferir(janela, nome);
    for (QTabWidget* t : abas) {
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            t->setCurrentIndex(i);
            ConferirAbas(janela, nome + "-" + t->objectName().toStdString() + "-" + std::to_string(i),
                         t->widget(i));
        }
        t->setCurrentIndex(0);
    }
}

class Telas : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::CarregarTraducoesQt(*qApp); }

    void SetUp() override {
        // Manifests in every situation, with 44-digit keys, then the program on that database.
        for (const char* s : {"A", "E", "C", "F"}) {
            b_.novo({{"ID_SITUACAO", std::string(s)},
                     {"XML_CHAVE", std::string(*s == 'A' ? "" : kChave)},
                     {"XML_STRING_PROTOCOLO", xml_},
                     {"DATAHORA_EMISSAO", std::string("2025-03-07 09:00:00")}});
        }
        b_.fechar();
        ASSERT_TRUE(programa_.Iniciar(dialogos_));
        programa_.emitente().GetEmpresa(1);
        w_ = programa_.frmPrincipal();
    }

    BancoManifestos b_;
    const std::string xml_ =
        ReadFile(fs::path(VARMET_TEST_SOURCE_DIR) / "tests/cli/dados/mdfe_autorizado.xml");
    app::Programa programa_;
    config::DialogosRoteiro dialogos_;
    app::TfrmPrincipal* w_ = nullptr;
};

// The main window and the list screens it hosts, at 1366 × 768 and at 1920 × 1080: the
// navigation bar keeps its captions, the manifest list's command bar takes two rows at most
// and the key column shows 44 digits.
TEST_F(Telas, JanelaPrincipalEListas) {
    for (const QSize tela : {kTela, QSize(1920, 1080)}) {
        const std::string sufixo = "-" + std::to_string(tela.width());
        w_->showNormal();
        w_->resize(tela.width(), tela.height() - 30 - 28);
        Conferir(*w_, "principal" + sufixo, tela);
        EXPECT_GE(w_->JvOutlookBar1->width(), w_->JvOutlookBar1->minimumSizeHint().width());

        w_->actMDFEmanutencao->setEnabled(true);
        w_->actMDFEmanutencao->trigger();
        auto* lista = dynamic_cast<screens::TfrmMDFEmanutencao*>(
            ui::TfrmDefaultConsulta::Hospedada(w_->pnlMaster));
        ASSERT_NE(lista, nullptr);
        Conferir(*w_, "mdfe-manutencao" + sufixo, tela);
        const int linhas = lista->barraComandos()->linhas(lista->pnlComandos->width());
        EXPECT_LE(linhas, 2) << tela.width();
        EXPECT_GE(lista->dbGrid->columnWidth(4),
                  ui::LarguraColuna(*lista->dbGrid, QString(44, QChar('9'))));

        w_->actEmpresaManutencao->setEnabled(true);
        w_->actEmpresaManutencao->trigger();
        ASSERT_NE(ui::TfrmDefaultConsulta::Hospedada(w_->pnlMaster), nullptr);
        Conferir(*w_, "empresas" + sufixo, tela);
    }
}

// The record screens and dialogs, each at the size it opens with.
TEST_F(Telas, Dialogos) {
    data::TdtmDefault& dtmDefault = *programa_.dtmDefault();
    data::TdtmMDFE& dtm = *programa_.dtmMDFE();

    NoDialogo([](QDialog& d) { ConferirAbas(d, "empresa-cadastro"); });
    ui::TfrmDefaultCadastro::alterar(
        [&] { return std::make_unique<screens::TfrmEMPRESAScadastro>(dtmDefault, dialogos_); },
        "ID_EMPRESA", data::Value(std::int64_t{1}));

    NoDialogo([](QDialog& d) { ConferirAbas(d, "configuracoes"); });
    screens::TfrmCERTIFICADOconfig::showConfig(dtmDefault, dialogos_, screens::TDocModelo::mMDFe);

    NoDialogo([](QDialog& d) { Conferir(d, "backup"); });
    ui::TfrmDefault::ShowForm(
        [&] { return std::make_unique<screens::TfrmBACKUP>(dtmDefault, dialogos_); });

    NoDialogo([](QDialog& d) { Conferir(d, "exportacao-contabilidade"); });
    screens::TfrmXMLgeracao::Gerar(dtm, std::string());

    NoDialogo([](QDialog& d) { Conferir(d, "enviar-email"); });
    screens::TfrmENVIARemail::EnviarEMAIL(dtm, xml_, std::string());

    NoDialogo([](QDialog& d) { Conferir(d, "cancelamento"); });
    screens::TfrmMDFEcancela::Cancela(dtm, xml_);

    NoDialogo([](QDialog& d) { Conferir(d, "encerramento"); });
    screens::TfrmMDFEencerramento::Encerra(dtm, xml_);

    {
        screens::TfrmImportarCertificado importar(dialogos_, "11222333000181");
        importar.show();
        Conferir(importar, "importar-certificado");
    }
    {
        engine::TDadosCertificado c;
        c.SetSubjectName("CN=EMPRESA TESTE DE TRANSPORTES RODOVIARIOS LTDA:11222333000181");
        c.SetIssuerName("CN=AC TESTE RFB v5,O=ICP-Brasil");
        c.CNPJ = "11222333000181";
        c.NumeroSerie = "0123456789ABCDEF0123456789ABCDEF";
        c.DataVenc = mdfe::DateTime::fromParts(2030, 1, 31);
        screens::SeletorCertificado seletor({c, c});
        seletor.show();
        Conferir(seletor, "seletor-certificado");
    }
    {
        ui::MostrarMensagemEspera(w_, "Ambiente de Homologação\rConsultando o recibo do lote", 0);
        ASSERT_NE(ui::MensagemEsperaAtual(), nullptr);
        Conferir(*ui::MensagemEsperaAtual(), "mensagem-espera");
        ui::FecharMensagemEspera();
    }
}

// The manifest's entry screen (every tab) and the forms it opens for its lists, with a 44-digit
// document key typed in.
TEST(TelasManifesto, CadastroEFormulariosDasListas) {
    ui::CarregarTraducoesQt(*qApp);
    BancoManifestos b;
    config::DialogosRoteiro dialogos;
    b.novo();
    b.descarga(4205407, "SC");
    data::TdtmMDFE& d = b.dtm();

    NoDialogo([&](QDialog& f) {
        auto& doc = dynamic_cast<screens::TfrmMDFEdocumentoCADASTRO&>(f);
        doc.edtID_CHAVE->setText(QString::fromStdString(ChaveDocumento("57", 3)));
        Conferir(doc, "mdfe-cte");
        NoDialogo([](QDialog& u) {
            auto& unidade = dynamic_cast<screens::TfrmMDFEunidTransporteCADASTRO&>(u);
            unidade.edtID_IDENTIFICACAO->setText("ABC1D23");
            Escolher(*unidade.cbxID_TIPO, 1);
            Conferir(unidade, "mdfe-cte-unidade-transporte");
            bool carga = false;
            NoDialogo([&carga](QDialog& c) {
                carga = dynamic_cast<screens::TfrmMDFEunidCargaCADASTRO*>(&c) != nullptr;
                Conferir(c, "mdfe-cte-unidade-carga");
            });
            unidade.lstCargTrans.btnIncluir->click();
            EXPECT_TRUE(carga);
        });
        doc.lstUnidTrans.btnIncluir->click();
    });
    screens::TfrmMDFEcteCADASTRO::Novo(d, &dialogos);

    NoDialogo([](QDialog& f) { Conferir(f, "mdfe-nfe"); });
    screens::TfrmMDFEnfeCADASTRO::Novo(d, &dialogos);
    NoDialogo([](QDialog& f) { Conferir(f, "mdfe-seguro"); });
    screens::TfrmMDFEsegurosCADASTRO::Novo(d, &dialogos);
    NoDialogo([](QDialog& f) { Conferir(f, "mdfe-reboque"); });
    screens::TfrmMDFEreboqueCADASTRO::Novo(d, &dialogos);
    NoDialogo([](QDialog& f) { Conferir(f, "mdfe-vale-pedagio"); });
    screens::TfrmMDFEvalepedagioCADASTRO::Novo(d, &dialogos);

    // Last: closing the entry screen closes the lists' sets.
    NoDialogo([](QDialog& f) { ConferirAbas(f, "mdfe-cadastro"); });
    ui::TfrmDefaultCadastro::incluir(
        screens::TfrmMDFEcadastro::FabricaCadastro(b.dtmDefault(), d, &dialogos), "ID_MDFE");
}

// With the translations the program loads, Qt's own buttons speak Portuguese.
TEST(Traducoes, BotoesPadraoEmPortugues) {
    ui::CarregarTraducoesQt(*qApp);
    QMessageBox caixa(QMessageBox::Question, "Confirmação", "Deseja realmente encerrar?",
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(caixa.button(QMessageBox::Yes)->text().remove('&'), "Sim");
    EXPECT_EQ(caixa.button(QMessageBox::No)->text().remove('&'), QString::fromUtf8("Não"));
    EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text().remove('&'), "Cancelar");
}

} // namespace
