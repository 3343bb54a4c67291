/*
 * Builds, in its constructor, a throwaway program folder: a unique directory under /tmp with
 * VARMET_HOME pointed at it, the INI file with its database section, a newly created database,
 * then the configuration and the two data modules on top of it. The destructor frees the data
 * modules, newest first, before it deletes the folder, so neither module is still alive when the
 * database file goes.
 */
#pragma once

// The program's two data modules on a fresh embedded database in a temporary program folder,
// as the benchmarks need them; the folder goes when the object goes.

#include "config/ConfigINI.h"
#include "config/DialogosRoteiro.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "data/Schema.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace varmet::bench {

class ProgramaTemporario {
public:
    ProgramaTemporario() {
        // mkdtemp replaces the six X in place, so after the call modelo holds the name of the
        // folder it actually created.
        char modelo[] = "/tmp/varmet-bench-XXXXXX";
        if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
        pasta_ = modelo;
        // Set before any of the program objects below is built, so each of them is created with
        // the temporary folder as the program folder.
        setenv("VARMET_HOME", modelo, 1);
        std::filesystem::create_directories(pasta_ / "MDFe" / "Dados");
        std::ofstream(pasta_ / "MDFe" / "Config_mdfe.ini")
            << "[BANCO]\nSERVER=LOCAL\nUSER_NAME=SYSDBA\nPASSWORD=tulipcord\n";
        data::ConnectionParams p;
        p.protocol = data::Protocol::Local;
        p.userName = "SYSDBA";
        p.database = (pasta_ / "MDFe" / "Dados" / "MDFE.FDB").string();
        data::CriarBanco(p, VARMET_TEST_IBGE_DIR);
        // The configuration is built only now, after the INI file and the database exist; hence a
        // pointer rather than a plain member.
        config_ = std::make_unique<config::TconfigINI>();
        dtmDefault_ = std::make_unique<data::TdtmDefault>(*config_, dialogos_, emitente_);
        dtm_ = std::make_unique<data::TdtmMDFE>(*dtmDefault_, numeros_);
    }
    ~ProgramaTemporario() {
        dtm_.reset();
        dtmDefault_.reset();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(pasta_, ec);
    }
    ProgramaTemporario(const ProgramaTemporario&) = delete;
    ProgramaTemporario& operator=(const ProgramaTemporario&) = delete;

    data::TdtmMDFE& dtm() { return *dtm_; }
    data::Connection& cnx() { return dtmDefault_->cnx_BD; }
    data::TEmitenteClass& emitente() { return emitente_; }
    data::TMDFEclass& numeros() { return numeros_; }

private:
    std::filesystem::path pasta_;
    std::unique_ptr<config::TconfigINI> config_;
    config::DialogosRoteiro dialogos_;
    data::TEmitenteClass emitente_;
    data::TMDFEclass numeros_;
    std::unique_ptr<data::TdtmDefault> dtmDefault_;
    std::unique_ptr<data::TdtmMDFE> dtm_;
};

} // namespace varmet::bench
