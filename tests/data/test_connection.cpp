/*
 * Checks how connection parameters are built from the configuration, the messages given when the
 * configuration names no usable database, and, on both an embedded and a server database,
 * transactions, error kinds, reference data and the refusal to recreate a database. ConnectionOn
 * runs each case once per Onde and creates the database in SetUp, so a missing server skips or
 * fails first; Servidor covers failures only a server can produce.
 */
#include "DbTestSupport.h"

#include "config/ConfigINI.h"
#include "data/Command.h"
#include "data/DataSet.h"

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::data;
using varmet::testing::Onde;
using varmet::testing::TempProgramFolder;
using varmet::testing::TestDatabase;

namespace {

TEST(ParametrosConexao, LocalOnlyForTheExactWordElseTcpIp) {
    struct Case {
        const char* ini;
        Protocol protocol;
        const char* server;
        const char* attach;  // relative to the program folder when local
    };
    // The exact word LOCAL selects the embedded file under the program folder and ignores
    // SERVER_PATH; lowercase local and other names connect over TCP/IP as server/port:path, e.g.
    // db.lan/3051:MDFE, with port 3050 when PORTA is absent and no port part when it is empty.
    const Case cases[] = {
        {"[BANCO]\nSERVER=LOCAL\nSERVER_PATH=/srv/outro.fdb\n", Protocol::Local, "",
         "MDFe/Dados/MDFE.FDB"},
        {"[BANCO]\nSERVER=local\nSERVER_PATH=/srv/x.fdb\n", Protocol::TcpIp, "local",
         "local/3050:/srv/x.fdb"},
        {"[BANCO]\nSERVER=db.lan\nPORTA=3051\nSERVER_PATH=MDFE\n", Protocol::TcpIp, "db.lan",
         "db.lan/3051:MDFE"},
        {"[BANCO]\nSERVER=10.0.0.2\nPORTA=\nSERVER_PATH=/d/m.fdb\n", Protocol::TcpIp, "10.0.0.2",
         "10.0.0.2:/d/m.fdb"},
    };
    for (const auto& c : cases) {
        TempProgramFolder home;
        home.writeConfig(c.ini);
        const auto p = ParametrosConexao(config::TconfigINI());
        EXPECT_EQ(p.protocol, c.protocol) << c.ini;
        EXPECT_EQ(p.server, c.server) << c.ini;
        // A local attach string is an absolute path under the program folder, so the expected
        // value is built from the temporary folder.
        const std::string expected = c.protocol == Protocol::Local
                                         ? (home.path() / c.attach).string()
                                         : std::string(c.attach);
        EXPECT_EQ(p.attachString(), expected) << c.ini;
        EXPECT_EQ(p.userName, "SYSDBA");
        EXPECT_EQ(p.password, "");
    }
}

// A configuration that names no database, or a local database not created yet, is told for
// what it is (which file, which key, how to put it right) before any attempt to connect.
TEST(Connection, ConfigurationThatNamesNoDatabaseIsToldBeforeConnecting) {
    struct Caso {
        const char* ini;  // nullptr: no configuration file at all
        const char* inicio;
        const char* arquivo;  // the file the message names, in the program folder
        std::vector<std::string> contem;
    };
    // Each case gives the message's start, the file it must name and texts it must contain; the
    // password set in the file must never appear.
    const Caso casos[] = {
        {nullptr, "O arquivo de configuração \"", "MDFe/Config_mdfe.ini",
         {"\" não existe.", "SERVER=LOCAL", "varmet-db criar", "Server mode"}},
        {"[BANCO]\nPORTA=3050\nPASSWORD=segredo-xyz\n",
         "A chave SERVER da seção [BANCO] do arquivo de configuração \"", "MDFe/Config_mdfe.ini",
         {"\" está vazia.", "SERVER=LOCAL", "Server mode"}},
        {"[BANCO]\nSERVER=db.lan\nSERVER_PATH=  \nPASSWORD=segredo-xyz\n",
         "A chave SERVER_PATH da seção [BANCO] do arquivo de configuração \"",
         "MDFe/Config_mdfe.ini", {"\" está vazia.", "servidor \"db.lan\"", "Server mode"}},
        {"[BANCO]\nSERVER=LOCAL\nPASSWORD=segredo-xyz\n", "O banco de dados local \"",
         "MDFe/Dados/MDFE.FDB", {"\" não existe.", "varmet-db criar"}},
    };
    for (const auto& c : casos) {
        TempProgramFolder home;
        if (c.ini) home.writeConfig(c.ini);
        Connection cnx;
        try {
            cnx.open(config::TconfigINI());
            ADD_FAILURE() << "opened a database the configuration does not name";
        } catch (const DatabaseError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind(c.inicio, 0), 0u) << msg;
            for (const auto& t : c.contem) EXPECT_NE(msg.find(t), std::string::npos) << t << "\n" << msg;
            // The file's full path must appear, in quotes.
            EXPECT_NE(msg.find("\"" + (home.path() / c.arquivo).string() + "\""), std::string::npos)
                << msg;
            EXPECT_EQ(msg.find("segredo-xyz"), std::string::npos);
            EXPECT_EQ(e.kind(), ErrorKind::Other);
        }
        EXPECT_FALSE(cnx.connected());
        // The failed open creates no Dados folder.
        EXPECT_FALSE(std::filesystem::exists(home.path() / "MDFe" / "Dados"));
    }
}

