#include "app/Aplicacao.h"
#include "app/Programa.h"
#include "ui/DialogosQt.h"

// Desktop program entry point: the process-wide objects first, then the application object,
// then the data modules and the main window, whose event loop runs until it closes.
int main(int argc, char** argv) {
    varmet::app::Programa programa;
    varmet::app::Aplicacao aplicacao(argc, argv);
    varmet::ui::DialogosQt dialogos;
    return programa.Executar(dialogos);
}
