#include "app/Aplicacao.h"

#include "ui/DialogosQt.h"

#include <QMessageBox>

namespace varmet::app {

Aplicacao::Aplicacao(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Varmet");
}

bool Aplicacao::notify(QObject* destino, QEvent* evento) {
    try {
        return QApplication::notify(destino, evento);
    } catch (const std::exception& e) {
        QMessageBox::critical(activeWindow(), "Erro", ui::TextoTela(e.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), "Erro", "Erro inesperado.");
    }
    return false;
}

} // namespace varmet::app
