// Child of the signal tests: the desktop program started as its main() does.
// - No argument: one company committed and a second one written but not committed; it says
//   "pronto" from inside its event loop, so the signal arrives while the loop runs.
// - "partida": Executar, exactly as main() runs it; the folder and configuration the test
//   prepared decide which dialog the start-up shows.
// - "caixa": as with no argument, but a message box comes before the main window.
// With an argument, each window shown is told on standard output: "caixa <title>" for a dialog,
// "janela" for the main window; the test signals once the dialog is on the screen.

#include "app/Aplicacao.h"
#include "app/Programa.h"
#include "data/DtmDefault.h"
#include "ui/DialogosQt.h"

#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <iostream>
#include <string_view>

namespace {

class AnunciarJanelas final : public QObject {
public:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Show && objeto->isWidgetType()) {
            if (auto* dialogo = qobject_cast<QDialog*>(objeto)) {
                std::cout << "caixa " << dialogo->windowTitle().toStdString() << std::endl;
            } else if (qobject_cast<QMainWindow*>(objeto)) {
                std::cout << "janela" << std::endl;
            }
        }
        return false;
    }
};

void GravarEmpresas(varmet::app::Programa& programa) {
    auto& cnx = programa.dtmDefault()->cnx_BD;
    cnx.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) VALUES (1, 'Gravada', 'MG')");
    cnx.Commit();
    cnx.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) VALUES (2, 'Pendente', 'MG')");
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view modo = argc > 1 ? argv[1] : "";
    varmet::app::Programa programa;
    varmet::app::Aplicacao aplicacao(argc, argv);
    AnunciarJanelas anunciar;
    if (!modo.empty()) aplicacao.installEventFilter(&anunciar);
    varmet::ui::DialogosQt dialogos;
    if (modo == "partida") return programa.Executar(dialogos);
    if (!programa.Iniciar(dialogos)) return 1;
    GravarEmpresas(programa);
    if (modo == "caixa") {
        dialogos.mensagem("Antes da janela principal.", "Aviso", varmet::config::Icone::Informacao);
    } else {
        QTimer::singleShot(0, [] { std::cout << "pronto" << std::endl; });
    }
    return programa.Rodar();
}
