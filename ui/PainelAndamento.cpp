/*
 * A progress panel that is also a config::Andamento. etapa and avancar store the report under
 * mutex_ from any thread. On the GUI thread they also paint it and process pending events.
 * executar runs the work on a std::thread while a local event loop runs. A 50 ms timer copies the
 * report into the widgets, and an exception from the worker is rethrown on the GUI thread after
 * the join. EmAndamento resets and shows the panel and disables the listed widgets for its
 * lifetime.
 */
#include "ui/PainelAndamento.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <algorithm>
#include <exception>
#include <limits>
#include <thread>

namespace varmet::ui {

namespace {

// With no application object this counts as the GUI thread, and bombear then does nothing.
bool NaThreadDaTela() {
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

PainelAndamento::PainelAndamento(QWidget* parent) : QWidget(parent) {
    setObjectName("pnlAndamento");
    // Owned by the panel (Qt parents).
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    lblEtapa = new QLabel(this);
    lblEtapa->setObjectName("lblEtapa");
    lblEtapa->setWordWrap(true);
    barProgresso = new QProgressBar(this);
    barProgresso->setObjectName("barProgresso");
    barProgresso->setTextVisible(false);
    btnInterromper = new QPushButton("Interromper", this);
    btnInterromper->setObjectName("btnInterromper");
    btnInterromper->setToolTip("Interromper o envio");
    btnInterromper->setAutoDefault(false);
    btnInterromper->setEnabled(false);
    layout->addWidget(lblEtapa);
    auto* linha = new QHBoxLayout;
    linha->addWidget(barProgresso, 1);
    linha->addWidget(btnInterromper);
    layout->addLayout(linha);
    connect(btnInterromper, &QPushButton::clicked, this, [this] {
        // interromper_ is atomic because the worker reads it through cancelado(). Disabling the
        // button makes the request a one-time action.
        interromper_ = true;
        btnInterromper->setEnabled(false);
    });
    // The panel keeps its place while hidden, so the dialog does not jump when work starts.
    QSizePolicy p = sizePolicy();
    p.setRetainSizeWhenHidden(true);
    setSizePolicy(p);
    hide();
}

void PainelAndamento::etapa(const std::string& texto) {
    {
        const std::lock_guard trava(mutex_);
        texto_ = texto;
        // A new step resets the amounts, so the bar shows busy until the first avancar.
        feito_ = total_ = 0;
    }
    if (NaThreadDaTela()) {
        mostrar();
        bombear();
    }
}

void PainelAndamento::avancar(std::int64_t feito, std::int64_t total) {
    {
        const std::lock_guard trava(mutex_);
        feito_ = feito;
        total_ = total;
    }
    if (NaThreadDaTela()) {
        mostrar();
        bombear();
    }
}

void PainelAndamento::mostrar() {
    std::string texto;
    std::int64_t feito = 0, total = 0;
    {
        const std::lock_guard trava(mutex_);
        texto = texto_;
        feito = feito_;
        total = total_;
    }
    lblEtapa->setText(QString::fromStdString(texto));
    if (total <= 0) {
        barProgresso->setRange(0, 0); // busy
        return;
    }
    // The bar counts in int: large amounts (bytes) are scaled down.
    const std::int64_t escala = total / std::numeric_limits<int>::max() + 1;
    barProgresso->setRange(0, static_cast<int>(total / escala));
    barProgresso->setValue(static_cast<int>(std::min(feito, total) / escala));
}

void PainelAndamento::bombear() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

void PainelAndamento::executar(const std::function<void()>& trabalho) {
    // Off the GUI thread, or without an application, the work runs inline and blocks the caller.
    if (!NaThreadDaTela() || QCoreApplication::instance() == nullptr) {
        trabalho();
        return;
    }
    std::exception_ptr erro;
    QEventLoop laco;
    QTimer relogio;
    relogio.setInterval(50);
    QObject::connect(&relogio, &QTimer::timeout, this, [this] { mostrar(); });
    relogio.start();
    // The worker uses erro, laco and trabalho by reference. The join before leaving keeps them
    // alive while it runs.
    std::thread trabalhador([&] {
        try {
            trabalho();
        } catch (...) {
            erro = std::current_exception();
        }
        // Posted to the GUI thread: handled once the loop runs, even if the work ended first.
        QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // This loop handles user input, so Interromper stays clickable. Other controls stay locked
    // only if EmAndamento disabled them.
    laco.exec();
    trabalhador.join();
    relogio.stop();
    // A final pass shows the last report, which the timer may have missed.
    mostrar();
    if (erro)
        std::rethrow_exception(erro);
}

EmAndamento::EmAndamento(PainelAndamento& painel, std::initializer_list<QWidget*> bloquear)
    : painel_(painel) {
    for (QWidget* w : bloquear) {
        // Only widgets enabled now are recorded, so a widget disabled beforehand stays disabled
        // afterwards.
        if (w != nullptr && w->isEnabled()) {
            w->setEnabled(false);
            bloqueados_.emplace_back(w);
        }
    }
    painel_.lblEtapa->clear();
    painel_.barProgresso->setRange(0, 0);
    // Clears any earlier interruption, so it does not cancel the new work.
    painel_.interromper_ = false;
    painel_.btnInterromper->setEnabled(true);
    painel_.show();
}

EmAndamento::~EmAndamento() {
    painel_.btnInterromper->setEnabled(false);
    painel_.hide();
    for (const QPointer<QWidget>& w : bloqueados_) {
        // A widget destroyed meanwhile leaves a null QPointer and is skipped.
        if (w)
            w->setEnabled(true);
    }
}

} // namespace varmet::ui