class ConnectionOn : public ::testing::TestWithParam<Onde> {
protected:
    void SetUp() override {
        // The server case needs its variables first; GTEST_SKIP or FAIL ends SetUp before any
        // database is created.
        if (GetParam() == Onde::Servidor) VARMET_REQUIRE_FBSERVER();
        db_ = std::make_unique<TestDatabase>(GetParam());
    }
    std::unique_ptr<TestDatabase> db_;
};

// First column of the query's first row as a 64-bit integer, used with COUNT queries.
std::int64_t count(Connection& c, const std::string& sql) {
    DataSet q(c);
    q.setSql(sql);
    q.open();
    return q.field(0).asInt64();
}

TEST_P(ConnectionOn, RetainingCommitAndRollbackKeepOneTransaction) {
    Connection a, b;
    a.open(db_->params());
    b.open(db_->params());
    // A transaction starts with the first statement, not with open.
    EXPECT_FALSE(a.inTransaction());
    a.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (1, 'A')");
    EXPECT_TRUE(a.inTransaction());
    // b is a second connection, so it sees committed rows only.
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM EMPRESA"), 0);  // still pending
    // CommitRetaining makes the insert visible and leaves the transaction open.
    a.CommitRetaining();
    EXPECT_TRUE(a.inTransaction());
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM EMPRESA"), 1);
    a.execute("UPDATE EMPRESA SET RAZAOSOCIAL = 'B'");
    // RollbackRetaining undoes only the update, keeping the committed name A.
    a.RollbackRetaining();
    EXPECT_TRUE(a.inTransaction());
    DataSet q(a);
    q.setSql("SELECT RAZAOSOCIAL FROM EMPRESA");
    q.open();
    EXPECT_EQ(q.field("RAZAOSOCIAL").asString(), "A");
    // Closing never commits what is pending.
    a.execute("DELETE FROM EMPRESA");
    a.close();
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM EMPRESA"), 1);
}

TEST_P(ConnectionOn, ErrorsCarryTheirKindAndTheServersMessage) {
    Connection c;
    c.open(db_->params());
    // Row 7 exists so the first case hits the primary key.
    c.execute("INSERT INTO EMPRESA (ID_EMPRESA) VALUES (7)");
    struct Case {
        const char* sql;
        ErrorKind kind;
        const char* serverText;
    };
    // A lacre for a manifest that does not exist breaks a foreign key; a state row without CODIBGE
    // and an unknown table are Other, with the column or table named in the server's text.
    const Case cases[] = {
        {"INSERT INTO EMPRESA (ID_EMPRESA) VALUES (7)", ErrorKind::UniqueKey, "PRIMARY or UNIQUE KEY"},
        {"INSERT INTO MDFE_LACRE (ID_EMPRESA, ID_MDFE, ID_SERIE, LACRE) VALUES (7, 1, 1, 'L')",
         ErrorKind::ForeignKey, "FOREIGN KEY"},
        {"INSERT INTO CIDADES_UF (ID_CIDADES_UF) VALUES ('XX')", ErrorKind::Other, "CODIBGE"},
        {"SELECT * FROM TABELA_QUE_NAO_EXISTE", ErrorKind::Other, "TABELA_QUE_NAO_EXISTE"},
    };
    for (const auto& k : cases) {
        try {
            c.execute(k.sql);
            ADD_FAILURE() << "no error for " << k.sql;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), k.kind) << k.sql;
            EXPECT_NE(e.serverMessage().find(k.serverText), std::string::npos) << e.serverMessage();
            // what() includes the server's message.
            EXPECT_NE(std::string(e.what()).find(e.serverMessage()), std::string::npos);
        }
    }
    // A failed statement leaves the transaction usable and the earlier work pending.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM EMPRESA"), 1);
}

