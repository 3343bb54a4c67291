/*
 * Builds the shared layout: a body panel that takes the spare height above a right-aligned command
 * bar. The two buttons are connected through Protegido to the virtual Confirmar and Cancelar.
 * Subclasses override these actions, and any exception they throw leaves the dialog open.
 */
#include "ui/FrmDefaultClean.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varmet::ui {

TfrmDefaultClean::TfrmDefaultClean(QWidget* parent, config::Dialogos* dialogos)
    : TfrmDefault(parent, dialogos) {
    // Widgets and layouts are owned by the dialog (Qt parents).
    layoutTela_ = new QVBoxLayout(this);
    layoutTela_->setContentsMargins(0, 0, 0, 0);
    layoutTela_->setSpacing(0);
    pnlCorpo = new QWidget(this);
    pnlCorpo->setObjectName("pnlCorpo");
    pnlComandos = new QWidget(this);
    pnlComandos->setObjectName("pnlComandos");
    auto* barra = new QHBoxLayout(pnlComandos);
    barra->setContentsMargins(4, 4, 4, 4);
    barra->addStretch(1);
    btnConfirmar = new QPushButton("Confirmar", pnlComandos);
    btnConfirmar->setObjectName("btnConfirmar");
    btnCancelar = new QPushButton("Cancelar", pnlComandos);
    btnCancelar->setObjectName("btnCancelar");
    for (QPushButton* b : {btnConfirmar, btnCancelar}) {
        b->setFixedSize(110, 27);
        // With autoDefault off, Enter in an edit does not press Confirmar; TfrmDefault's filter
        // moves focus to the next control instead.
        b->setAutoDefault(false);
        barra->addWidget(b);
    }
    // Stretch factor 1 gives the body all extra height, so the command bar keeps its natural size.
    layoutTela_->addWidget(pnlCorpo, 1);
    layoutTela_->addWidget(pnlComandos);
    connect(btnConfirmar, &QPushButton::clicked, this, [this] { Protegido([this] { Confirmar(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Protegido([this] { Cancelar(); }); });
}

void TfrmDefaultClean::Confirmar() {
    // FFecharOK also allows later closes by Escape or the close button. done itself is not gated
    // by it.
    FFecharOK = true;
    FAlterado = true;
    done(QDialog::Accepted);
}

void TfrmDefaultClean::Cancelar() {
    FAlterado = false;
    FFecharOK = true;
    done(QDialog::Rejected);
}

} // namespace varmet::ui
