// Child of the signal tests: a command-line tool caught in the middle of its work. It commits one
// company, writes a second one without committing, says "pronto" and waits on its standard input
// until a signal ends it.

#include "config/ConfigINI.h"
#include "data/Connection.h"
#include "data/SinaisEncerramento.h"

#include <iostream>
#include <string>

int main() {
    using namespace varmet;
    const data::EncerramentoLinhaDeComando encerramento("varmet-teste");
    data::Connection cnx;
    cnx.open(config::TconfigINI());
    cnx.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) VALUES (1, 'Gravada', 'MG')");
    cnx.Commit();
    cnx.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) VALUES (2, 'Pendente', 'MG')");
    std::cout << "pronto" << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
    return 0;
}
