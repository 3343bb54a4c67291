#pragma once

// Driving the manifest entry screen in tests: choosing list items as the operator does, typing
// into edits, and running a check once the modal screen is up.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace varmet::testing {

// Chooses the item as a click would (the activated signal the bindings follow).
inline void Escolher(QComboBox& c, int indice) {
    c.setCurrentIndex(indice);
    Q_EMIT c.activated(indice);
}
inline void EscolherTexto(QComboBox& c, const QString& texto) {
    const int i = c.findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    Escolher(c, i);
}
inline void EscolherCodigo(QComboBox& c, qlonglong codigo) {
    const int i = c.findData(QVariant::fromValue(codigo));
    ASSERT_GE(i, 0) << codigo;
    Escolher(c, i);
}
// Types a whole value and leaves the edit (numbers and dates are stored on leaving).
inline void Digitar(QLineEdit& e, const QString& texto) {
    e.setText(texto);
    e.setModified(true);
    Q_EMIT e.editingFinished();
}

// Runs `acao` on the modal dialog of type T once the event loop shows it.
template <class T> void AoAbrir(std::function<void(T&)> acao) {
    QTimer::singleShot(0, [acao] {
        auto* tela = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!tela) {
            ADD_FAILURE() << "no modal dialog of the expected type";
            if (auto* outra = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                outra->done(0);
            return;
        }
        acao(*tela);
        // A check that failed early must not leave the test waiting on the dialog.
        if (tela->isVisible()) {
            ADD_FAILURE() << "the screen is still open";
            tela->done(0);
        }
    });
}

} // namespace varmet::testing
