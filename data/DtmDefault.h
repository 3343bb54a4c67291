#pragma once

// The data module of the master tables: the one database connection of the program, the
// companies, the states, the per-company certificate and service settings, two scratch queries
// and the rules of those tables (in the datasets' events).

#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/ProtecaoSegredos.h"

#include <exception>

namespace varmet::config {
class Dialogos;
class TconfigINI;
}

namespace varmet::data {

class TEmitenteClass;

class TdtmDefault {
public:
    // Opens the database (connection set-up from the configuration, then connect; a failure
    // throws DatabaseError) and prepares the datasets. Attaches itself to the current company.
    // The secrets' key file lies beside the configuration file.
    TdtmDefault(config::TconfigINI& config, config::Dialogos& dialogos, TEmitenteClass& emitente);
    ~TdtmDefault();
    TdtmDefault(const TdtmDefault&) = delete;
    TdtmDefault& operator=(const TdtmDefault&) = delete;

private:
    config::TconfigINI& config_;
    config::Dialogos& dialogos_;
    TEmitenteClass& emitente_;
    ProtecaoSegredos segredos_;

public:
    Connection cnx_BD;
    // "SELECT EMPRESA.* FROM EMPRESA WHERE 1=1 AND ID_EMPRESA = :ID_EMPRESA"; opens and closes
    // tabCIDADES_UF with it. New rows: series 0. Before post: new ID_EMPRESA and CADASTRO_DATA
    // on insert, the CNPJ reduced to its characters and checked (empty accepted), regime 3
    // forces SIMPLES_ALIQ_CREDITO to 0, required fields. CNPJ, IE_ESTADUAL, TELEFONE, CELULAR
    // keep only digits of what is typed (the CNPJ keeps its letters too).
    DataSet tabEMPRESA;
    // "select * from cidades_uf" (the state pickers).
    DataSet tabCIDADES_UF;
    // Settings of the current company for the model in parameter ID_MODELO (ID_EMPRESA comes
    // from the current company on open). Defaults on new rows; before post: new row number on
    // insert, SMTP fields required when EMAIL_ENVIAR = "S", TIME_ZONE_MANUAL required when
    // TIME_ZONE_MODO = 2, required fields. Update errors through TratarErro. The password
    // columns hold clear values in memory and are stored protected.
    DataSet tabCERTIFICADO_CONFIG;
    // Scratch queries for one-off statements; the borrower sets the SQL and closes them.
    DataSet qryTmp;
    DataSet qryTmp1;

    config::TconfigINI& config() const { return config_; }
    config::Dialogos& dialogos() const { return dialogos_; }
    TEmitenteClass& emitente() const { return emitente_; }
    const ProtecaoSegredos& segredos() const { return segredos_; }

    // Connection set-up (ParametrosConexao) and connect.
    void Conectar();
    // The "Atenção!" box of a database error (nothing for other errors).
    void TratarErro(const std::exception& erro) const;
    // Next ID_CERTIFICADOCONFIG of the current company for the model (1 when there is none).
    int ProximoIdCertificadoConfig(int modelo = 58);
    // One number from a one-row query (the first column; 0 when null), run in a private query.
    std::int64_t ConsultarNumero(const std::string& sql,
                                 const std::vector<std::pair<std::string, Value>>& params = {});

private:
    void prepararEmpresa();
    void prepararCertificadoConfig();
};

} // namespace varmet::data
