// varmet-db: creates ("criar") and upgrades ("atualizar") the database of the program folder,
// as its configuration file MDFe/Config_mdfe.ini names it.
#include "config/ConfigINI.h"
#include "config/ProgramFolder.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "data/SinaisEncerramento.h"

#include <exception>
#include <iostream>
#include <string>

namespace {

void uso() {
    std::cerr << "uso: varmet-db criar|atualizar|versao\n"
                 "  criar      cria o banco de dados da pasta do programa com as tabelas e os\n"
                 "             dados do IBGE (recusa se ele já existir)\n"
                 "  atualizar  atualiza o esquema de um banco existente para a versão atual\n"
                 "  versao     mostra a versão do esquema do banco e a deste programa\n";
}

// The messages break lines as the program's boxes do ("\r\n"); a terminal wants "\n".
std::string Linhas(std::string texto) {
    // Removes every '\r' in place; the search resumes at the same i because erase shifts the next
    // character there, so "a\r\nb" becomes "a\nb".
    for (std::size_t i = 0; (i = texto.find('\r', i)) != std::string::npos;) texto.erase(i, 1);
    return texto;
}

int executar(int argc, char** argv) {
    using namespace varmet;
    // Exactly one argument, the subcommand; none or extra ones print the usage with status 2, kept
    // apart from status 1 for failures while running.
    if (argc != 2) {
        uso();
        return 2;
    }
    const std::string cmd = argv[1];
    if (cmd != "criar" && cmd != "atualizar" && cmd != "versao") {
        uso();
        return 2;
    }
    try {
        const config::TconfigINI config(config::ConfigFilePath());
        // A non-empty message from the configuration check ends the run with status 1 before any
        // connection parameters are read.
        if (const std::string erro = data::ErroConfiguracao(config); !erro.empty()) {
            std::cerr << "varmet-db: " << Linhas(erro) << "\n";
            return 1;
        }
        const auto params = data::ParametrosConexao(config);
        // For criar this message is ignored, because criar works on a database that is not there
        // yet; atualizar and versao stop on it with status 1.
        if (const std::string erro = data::ErroBancoLocal(params); !erro.empty() && cmd != "criar") {
            std::cerr << "varmet-db: " << Linhas(erro) << "\n";
            return 1;
        }
        if (cmd == "criar") {
            // The IBGE data comes from share/varmet-db/ibge under the executable's folder, not
            // from the program folder the configuration belongs to.
            const auto ibge = config::ExecutableFolder() / "share" / "varmet-db" / "ibge";
            const auto r = data::CriarBanco(params, ibge);
            std::cout << "Banco de dados criado: " << params.describe() << "\n"
                      << "Versão do esquema: " << r.versao << "; " << r.estados << " estados, "
                      << r.municipios << " municípios.\n";
        } else if (cmd == "atualizar") {
            const auto aplicadas = data::AtualizarBanco(params);
            // An empty list means no upgrade step was applied; otherwise its last entry is the
            // version reached.
            if (aplicadas.empty()) {
                std::cout << "O banco de dados já está na versão " << data::VersaoEsquemaAtual()
                          << " do esquema.\n";
            } else {
                std::cout << "Banco de dados atualizado para a versão " << aplicadas.back()
                          << " do esquema.\n";
            }
        } else {
            data::Connection cnx;
            cnx.open(params);
            std::cout << "Versão do esquema do banco: " << data::VersaoDoBanco(cnx)
                      << "; deste programa: " << data::VersaoEsquemaAtual() << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        // Any std::exception from any subcommand ends here with the program prefix and status 1.
        std::cerr << "varmet-db: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // A signal undoes the step in progress (each step is one transaction) and ends with status
    // 128 + signal.
    const varmet::data::EncerramentoLinhaDeComando encerramento("varmet-db");
    return encerramento.statusFinal(executar(argc, argv));
}
