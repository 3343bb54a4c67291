/*
 * Exercises the varmet-db command-line program as a child process, and the schema functions
 * CriarBanco, AtualizarBanco and VersaoDoBanco directly, each test in its own temporary program
 * folder. The command tests check the exit status and search the merged stdout and stderr text.
 * The library tests build a database at an older schema version, put rows in it, upgrade it and
 * check that the rows, keys and cascades survive. The failure tests check that a failed step
 * leaves the recorded version unchanged and that a failed creation leaves no database file.
 */
#include "DbTestSupport.h"

#include "data/DataSet.h"
#include "data/Schema.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

using namespace varmet;
using varmet::testing::TempProgramFolder;

namespace {

// Result of one run of the program: the exit code, or -1 when the child did not exit normally, and
// everything it wrote to stdout and stderr.
struct Saida {
    int status;
    std::string texto;
};

// Runs varmet-db from the test program folder with the given arguments; "2>&1" folds stderr into
// the pipe so error messages can be searched in texto. Output is read in chunks of at most 511
// characters plus the terminator and appended until end of file.
Saida run(const std::string& args) {
    const std::string cmd = std::string(VARMET_TEST_PROGRAM_DIR) + "/varmet-db " + args + " 2>&1";
    Saida s{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) s.texto += buf.data();
    const int w = ::pclose(p);
    // A child killed by a signal yields -1, which matches none of the expected codes 0, 1 or 2.
    s.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return s;
}

TEST(VarmetDb, CommandsAndTheirExitStatus) {
    TempProgramFolder home;  // VARMET_HOME for the child process
    struct Passo {
        const char* args;
        int status;
        const char* texto;
    };
    // With no configuration written yet, the program must fail with 1 and name the missing ini
    // file.
    auto r = run("criar");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.texto.find("Config_mdfe.ini\" não existe"), std::string::npos) << r.texto;
    // An empty SERVER key is refused before any database work is tried.
    home.writeConfig("[BANCO]\nSERVER=\n");
    r = run("criar");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.texto.find("A chave SERVER da seção [BANCO]"), std::string::npos) << r.texto;

    home.writeConfig("[BANCO]\nSERVER=LOCAL\n");
    // The steps run in this order against one folder, so each depends on the one before. Atualizar
    // before criar finds no database, the first criar makes it, the second refuses to touch it,
    // and atualizar then has nothing to apply. A missing or unknown command exits with 2 and the
    // usage text.
    const Passo passos[] = {
        {"", 2, "uso: varmet-db"},
        {"apagar", 2, "uso: varmet-db"},
        {"atualizar", 1, "MDFE.FDB\" não existe.\n\nCrie-o com o comando \"varmet-db criar\""},
        {"criar", 0, "Banco de dados criado"},
        {"criar", 1, "já existe; nada foi alterado"},
        {"atualizar", 0, "já está na versão"},
    };
    for (const auto& p : passos) {
        r = run(p.args);
        EXPECT_EQ(r.status, p.status) << p.args << ": " << r.texto;
        EXPECT_NE(r.texto.find(p.texto), std::string::npos) << p.args << ": " << r.texto;
    }
    // After the steps above the database is at the program's own schema version, so both numbers
    // printed by versao are the same.
    const std::string v = std::to_string(data::VersaoEsquemaAtual());
    r = run("versao");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.texto.find("banco: " + v + "; deste programa: " + v), std::string::npos) << r.texto;
}

TEST(VarmetDb, AtualizarAppliesTheMissingStepsOnce) {
    // The test needs at least one step after version 1 to apply.
    if (data::VersaoEsquemaAtual() < 2) GTEST_SKIP() << "only one schema step so far";
    TempProgramFolder home;
    data::ConnectionParams p;
    p.userName = "SYSDBA";
    p.database = (home.path() / "MDFE.FDB").string();
    // The last argument is the schema version to create at; here it is 1, so every later step is
    // still missing.
    data::CriarBanco(p, VARMET_TEST_IBGE_DIR, 1);
    {
        data::Connection c;
        c.open(p);
        EXPECT_EQ(data::VersaoDoBanco(c), 1);
        c.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (1, 'Mantida')");
        c.Commit();
    }
    std::vector<int> esperadas;
    // For a current version of 4 this expects exactly {2, 3, 4}, in that order.
    for (int v = 2; v <= data::VersaoEsquemaAtual(); ++v) esperadas.push_back(v);
    EXPECT_EQ(data::AtualizarBanco(p), esperadas);
    // A second upgrade on the already current database applies nothing and returns an empty list.
    EXPECT_TRUE(data::AtualizarBanco(p).empty());
    data::Connection c;
    c.open(p);
    EXPECT_EQ(data::VersaoDoBanco(c), data::VersaoEsquemaAtual());
    // One affected row shows that the row inserted at version 1 is still there after the upgrade.
    EXPECT_EQ(c.execute("UPDATE EMPRESA SET RAZAOSOCIAL = 'Mantida' WHERE ID_EMPRESA = 1"), 1u);
}

