#pragma once

#include <QApplication>

namespace varmet::app {

// The application object, titled "Varmet". An exception that escapes an event handler (a
// screen's button, a timer) is shown in the default error box ("Erro") and the program goes on.
class Aplicacao final : public QApplication {
    Q_OBJECT
public:
    Aplicacao(int& argc, char** argv);
    bool notify(QObject* destino, QEvent* evento) override;
};

} // namespace varmet::app
