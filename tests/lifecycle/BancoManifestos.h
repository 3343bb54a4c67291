#pragma once

// A fresh embedded database in a temporary program folder with one company (the test
// certificate's CNPJ, state MG, MDF-e series 1, homologation settings) and both data modules
// built as the program builds them; manifests are stored through the editing sets.

#include "config/ConfigINI.h"
#include "config/DialogosRoteiro.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "tests/data/DbTestSupport.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace varmet::testing {

using Colunas = std::initializer_list<std::pair<const char*, data::Value>>;

// A valid 44-digit key of a document of another issuer (model "57" CT-e, "55" NF-e).
std::string ChaveDocumento(const std::string& modelo, int numero);

class BancoManifestos {
public:
    BancoManifestos();
    ~BancoManifestos();

    data::TdtmMDFE& dtm() { return *dtm_; }
    data::TdtmDefault& dtmDefault() { return *dtmDefault_; }
    data::Connection& cnx() { return dtmDefault_->cnx_BD; }
    data::TEmitenteClass& emitente() { return emitente_; }
    config::DialogosRoteiro& dialogos() { return dialogos_; }
    // Writes the company's model-58 settings through the settings set (passwords protected as
    // stored by the program) and commits.
    void configuracao(Colunas colunas);
    const TempProgramFolder& pasta() const { return db_.folder(); }
    // Where the database is, for a connection of the test's own (after fechar()).
    const data::ConnectionParams& parametros() const { return db_.params(); }

    // Posts a new manifest row (the data module's defaults, then these columns) and returns its
    // number; its children are added with linha() under the current rows.
    int novo(Colunas colunas = {});
    void linha(data::DataSet& ds, Colunas colunas);
    // An unloading municipality with CT-e (or NF-e) of the given numbers, each with a transport
    // unit, its seal, a cargo unit and its seal.
    void descarga(int municipio, const std::string& uf);
    void cte(int numero, const std::string& unidade = "ABC1D23");
    void nfe(int numero);
    void gravar() { cnx().CommitRetaining(); }
    // Commits and lets the database go (an embedded database admits one process at a time), so
    // that another program may open it; the folder stays.
    void fechar();

    // A carrier road manifest filling every column and child the builder reads; a water
    // manifest likewise. Committed; return their numbers.
    int rodoviarioCompleto();
    int aquaviarioCompleto();

private:
    TestDatabase db_{Onde::Local};
    std::unique_ptr<config::TconfigINI> config_;
    config::DialogosRoteiro dialogos_;
    data::TEmitenteClass emitente_;
    data::TMDFEclass numeros_;
    std::unique_ptr<data::TdtmDefault> dtmDefault_;
    std::unique_ptr<data::TdtmMDFE> dtm_;
};

} // namespace varmet::testing