// Step 4 on a database that holds NF-e units: the numbers stored as cargo-unit identifiers
// become their digits as text, the seals and cascades keep working, a transport unit takes a
// second seal, a cargo unit a container code, and a convoy's barge 60 characters.
TEST(VarmetDb, Step4KeepsTheNFeUnitsAndWidensWhatTheLayoutAllows) {
    TempProgramFolder home;
    data::ConnectionParams p;
    p.userName = "SYSDBA";
    p.database = (home.path() / "MDFE.FDB").string();
    // Created at version 3, so step 4 is the first one AtualizarBanco applies.
    data::CriarBanco(p, VARMET_TEST_IBGE_DIR, 3);
    // k is the key shared by the manifest tables (company 1, manifest 7, series 1); doc adds the
    // NF-e key 'CH' for the tables below MDFE_NFE.
    const std::string k = "1, 7, 1";
    const std::string doc = k + ", 'CH'";
    {
        data::Connection c;
        c.open(p);
        // Rows go in parent first, so each foreign key finds its parent; the cargo unit and its
        // seal store the numeric identifier 123.
        for (const std::string& sql :
             {std::string("INSERT INTO EMPRESA (ID_EMPRESA) VALUES (1)"),
              "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) VALUES (" + k +
                  ", CURRENT_TIMESTAMP)",
              "INSERT INTO MDFE_LOCAL_DESCARREGAMENTO VALUES (" + k + ", 'MG', 3106200)",
              "INSERT INTO MDFE_NFE VALUES (" + doc + ", 'N', 'MG', 3106200)",
              "INSERT INTO MDFE_NFE_UNIDTRANS VALUES (" + doc + ", 0, 'U1', 1)",
              "INSERT INTO MDFE_NFE_UNIDTRANS_LACRE VALUES (" + doc + ", 'U1', 'L1')",
              "INSERT INTO MDFE_NFE_CARGTRANS VALUES (" + doc + ", 'U1', 2, 123, 1)",
              "INSERT INTO MDFE_NFE_CARGTRANS_LACRE VALUES (" + doc + ", 'U1', 123, 'LC1')"}) {
            c.execute(sql);
        }
        c.Commit();
    }
    // front() is the first step applied, which must be 4.
    EXPECT_EQ(data::AtualizarBanco(p).front(), 4);
    data::Connection c;
    c.open(p);
    // Returns the first column of the first row as text, or "<nenhum>" when the query finds no
    // row.
    const auto texto = [&c](const std::string& sql) {
        data::DataSet q(c);
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? std::string("<nenhum>") : q.field(0).asString();
    };
    EXPECT_EQ(texto("SELECT ID_IDENTIFICADOR || '/' || ID_LACRE FROM MDFE_NFE_CARGTRANS_LACRE"),
              "123/LC1");
    c.execute("INSERT INTO MDFE_NFE_UNIDTRANS_LACRE VALUES (" + doc + ", 'U1', 'L2')");
    // After step 4 the identifier column takes a container code as text, where before it held a
    // number.
    c.execute("INSERT INTO MDFE_NFE_CARGTRANS VALUES (" + doc + ", 'U1', 0, 'ABCU1234567', 1)");
    c.execute("INSERT INTO MDFE_NFE_CARGTRANS_LACRE VALUES (" + doc + ", 'U1', 'ABCU1234567', 'LC2')");
    c.execute("INSERT INTO MDFE_AQUA_COMBOIO VALUES (" + k + ", 'C1', '" + std::string(60, 'B') +
              "')");
    EXPECT_EQ(texto("SELECT COUNT(*) FROM MDFE_NFE_UNIDTRANS_LACRE"), "2");
    // A seal of a cargo unit that does not exist is still refused, and renumbering the
    // manifest still carries its whole tree.
    EXPECT_THROW(c.execute("INSERT INTO MDFE_NFE_CARGTRANS_LACRE VALUES (" + doc +
                           ", 'U1', 'NAOEXISTE', 'LC3')"),
                 data::DatabaseError);
    // The seal rows must follow the manifest's new number through the cascading keys, so the only
    // distinct ID_MDFE left is 8.
    c.execute("UPDATE MDFE SET ID_MDFE = 8 WHERE ID_MDFE = 7");
    EXPECT_EQ(texto("SELECT LIST(DISTINCT ID_MDFE) FROM MDFE_NFE_CARGTRANS_LACRE"), "8");
}

