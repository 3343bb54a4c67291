#include "ui/FrmDefaultConsulta.h"

#include <QGridLayout>

namespace varmet::ui {

TfrmDefaultConsulta::TfrmDefaultConsulta(QWidget* parent) : QWidget(parent) {}

TfrmDefaultConsulta* TfrmDefaultConsulta::Hospedada(const QWidget* pai) {
    return pai ? pai->findChild<TfrmDefaultConsulta*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void TfrmDefaultConsulta::LiberarHospedada(QWidget* pai) {
    // Owned by `pai` (Qt parent); deleting it also takes it out of the layout.
    while (TfrmDefaultConsulta* tela = Hospedada(pai)) delete tela;
}

TfrmDefaultConsulta* TfrmDefaultConsulta::Manutencao(const Fabrica& criar, QWidget* pai) {
    LiberarHospedada(pai);
    std::unique_ptr<TfrmDefaultConsulta> tela = criar();
    if (!tela) return nullptr;
    TfrmDefaultConsulta* hospedada = tela.release();  // owned by pai from here on
    hospedada->setParent(pai);
    hospedada->setWindowFlags(Qt::Widget);
    hospedada->setContentsMargins(0, 0, 0, 0);
    if (!pai->layout()) {
        auto* grade = new QGridLayout(pai);  // owned by pai
        grade->setContentsMargins(0, 0, 0, 0);
    }
    if (auto* grade = qobject_cast<QGridLayout*>(pai->layout())) {
        grade->addWidget(hospedada, 0, 0);  // over whatever fills the panel (its background)
    } else {
        pai->layout()->addWidget(hospedada);
    }
    hospedada->raise();
    hospedada->show();
    return hospedada;
}

} // namespace varmet::ui
