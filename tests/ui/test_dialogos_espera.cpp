#include "config/DialogosRoteiro.h"
#include "ui/DialogosQt.h"
#include "ui/FrmDefaultConsulta.h"
#include "ui/MensagemEspera.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::ui;

namespace {

// What a message box showed, read while it is open; then the given button is pressed.
struct CaixaVista {
    QString titulo, texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    bool padraoNao = false;
    bool vista = false;
};

void responderCaixa(CaixaVista& vista, QMessageBox::StandardButton botao) {
    QTimer::singleShot(0, [&vista, botao] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa) return;
        vista.vista = true;
        vista.titulo = caixa->windowTitle();
        vista.texto = caixa->text();
        vista.icone = caixa->icon();
        vista.padraoNao = caixa->defaultButton() == caixa->button(QMessageBox::No);
        caixa->button(botao)->click();
    });
}

TEST(DialogosQt, QuestionsAndNoticesUseTheirTitlesButtonsAndIcons) {
    DialogosQt dialogos;
    CaixaVista v;
    responderCaixa(v, QMessageBox::No);
    EXPECT_FALSE(dialogos.perguntar("Deseja realmente encerrar o Aplicativo?", "Encerrar", false));
    ASSERT_TRUE(v.vista);
    EXPECT_EQ(v.titulo, "Encerrar");
    EXPECT_EQ(v.icone, QMessageBox::Question);
    EXPECT_TRUE(v.padraoNao);

    CaixaVista s;
    responderCaixa(s, QMessageBox::Yes);
    EXPECT_TRUE(dialogos.perguntar("Confirma saida da empresa atual ?\r\n\r\nEmpresa: Alfa",
                                   "Confirmação", true));
    EXPECT_EQ(s.texto, "Confirma saida da empresa atual ?\n\nEmpresa: Alfa");
    EXPECT_FALSE(s.padraoNao);

    CaixaVista m;
    responderCaixa(m, QMessageBox::Ok);
    dialogos.mensagem("Atenção, ocorreu erro desconhecido", "Atenção!", config::Icone::Aviso);
    EXPECT_EQ(m.titulo, "Atenção!");
    EXPECT_EQ(m.icone, QMessageBox::Warning);
}

TEST(MensagemEspera, SizeStayOnTopRefusedCloseAndDisabledWindows) {
    QWidget principal;
    principal.resize(800, 600);
    principal.show();
    QWidget escondida;  // not shown: left alone

    MostrarMensagemEspera(&principal, QString(60, 'x'), 0);
    QPointer<TfrmMENSAGEMespera> espera = MensagemEsperaAtual();
    ASSERT_TRUE(espera);
    EXPECT_EQ(espera->width(), 590);
    EXPECT_EQ(espera->height(), 60);
    EXPECT_EQ(espera->windowTitle(), "Aguarde");
    EXPECT_TRUE(espera->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(espera->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(espera->isVisible());
    EXPECT_EQ(espera->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(principal.isEnabled());
    EXPECT_TRUE(escondida.isEnabled());
    EXPECT_TRUE(espera->isEnabled());

    espera->close();  // refused
    EXPECT_TRUE(espera->isVisible());

    // Updating reuses the window; the width follows the trimmed text.
    MostrarMensagemEspera(&principal, "   Enviando lote   ", 0);
    EXPECT_EQ(MensagemEsperaAtual(), espera.data());
    EXPECT_EQ(espera->mensagem(), "   Enviando lote   ");
    EXPECT_EQ(espera->width(), 8 * 13 + 110);  // "Enviando lote"

    FecharMensagemEspera();
    EXPECT_FALSE(espera);  // freed
    EXPECT_EQ(MensagemEsperaAtual(), nullptr);
    EXPECT_TRUE(principal.isEnabled());
    FecharMensagemEspera();  // nothing shown: nothing happens

    // A window the operator had disabled stays disabled afterwards.
    principal.setEnabled(false);
    DialogosQt dialogos(&principal);
    dialogos.mostrarEspera("Aguarde...", 0);
    dialogos.fecharEspera();
    EXPECT_FALSE(principal.isEnabled());

    // The engine's status line: environment, a carriage return, the step, on two lines.
    EXPECT_EQ(TextoTela("Ambiente de Homologação\rEnviando dados da MDF-e..."),
              QStringLiteral("Ambiente de Homologação\nEnviando dados da MDF-e..."));
    EXPECT_EQ(TextoTela("a\r\nb\rc"), QStringLiteral("a\nb\nc"));
}

// A wait between receipt queries runs the event loop: timers fire and the wait message shows
// the step meanwhile (the operator's input is left out, the other windows stay disabled).
TEST(MensagemEspera, WaitingKeepsTheScreenPainting) {
    QWidget principal;
    principal.resize(800, 600);
    principal.show();
    DialogosQt dialogos(&principal);
    bool disparou = false;
    QString visto;
    QTimer::singleShot(0, [&] {
        disparou = true;
        if (TfrmMENSAGEMespera* e = MensagemEsperaAtual()) visto = e->mensagem();
    });
    dialogos.aguardar("Ambiente de Homologação\rRecebendo dados da MDF-e... (consulta 2 de 11)", 200);
    EXPECT_TRUE(disparou);
    EXPECT_EQ(visto, QStringLiteral("Ambiente de Homologação\nRecebendo dados da MDF-e... "
                                    "(consulta 2 de 11)"));
    EXPECT_FALSE(principal.isEnabled());
    dialogos.fecharEspera();
    EXPECT_TRUE(principal.isEnabled());
}

TEST(TfrmDefaultConsulta, OneListScreenHostedAtATime) {
    config::DialogosRoteiro dialogos;  // a list without its query reports it when shown
    QWidget pnlMaster;
    auto* fundo = new QLabel(&pnlMaster);
    pnlMaster.resize(400, 300);
    pnlMaster.show();
    QPointer<TfrmDefaultConsulta> primeira = TfrmDefaultConsulta::Manutencao(
        [&] { return std::make_unique<TfrmDefaultConsulta>(nullptr, &dialogos); }, &pnlMaster);
    ASSERT_TRUE(primeira);
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_EQ(primeira->parentWidget(), &pnlMaster);
    QApplication::processEvents();
    EXPECT_EQ(primeira->size(), pnlMaster.contentsRect().size());  // fills the panel

    bool anteriorLiberada = false;
    QPointer<TfrmDefaultConsulta> segunda = TfrmDefaultConsulta::Manutencao(
        [&] {
            anteriorLiberada = primeira.isNull();  // freed before the new one is created
            return std::make_unique<TfrmDefaultConsulta>(nullptr, &dialogos);
        },
        &pnlMaster);
    EXPECT_TRUE(anteriorLiberada);
    EXPECT_EQ(TfrmDefaultConsulta::Hospedada(&pnlMaster), segunda.data());
    TfrmDefaultConsulta::LiberarHospedada(&pnlMaster);
    EXPECT_TRUE(segunda.isNull());
    EXPECT_EQ(TfrmDefaultConsulta::Hospedada(&pnlMaster), nullptr);
    EXPECT_EQ(fundo->parentWidget(), &pnlMaster);  // the background stays
}

} // namespace
