#pragma once

#include "data/ConnectionParams.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varmet::data {

class Connection;

// One step of the database schema: statements run in one transaction, then recorded in the
// table VARMET_VERSAO. Version 1 is the whole schema; later versions only add to it.
struct Migracao {
    int versao;
    std::string descricao;
    std::vector<std::string> comandos;
};

// Every step, in order.
const std::vector<Migracao>& MigracoesEsquema();
// The newest version this program knows.
int VersaoEsquemaAtual();

// Version recorded in the database: the highest row of VARMET_VERSAO; 0 when the table is absent.
int VersaoDoBanco(Connection& connection);

struct ResultadoCriacao {
    int versao = 0;
    int estados = 0;
    int municipios = 0;
};

// Creates the database the parameters name (refusing when it already exists, which is left
// untouched), with the whole schema, the control row and the IBGE states and municipalities
// read from `ibgeDir` (estados.csv, municipios.csv). On any failure nothing is left behind: a
// database that was created is dropped. Throws DatabaseError (or std::runtime_error for the
// seed files) with a Portuguese message.
// `ateVersao` > 0 stops at that version (tests of the upgrade path); 0 applies every step.
ResultadoCriacao CriarBanco(const ConnectionParams& params, const std::filesystem::path& ibgeDir,
                            int ateVersao = 0);

// Brings an existing database to the newest version; returns the versions applied (empty when it
// was current). Each step is one transaction: a failed step changes nothing.
std::vector<int> AtualizarBanco(const ConnectionParams& params);

} // namespace varmet::data
