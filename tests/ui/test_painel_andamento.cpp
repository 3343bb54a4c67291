// The progress panel: blocking work runs away from the GUI thread while the event loop goes on,
// its error comes back to the caller, and "Interromper" reaches the work.

#include "ui/PainelAndamento.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using varmet::ui::EmAndamento;
using varmet::ui::PainelAndamento;

namespace {

TEST(PainelAndamento, WorkRunsAwayFromTheWindowWhichKeepsRunningAndCanInterruptIt) {
    QWidget janela;
    auto* botao = new QPushButton("Enviar", &janela);
    auto* painel = new PainelAndamento(&janela);
    janela.show();
    EXPECT_FALSE(painel->isVisible());

    const EmAndamento trabalho(*painel, {botao});
    EXPECT_TRUE(painel->isVisible());
    EXPECT_FALSE(botao->isEnabled());
    painel->etapa("Enviando o e-mail...");
    EXPECT_EQ(painel->lblEtapa->text(), "Enviando o e-mail...");

    // The GUI thread's timers fire while the work waits to be interrupted; the work's
    // report shows on the bar.
    std::atomic<bool> naThreadDaTela = true;
    int tiques = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (++tiques == 3) {
            EXPECT_TRUE(painel->btnInterromper->isEnabled());
            painel->btnInterromper->click();
        }
    });
    relogio.start(10);
    EXPECT_THROW(painel->executar([&] {
        naThreadDaTela = QThread::currentThread() == QApplication::instance()->thread();
        painel->avancar(40, 100);
        while (!painel->cancelado())
            std::this_thread::yield();
        throw std::runtime_error("interrompido");
    }),
                 std::runtime_error);
    relogio.stop();
    EXPECT_FALSE(naThreadDaTela);
    EXPECT_GE(tiques, 3);
    EXPECT_EQ(painel->barProgresso->maximum(), 100);
    EXPECT_EQ(painel->barProgresso->value(), 40);
    EXPECT_FALSE(painel->btnInterromper->isEnabled()); // asked once
}

TEST(PainelAndamento, ControlsComeBackWhenTheWorkEnds) {
    QWidget janela;
    auto* botao = new QPushButton("Enviar", &janela);
    auto* desligado = new QPushButton("Outro", &janela);
    desligado->setEnabled(false);
    auto* painel = new PainelAndamento(&janela);
    janela.show();
    {
        const EmAndamento trabalho(*painel, {botao, desligado});
        EXPECT_FALSE(botao->isEnabled());
        painel->btnInterromper->click();
        EXPECT_TRUE(painel->cancelado());
    }
    EXPECT_TRUE(botao->isEnabled());
    EXPECT_FALSE(desligado->isEnabled()); // was off before: stays off
    EXPECT_FALSE(painel->isVisible());
    EXPECT_FALSE(painel->btnInterromper->isEnabled());
    // The next run starts uninterrupted.
    const EmAndamento outro(*painel, {botao});
    EXPECT_FALSE(painel->cancelado());
    EXPECT_TRUE(painel->btnInterromper->isEnabled());
}

} // namespace
