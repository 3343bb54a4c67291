#pragma once

#include <QWidget>

class QToolButton;

namespace varmet::ui {

class TDataSource;

// Navigator of a dataset: first, prior, next, last and refresh buttons, enabled as the current
// row allows.
class NavegadorDataSet final : public QWidget {
    Q_OBJECT
public:
    explicit NavegadorDataSet(TDataSource& fonte, QWidget* parent = nullptr);

    QToolButton* btnPrimeiro;
    QToolButton* btnAnterior;
    QToolButton* btnProximo;
    QToolButton* btnUltimo;
    QToolButton* btnAtualizar;

private:
    void atualizar();
    TDataSource& fonte_;
};

} // namespace varmet::ui