// A step whose recording fails leaves none of its changes, so the upgrade can run again.
TEST(VarmetDb, AFailedStepChangesNothingAndCanBeRunAgain) {
    TempProgramFolder home;
    data::ConnectionParams p;
    p.userName = "SYSDBA";
    p.database = (home.path() / "MDFE.FDB").string();
    // The database starts one step behind, so the upgrade has exactly one step to apply.
    const int anterior = data::VersaoEsquemaAtual() - 1;
    data::CriarBanco(p, VARMET_TEST_IBGE_DIR, anterior);
    {
        data::Connection c;
        c.open(p);
        // The trigger makes every insert into VARMET_VERSAO raise, so the step's changes run but
        // recording its version fails.
        c.execute("CREATE EXCEPTION E_TESTE_SEM_REGISTRO 'sem registro'");
        c.execute("CREATE TRIGGER VARMET_VERSAO_TESTE FOR VARMET_VERSAO BEFORE INSERT AS "
                  "BEGIN EXCEPTION E_TESTE_SEM_REGISTRO; END");
        c.Commit();
    }
    EXPECT_THROW(data::AtualizarBanco(p), data::DatabaseError);
    {
        data::Connection c;
        c.open(p);
        // The failed step left the recorded version where it was.
        EXPECT_EQ(data::VersaoDoBanco(c), anterior);
        c.execute("DROP TRIGGER VARMET_VERSAO_TESTE");
        c.Commit();
    }
    // With the trigger gone, the same single step now applies.
    EXPECT_EQ(data::AtualizarBanco(p), std::vector<int>{data::VersaoEsquemaAtual()});
}

TEST(VarmetDb, AFailureHalfWayLeavesNoDatabaseFile) {
    TempProgramFolder home;
    // A municipality listed twice fails while seeding, after the tables were made.
    const auto ibge = home.path() / "ibge";
    // A seed folder of its own: the real states file and a municipalities file in which the one
    // code appears twice.
    std::filesystem::create_directories(ibge);
    std::filesystem::copy_file(std::string(VARMET_TEST_IBGE_DIR) + "/estados.csv", ibge / "estados.csv");
    std::ofstream(ibge / "municipios.csv")
        << "codigo_ibge,nome,latitude,longitude,capital,codigo_uf\n"
           "3550308,São Paulo,0,0,1,35\n3550308,São Paulo,0,0,1,35\n";
    data::ConnectionParams p;
    p.userName = "SYSDBA";
    // The database path sits in folders that do not exist yet, so creation has to make them first;
    // the checks below still expect no database file there.
    p.database = (home.path() / "MDFe" / "Dados" / "MDFE.FDB").string();
    try {
        data::CriarBanco(p, ibge);
        FAIL() << "created with a duplicated municipality";
    } catch (const data::DatabaseError& e) {
        // The duplicate must surface as a unique-key error, not as a generic failure.
        EXPECT_EQ(e.kind(), data::ErrorKind::UniqueKey);
    }
    EXPECT_FALSE(std::filesystem::exists(p.database));
    // Missing seed files are found before anything is created.
    std::filesystem::remove(ibge / "municipios.csv");
    // Without the municipalities file, creation throws a runtime_error rather than a
    // DatabaseError, and still leaves no file.
    EXPECT_THROW(data::CriarBanco(p, ibge), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(p.database));
}

} // namespace
