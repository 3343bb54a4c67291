#pragma once

#include "ui/FrmDefault.h"

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace varmet::ui {

// A dialog with the "Confirmar" / "Cancelar" bar at the bottom (right-aligned, 110 × 27).
// Descendants put their controls in pnlCorpo. "Confirmar" closes with OK and FAlterado true,
// "Cancelar" with Cancel and FAlterado false.
class TfrmDefaultClean : public TfrmDefault {
    Q_OBJECT
public:
    explicit TfrmDefaultClean(QWidget* parent = nullptr, config::Dialogos* dialogos = nullptr);

    QWidget* pnlCorpo;
    QWidget* pnlComandos;
    QPushButton* btnConfirmar;
    QPushButton* btnCancelar;

    bool Alterado() const { return FAlterado; }

    // What the buttons do; an error thrown here is shown and the dialog stays open.
    virtual void Confirmar();
    virtual void Cancelar();

protected:
    QVBoxLayout* layoutTela_;
    bool FAlterado = false;
};

} // namespace varmet::ui
