/*
 * Provides a freshly created database for one test, either embedded under a temporary program
 * folder or as a uniquely named file on a Firebird server given by environment variables, plus
 * helpers that read those variables and name parameterized cases. TestDatabase builds the
 * connection parameters, creates the schema with the IBGE reference data, and on destruction drops
 * a server database; server tests call VARMET_REQUIRE_FBSERVER in SetUp before building one.
 */
#pragma once

// A fresh database for one test: embedded in a temporary program folder, or on the Firebird
// server of the VARMET_TEST_FB_* variables (scripts/fbserver), dropped afterwards.

#include "data/Connection.h"
#include "data/ConnectionParams.h"
#include "data/Schema.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace varmet::testing {

enum class Onde { Local, Servidor };

// Names the instances of a suite parameterized on Onde, so a case shows as Embutido or Servidor.
inline std::string PrintOnde(const ::testing::TestParamInfo<Onde>& info) {
    return info.param == Onde::Local ? "Embutido" : "Servidor";
}

// An unset variable reads as empty text.
inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Server parameters from the environment; empty server when the variables are absent.
inline data::ConnectionParams ServerParams(const std::string& database) {
    data::ConnectionParams p;
    p.protocol = data::Protocol::TcpIp;
    p.server = Env("VARMET_TEST_FB_HOST");
    p.port = Env("VARMET_TEST_FB_PORT");
    p.userName = Env("VARMET_TEST_FB_USER");
    p.password = Env("VARMET_TEST_FB_PASSWORD");
    p.database = database;
    return p;
}

// In SetUp of server tests: fails unless the server variables are set, or skips when
// VARMET_TEST_NO_FBSERVER=1 says there is deliberately no server.
#define VARMET_REQUIRE_FBSERVER()                                                               \
    do {                                                                                        \
        if (::varmet::testing::Env("VARMET_TEST_FB_HOST").empty() ||                            \
            ::varmet::testing::Env("VARMET_TEST_FB_DIR").empty()) {                             \
            if (::varmet::testing::Env("VARMET_TEST_NO_FBSERVER") == "1")                       \
                GTEST_SKIP() << "VARMET_TEST_NO_FBSERVER=1: no Firebird server";                \
            FAIL() << "Firebird server tests need VARMET_TEST_FB_HOST, _PORT, _USER, _PASSWORD " \
                      "and _DIR (scripts/fbserver start; eval \"$(scripts/fbserver env)\"), or " \
                      "VARMET_TEST_NO_FBSERVER=1 to skip them";                                 \
        }                                                                                       \
    } while (0)

class TestDatabase {
public:
    // Local mode writes a configuration selecting the local database, so a program started in this
    // folder opens the same file as params_.
    explicit TestDatabase(Onde onde) : onde_(onde) {
        if (onde == Onde::Local) {
            folder_.writeConfig("[BANCO]\nSERVER=LOCAL\nUSER_NAME=SYSDBA\nPASSWORD=tulipcord\n");
            params_.protocol = data::Protocol::Local;
            params_.userName = "SYSDBA";
            params_.database = (folder_.path() / "MDFe" / "Dados" / "MDFE.FDB").string();
        } else {
            // Two random_device draws name the file, so separate runs on one server do not share a
            // database.
            std::random_device rd;
            params_ = ServerParams(Env("VARMET_TEST_FB_DIR") + "/varmet-test-" +
                                   std::to_string(rd()) + std::to_string(rd()) + ".fdb");
        }
        // Creates the schema with the IBGE reference data read from VARMET_TEST_IBGE_DIR; a
        // failure throws out of the constructor.
        data::CriarBanco(params_, VARMET_TEST_IBGE_DIR);
    }
    // Only a server database is dropped; the local one lives inside the temporary folder. Errors
    // are swallowed because a destructor must not throw.
    ~TestDatabase() {
        if (onde_ == Onde::Servidor) {
            try {
                data::Connection c;
                c.open(params_);
                c.dropDatabase();
            } catch (...) {
            }
        }
    }
    const data::ConnectionParams& params() const { return params_; }
    const TempProgramFolder& folder() const { return folder_; }

private:
    Onde onde_;
    TempProgramFolder folder_;
    data::ConnectionParams params_;
};

} // namespace varmet::testing