TEST_P(ConnectionOn, ReferenceTablesAndSchemaVersion) {
    Connection c;
    c.open(db_->params());
    EXPECT_EQ(VersaoDoBanco(c), VersaoEsquemaAtual());
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CIDADES_UF"), 27);
    // Every municipality of the IBGE list (the list has no line break after its last row).
    const std::string csv = varmet::testing::ReadFile(std::string(VARMET_TEST_IBGE_DIR) + "/municipios.csv");
    // Newlines, plus one when the last line has none, minus the header; e.g. "h\na\nb" gives 2 + 1
    // - 1 = 2 rows.
    const auto rows = std::count(csv.begin(), csv.end(), '\n') + (csv.back() == '\n' ? 0 : 1) - 1;
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CIDADES"), rows);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CIDADES WHERE ID_PAIS <> 1058"), 0);
    // The control row with ID 1 exists after creation.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CONTROLE WHERE ID_CONTROLE = 1"), 1);
    DataSet q(c);
    q.setSql("SELECT C.DESCRICAO, C.ID_CIDADES_UF, U.CODIBGE, U.DESCRICAO AS ESTADO FROM CIDADES C "
             "JOIN CIDADES_UF U ON U.ID_CIDADES_UF = C.ID_CIDADES_UF WHERE C.ID_CIDADES_IBGE = :ID");
    q.setParam("ID", 3550308);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("DESCRICAO").asString(), "São Paulo");
    EXPECT_EQ(q.field("ID_CIDADES_UF").asString(), "SP");
    EXPECT_EQ(q.field("CODIBGE").asInteger(), 35);
    EXPECT_EQ(q.field("ESTADO").asString(), "São Paulo");
}

TEST_P(ConnectionOn, CriarRefusesAnExistingDatabaseAndLeavesItAlone) {
    {
        Connection c;
        c.open(db_->params());
        c.execute("INSERT INTO EMPRESA (ID_EMPRESA) VALUES (5)");
        // Committed so the row is stored before CriarBanco is tried.
        c.Commit();
    }
    try {
        CriarBanco(db_->params(), VARMET_TEST_IBGE_DIR);
        FAIL() << "created over an existing database";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("já existe"), std::string::npos) << e.what();
    }
    Connection c;
    c.open(db_->params());
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM EMPRESA"), 1);
    // The row survives, and AtualizarBanco returns an empty result for this database.
    EXPECT_TRUE(AtualizarBanco(db_->params()).empty());
}

// Empty prefix; PrintOnde names each case Embutido or Servidor.
INSTANTIATE_TEST_SUITE_P(, ConnectionOn, ::testing::Values(Onde::Local, Onde::Servidor),
                         varmet::testing::PrintOnde);

class Servidor : public ::testing::Test {
protected:
    void SetUp() override { VARMET_REQUIRE_FBSERVER(); }
};

TEST_F(Servidor, WrongPasswordAndUnreachableServerFailClearly) {
    // First pass uses a wrong password on the real server; second pass uses port 1, where nothing
    // answers.
    auto p = varmet::testing::ServerParams(varmet::testing::Env("VARMET_TEST_FB_DIR") + "/nenhum.fdb");
    p.password = "senha-errada-123";
    for (bool unreachable : {false, true}) {
        if (unreachable) {
            p = varmet::testing::ServerParams("/nenhum.fdb");
            p.port = "1";  // nothing listens there
        }
        Connection c;
        try {
            c.open(p);
            ADD_FAILURE() << "connected";
        } catch (const DatabaseError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("Não foi possível conectar ao banco de dados", 0), 0u) << msg;
            EXPECT_FALSE(e.serverMessage().empty());
            // The server's reason is kept in serverMessage, while the wrong password never appears
            // in the message.
            EXPECT_EQ(msg.find("senha-errada-123"), std::string::npos);
        }
        // criar fails the same way and creates nothing.
        EXPECT_THROW(CriarBanco(p, VARMET_TEST_IBGE_DIR), DatabaseError);
    }
}

} // namespace
