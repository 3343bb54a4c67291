/*
 * Keeps one program-wide wait window in g_espera. MostrarMensagemEspera creates it on the first
 * call, disabling the other windows then, or reuses it. It then sizes the window to the text,
 * centres it and lets it paint. FecharMensagemEspera clears g_espera, re-enables the windows, lets
 * closeEvent accept and deletes the window. The destructor also re-enables the windows, so a
 * window deleted by any other path still gives them back.
 */
#include "ui/MensagemEspera.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>

namespace varmet::ui {

namespace {
// The one wait message of the program (a top-level window without parent, so that disabling
// the owner never disables it).
QPointer<TfrmMENSAGEMespera> g_espera;
} // namespace

TfrmMENSAGEMespera::TfrmMENSAGEMespera(QWidget* dono)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      dono_(dono) {
    setObjectName("frmMENSAGEMespera");
    setWindowTitle("Aguarde");
    // Showing this window activates it.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    resize(507, 60);

    auto* painel = new QHBoxLayout(this);
    painel->setContentsMargins(4, 4, 8, 4);
    painel->setSizeConstraint(QLayout::SetNoConstraint);
    imgIcone_ = new QLabel(this);
    imgIcone_->setObjectName("imgIcone");
    imgIcone_->setFixedWidth(52);
    imgIcone_->setAlignment(Qt::AlignCenter);
    imgIcone_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblMensagem_ = new QLabel(this);
    lblMensagem_->setObjectName("lblMensagem");
    lblMensagem_->setAttribute(Qt::WA_TranslucentBackground);
    lblMensagem_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // The window's width follows the text by rule, not the label's own size.
    lblMensagem_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = lblMensagem_->font();
    f.setBold(true);
    lblMensagem_->setFont(f);
    painel->addWidget(imgIcone_);
    painel->addWidget(lblMensagem_, 1);
}

TfrmMENSAGEMespera::~TfrmMENSAGEMespera() { reabilitarJanelas(); }

QString TfrmMENSAGEMespera::mensagem() const { return lblMensagem_->text(); }

void TfrmMENSAGEMespera::setMensagem(const QString& texto) { lblMensagem_->setText(texto); }

void TfrmMENSAGEMespera::closeEvent(QCloseEvent* evento) {
    if (liberando_) {
        evento->accept();
    } else {
        evento->ignore();
    }
}

// Only windows visible and enabled at this moment are recorded, so windows that were already
// disabled stay disabled afterwards.
void TfrmMENSAGEMespera::desabilitarOutrasJanelas() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !w->isEnabled()) continue;
        w->setEnabled(false);
        desabilitadas_.append(w);
    }
}

void TfrmMENSAGEMespera::reabilitarJanelas() {
    for (const auto& w : desabilitadas_) {
        // A window destroyed in the meantime leaves a null QPointer, which is skipped.
        if (w) w->setEnabled(true);
    }
    desabilitadas_.clear();
}

TfrmMENSAGEMespera* MensagemEsperaAtual() { return g_espera.data(); }

void MostrarMensagemEspera(QWidget* dono, const QString& texto, int segundos) {
    // Reusing the window only changes the text. Windows are disabled only when the window is
    // created, so windows opened since then stay enabled.
    if (g_espera) {
        g_espera->setMensagem(texto);
        g_espera->show();
    } else {
        g_espera = new TfrmMENSAGEMespera(dono);  // freed by FecharMensagemEspera
        g_espera->desabilitarOutrasJanelas();
        g_espera->setMensagem(texto);
        g_espera->show();
    }
    TfrmMENSAGEMespera& w = *g_espera;
    // Only the width changes. For example, "Aguarde" (7 characters) gives 8 × 7 + 110 = 166
    // pixels.
    w.resize(8 * static_cast<int>(texto.trimmed().size()) + 110, w.height());
    w.repaint();
    w.raise();
    QRect area;
    // The window is centred on the owner's frame while the owner still exists and is visible.
    // Otherwise it is centred on the primary screen's available area. With neither, its position
    // is left as it is.
    if (w.dono() && w.dono()->isVisible()) {
        area = w.dono()->frameGeometry();
    } else if (QScreen* tela = QApplication::primaryScreen()) {
        area = tela->availableGeometry();
    }
    if (area.isValid()) w.move(area.center() - QPoint(w.width() / 2, w.height() / 2));
    // Lets the show and repaint reach the screen before the caller's blocking work or the sleep
    // below.
    QApplication::processEvents();
    // msleep blocks the GUI thread, so nothing repaints during the delay.
    if (segundos > 0) QThread::msleep(static_cast<unsigned long>(segundos) * 1000UL);
}

void AguardarComMensagemEspera(QWidget* dono, const QString& texto, int milissegundos) {
    MostrarMensagemEspera(dono, texto, 0);
    if (milissegundos <= 0) return;
    QEventLoop laco;
    QTimer::singleShot(milissegundos, &laco, &QEventLoop::quit);
    // Excluded user input is not dropped. It waits in the queue and is delivered after the loop
    // ends.
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

void FecharMensagemEspera() {
    if (!g_espera) return;
    TfrmMENSAGEMespera* w = g_espera.data();
    // g_espera is cleared before closing, so MensagemEsperaAtual already returns nullptr.
    // liberando_ lets closeEvent accept this one close.
    g_espera.clear();
    w->reabilitarJanelas();
    w->liberando_ = true;
    w->close();
    delete w;
}

} // namespace varmet::ui
