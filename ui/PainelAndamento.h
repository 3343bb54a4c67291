#pragma once

// The progress of a long operation inside the dialog that started it: the step's text and a
// bar (busy while the amount is unknown). As the core's config::Andamento it runs the blocking
// parts on a worker thread while the window keeps painting, and repaints between the parts
// that run on the GUI thread. Reports from the worker are picked up by a timer of the GUI
// thread; the widgets are touched from the GUI thread only. While the dialog works,
// "Interromper" asks the work to stop (cancelado()), which it checks between its parts.
//
// While a dialog works, EmAndamento shows the panel and disables the controls given (so that
// nothing can be clicked twice or changed half-way); the dialog itself refuses to close then.

#ifndef Q_MOC_RUN
#include "config/Andamento.h"
#endif

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace varmet::ui {

class PainelAndamento final : public QWidget, public config::Andamento {
    Q_OBJECT
public:
    explicit PainelAndamento(QWidget* parent = nullptr);

    QLabel* lblEtapa;
    QProgressBar* barProgresso;
    QPushButton* btnInterromper;

    void etapa(const std::string& texto) override;
    void avancar(std::int64_t feito, std::int64_t total) override;
    void executar(const std::function<void()>& trabalho) override;
    bool cancelado() const override { return interromper_; }

private:
    friend class EmAndamento;
    // Puts the last report into the widgets (GUI thread).
    void mostrar();
    void bombear();

    std::mutex mutex_;
    std::string texto_;
    std::int64_t feito_ = 0;
    std::int64_t total_ = 0;
    std::atomic<bool> interromper_ = false;
};

// Shows the panel and disables the controls while it lives; restores them after.
class EmAndamento {
public:
    EmAndamento(PainelAndamento& painel, std::initializer_list<QWidget*> bloquear);
    ~EmAndamento();
    EmAndamento(const EmAndamento&) = delete;
    EmAndamento& operator=(const EmAndamento&) = delete;

private:
    PainelAndamento& painel_;
    std::vector<QPointer<QWidget>> bloqueados_;
};

} // namespace varmet::ui
