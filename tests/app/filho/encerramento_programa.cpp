// Child of the signal tests: the desktop program started as its main() does, with one company
// committed and a second one written but not committed; it says "pronto" from inside its event
// loop, so the signal arrives while the loop runs.

#include "app/Aplicacao.h"
#include "app/Programa.h"
#include "data/DtmDefault.h"
#include "ui/DialogosQt.h"

#include <QTimer>

#include <iostream>

int main(int argc, char** argv) {
    varmet::app::Programa programa;
    varmet::app::Aplicacao aplicacao(argc, argv);
    varmet::ui::DialogosQt dialogos;
    if (!programa.Iniciar(dialogos)) return 1;
    auto& cnx = programa.dtmDefault()->cnx_BD;
    cnx.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) VALUES (1, 'Gravada', 'MG')");
    cnx.Commit();
    cnx.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) VALUES (2, 'Pendente', 'MG')");
    QTimer::singleShot(0, [] { std::cout << "pronto" << std::endl; });
    return programa.Rodar();
}
