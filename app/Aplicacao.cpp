#include "app/Aplicacao.h"

#include "ui/DialogosQt.h"
#include "ui/Traducoes.h"

#include <QMessageBox>

#include <clocale>

namespace varmet::app {

Aplicacao::Aplicacao(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Varmet");
    // QApplication adopts the system locale for the C library; the core writes and reads numbers
    // in XML, SQL and file names with "." as the decimal separator, whatever the workstation uses.
    std::setlocale(LC_NUMERIC, "C");
    // Standard buttons and Qt's dialogs in Portuguese, as the program's own texts.
    ui::CarregarTraducoesQt(*this);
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
