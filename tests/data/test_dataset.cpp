/*
 * Exercises the DataSet and Command data layer against a test database. A five-level master/detail
 * tree (a manifest and its children) is built in two link forms, then written, committed and
 * rolled back with retaining transactions, and read back through a second connection. Other tests
 * cover conflicting edits from two connections, write errors, field conversion and settings, the
 * order of dataset events, lookup fields, observer notifications that keep row counts consistent,
 * and reading rows in windows. Fixtures open one Connection per test on a TestDatabase, seedTree
 * fills rows through prepared Commands, and walk and walkNumbers turn what the datasets show into
 * plain vectors to compare.
 */
#include "DbTestSupport.h"

#include "data/Command.h"
#include "data/DataSet.h"

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::data;
using varmet::testing::Onde;
using varmet::testing::TestDatabase;

namespace {

// The three key columns every table of the tree shares, listed once so each detail's link list
// starts from them.
const std::vector<MasterLink> kManifesto = {{"ID_EMPRESA", ""}, {"ID_MDFE", ""}, {"ID_SERIE", ""}};

// Takes the base list by value, so kManifesto itself is never changed; the result lists the base
// links first, then the extra ones.
std::vector<MasterLink> plus(std::vector<MasterLink> links, std::initializer_list<MasterLink> more) {
    links.insert(links.end(), more);
    return links;
}

// A manifest with its unloading places, CT-e, transport units and their seals, linked the way
// the manifest data module links them. `scoped`: details read the whole manifest once and link
// the rest in memory; otherwise every link is a parameter (one query per master row).
struct Arvore {
    // Each member is the master of the next one: mdfe, then descarga, cte, unid and lacre.
    DataSet mdfe, descarga, cte, unid, lacre;

    // Sets every statement first, then links each detail to its master. With scoped, a detail's
    // SQL filters only by the three manifest keys, so one query returns the whole manifest and the
    // deeper links are matched in memory. Without it, the deeper link columns are also SQL
    // parameters, so each master row needs its own query. Both forms pass the same link lists to
    // setMaster.
    Arvore(Connection& c, bool scoped)
        : mdfe(c, "tabMDFE"), descarga(c, "tabMDFE_LOCAL_DESCARREGAMENTO"), cte(c, "tabMDFE_CTE"),
          unid(c, "tabMDFE_CTE_UNIDTRANS"), lacre(c, "tabMDFE_CTE_UNIDTRANS_LACRE") {
        // Starts with a space so it can follow the table name directly; every detail statement
        // reuses it.
        const std::string keys = " WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND "
                                 "ID_SERIE = :ID_SERIE";
        // Only the top level takes a parameter from the caller (see open); the details get theirs
        // through their links.
        mdfe.setSql("SELECT * FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA ORDER BY ID_MDFE");
        descarga.setSql("SELECT * FROM MDFE_LOCAL_DESCARREGAMENTO" + keys +
                        " ORDER BY ID_CIDADES_IBGE");
        // In the unscoped form the place's state and city become parameters; ORDER BY is appended
        // after the optional part so it always closes the statement.
        cte.setSql("SELECT * FROM MDFE_CTE" + keys +
                   (scoped ? "" : " AND ID_CIDADES_UF = :ID_CIDADES_UF AND "
                                  "ID_CIDADES_IBGE = :ID_CIDADES_IBGE") +
                   " ORDER BY ID_CHAVE");
        unid.setSql("SELECT * FROM MDFE_CTE_UNIDTRANS" + keys +
                    (scoped ? "" : " AND ID_CHAVE = :ID_CHAVE") + " ORDER BY ID_IDENTIFICACAO");
        lacre.setSql("SELECT * FROM MDFE_CTE_UNIDTRANS_LACRE" + keys +
                     (scoped ? "" : " AND ID_CHAVE = :ID_CHAVE AND ID_IDENTIFICACAO = :ID_IDENTIFICACAO") +
                     " ORDER BY ID_LACRE");
        descarga.setMaster(&mdfe, kManifesto);
        // Each deeper level links on the manifest keys plus the key of its own master: the
        // document on the place's state and city, the unit on the document key, the seal on the
        // document key and unit identification.
        cte.setMaster(&descarga, plus(kManifesto, {{"ID_CIDADES_UF", ""}, {"ID_CIDADES_IBGE", ""}}));
        unid.setMaster(&cte, plus(kManifesto, {{"ID_CHAVE", ""}}));
        lacre.setMaster(&unid, plus(kManifesto, {{"ID_CHAVE", ""}, {"ID_IDENTIFICACAO", ""}}));
    }
    // Sets the company on the top level only and opens the levels in master-to-detail order.
    void open(int empresa) {
        mdfe.setParam("ID_EMPRESA", empresa);
        for (DataSet* d : {&mdfe, &descarga, &cte, &unid, &lacre}) d->open();
    }
};

// Runs a one-value query on its own DataSet and returns the first column of the current row; used
// for COUNT(*) checks that bypass the datasets under test.
std::int64_t count(Connection& c, const std::string& sql) {
    DataSet q(c);
    q.setSql(sql);
    q.open();
    return q.field(0).asInt64();
}

// Each TEST_P on this fixture runs once for each Onde value listed in INSTANTIATE_TEST_SUITE_P
// below. SetUp checks the server requirement before it creates the database.
class DataSetOn : public ::testing::TestWithParam<Onde> {
protected:
    void SetUp() override {
        if (GetParam() == Onde::Servidor) VARMET_REQUIRE_FBSERVER();
        db_ = std::make_unique<TestDatabase>(GetParam());
        cnx_.open(db_->params());
    }
    // Declared before cnx_, so the connection is destroyed before the database it was opened on.
    std::unique_ptr<TestDatabase> db_;
    Connection cnx_;
};

// Local-only fixture. db_ is built before cnx_ and outlives it; the connection opens in SetUp with
// db_'s params.
class DataSetLocal : public ::testing::Test {
protected:
    void SetUp() override { cnx_.open(db_.params()); }
    TestDatabase db_{Onde::Local};
    Connection cnx_;
};

// Writes one row at each level of the scoped tree and commits. A second connection then checks
// that typed decimals, a long memo, timestamps with milliseconds and nulls were stored. The test
// then renumbers the manifest, rolls back and deletes, checking the cascades.
TEST_P(DataSetOn, RoundTripInsertEditRenumberDeleteWithRetainingTransaction) {
    Arvore t(cnx_, true);
    // Runs on each append to the manifest, before anything is typed; the company is copied from
    // the parameter that open(1) set.
    t.mdfe.events.onNewRecord = [](DataSet& d) {
        d.field("ID_EMPRESA").setValue(d.param("ID_EMPRESA"));
        d.field("ID_MDFE").setInteger(10);
        d.field("ID_SERIE").setInteger(1);
        d.field("DATAHORA_EMISSAO").setDateTime(mdfe::DateTime::fromParts(2024, 5, 6, 7, 8, 9, 123));
        d.field("ID_SITUACAO").setString("A");
    };
    t.open(1);
    EXPECT_TRUE(t.mdfe.isEmpty());

    t.mdfe.append();
    // Comma is the decimal separator and dot the thousands separator. At the two decimals read
    // back below, "1.234,567" is stored as 123457 hundredths, shown as "1234,57".
    t.mdfe.field("VEICULO_TARA").setText("1.234,567");
    t.mdfe.field("ID_UF_INICIAL").setString("MG");
    // A text longer than 65535 characters with an accented prefix; the reader below expects every
    // character back.
    const std::string longText(70000, 'x');
    t.mdfe.field("INF_ADIC_FISCO").setString("Observação: " + longText);
    t.mdfe.post();

    t.descarga.append();
    EXPECT_EQ(t.descarga.field("ID_MDFE").asInteger(), 10);  // link filled from the master
    EXPECT_EQ(t.descarga.field("ID_EMPRESA").asInteger(), 1);
    t.descarga.field("ID_CIDADES_UF").setString("SP");
    t.descarga.field("ID_CIDADES_IBGE").setInteger(3550308);
    t.descarga.post();

    t.cte.append();
    EXPECT_EQ(t.cte.field("ID_CIDADES_IBGE").asInteger(), 3550308);  // local link filled too
    t.cte.field("ID_CHAVE").setString(std::string(44, '3'));
    t.cte.field("ID_IND_REENTREGA").setString("N");
    t.cte.field("ID_CIDADES_UF").setString("SP");
    t.cte.post();

    t.unid.append();
    t.unid.field("ID_TIPO").setInteger(1);
    t.unid.field("ID_IDENTIFICACAO").setString("ABC1D23");
    // 1050 units at scale 2 is 10.50, which the reader below expects to see as "10,50".
    t.unid.field("QUANTIDADE").setDecimal(mdfe::Decimal::fromUnits(1050, 2));
    t.unid.post();
    t.lacre.append();
    t.lacre.field("ID_LACRE").setString("L1");
    t.lacre.post();

    // Edits a row in the middle of the tree after its own details were posted; the change must not
    // disturb them.
    t.cte.edit();
    t.cte.field("ID_IND_REENTREGA").setString("S");
    t.cte.post();
    // The datasets in t stay open and in use after this retaining commit, and the second
    // connection can now read the rows.
    cnx_.CommitRetaining();

    {  // What another connection reads.
        Connection other;
        other.open(db_->params());
        // Reads with the unscoped form, so the same rows are also checked through per-row
        // parameter queries.
        Arvore r(other, false);
        r.open(1);
        ASSERT_EQ(r.mdfe.recordCount(), 1);
        EXPECT_EQ(r.mdfe.field("VEICULO_TARA").asDecimal(), mdfe::Decimal::fromUnits(123457, 2));
        EXPECT_EQ(r.mdfe.field("VEICULO_TARA").text(), "1234,57");
        EXPECT_EQ(r.mdfe.field("ID_UF_INICIAL").asString(), "MG");  // CHAR(8) without padding
        EXPECT_EQ(r.mdfe.field("INF_ADIC_FISCO").asString(), "Observação: " + longText);
        // Text shows the time to the second only; the milliseconds survive, as asDateTime shows on
        // the next line.
        EXPECT_EQ(r.mdfe.field("DATAHORA_EMISSAO").text(), "06/05/2024 07:08:09");
        EXPECT_EQ(r.mdfe.field("DATAHORA_EMISSAO").asDateTime().millisecond(), 123);
        EXPECT_TRUE(r.mdfe.field("XML_CHAVE").isNull());
        EXPECT_EQ(r.cte.field("ID_IND_REENTREGA").asString(), "S");
        EXPECT_EQ(r.unid.field("QUANTIDADE").text(), "10,50");
        EXPECT_EQ(r.lacre.field("ID_LACRE").asString(), "L1");
    }

    // Renumbering the manifest carries every child (cascading key update) and the open details
    // follow the new number.
    t.mdfe.edit();
    // The new key is expected to reach every level in the database, which the counts check, and to
    // move the open details, which follow the master's new number.
    t.mdfe.field("ID_MDFE").setInteger(11);
    t.mdfe.post();
    EXPECT_EQ(count(cnx_, "SELECT COUNT(*) FROM MDFE_CTE_UNIDTRANS_LACRE WHERE ID_MDFE = 11"), 1);
    EXPECT_EQ(count(cnx_, "SELECT COUNT(*) FROM MDFE_LOCAL_DESCARREGAMENTO WHERE ID_MDFE = 10"), 0);
    ASSERT_EQ(t.descarga.recordCount(), 1);
    EXPECT_EQ(t.descarga.field("ID_MDFE").asInteger(), 11);
    ASSERT_EQ(t.lacre.recordCount(), 1);
    EXPECT_EQ(t.lacre.field("ID_MDFE").asInteger(), 11);

    // Rolled back: the committed number comes back.
    cnx_.RollbackRetaining();
    // After the rollback the database holds number 10 again. Refreshing the master alone brings
    // its details back to 10 as well, the unit included.
    EXPECT_EQ(count(cnx_, "SELECT COUNT(*) FROM MDFE_CTE_UNIDTRANS WHERE ID_MDFE = 10"), 1);
    t.mdfe.refresh();
    EXPECT_EQ(t.mdfe.field("ID_MDFE").asInteger(), 10);
    EXPECT_EQ(t.unid.field("ID_MDFE").asInteger(), 10);

    // Deleting a document removes its units and seals with it.
    t.cte.deleteRecord();
    // Deleting the current document empties the unit and seal levels and, as the count shows,
    // removes their rows from the database.
    EXPECT_TRUE(t.cte.isEmpty());
    EXPECT_TRUE(t.unid.isEmpty());
    EXPECT_TRUE(t.lacre.isEmpty());
    EXPECT_EQ(count(cnx_, "SELECT COUNT(*) FROM MDFE_CTE_UNIDTRANS_LACRE"), 0);
    // Deleting the manifest also takes its unloading places.
    t.mdfe.deleteRecord();
    EXPECT_EQ(count(cnx_, "SELECT COUNT(*) FROM MDFE_LOCAL_DESCARREGAMENTO"), 0);
    EXPECT_TRUE(t.descarga.isEmpty());
}

// Two workstations edit the same manifest: a change committed by one is never overwritten by the
// other's stale copy, and a row being changed elsewhere is refused with what to do.
TEST_P(DataSetOn, TwoWorkstationsNeverLoseACommittedChange) {
    // Commits the row first so the other connection sees it when both datasets open.
    Command(cnx_, "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO, VEICULO_PLACA, "
                  "INF_ADIC_CONTRIBUINTE) VALUES (1, 5, 1, '2024-05-06 07:08:09', 'AAA1111', 'nota')")
        .execute();
    cnx_.CommitRetaining();
    Connection outra;
    outra.open(db_->params());
    DataSet a(cnx_, "tabMDFE");
    DataSet b(outra, "tabMDFE");
    // Collects every kind that either dataset passes to onUpdateError; after the first refusal
    // exactly one entry is expected.
    std::vector<ErrorKind> relatados;
    for (DataSet* d : {&a, &b}) {
        d->setSql("SELECT * FROM MDFE WHERE ID_EMPRESA = 1");
        d->events.onUpdateError = [&](DataSet&, const DatabaseError& e) { relatados.push_back(e.kind()); };
        d->open();
    }
    auto placa = [](DataSet& d) { return d.field("VEICULO_PLACA").asString(); };

    // A changes the plate and commits; B, which read the row before, changes it too: refused,
    // and B now shows A's plate.
    a.edit();
    // Once a's change is committed, b's copy of the row is stale.
    a.field("VEICULO_PLACA").setString("BBB2222");
    a.post();
    cnx_.CommitRetaining();
    b.edit();
    b.field("VEICULO_PLACA").setString("CCC3333");
    try {
        b.post();
        FAIL() << "a stale row overwrote a committed change";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::StaleRow);
        EXPECT_STREQ(e.what(), kMsgRegistroAlterado);
    }
    // The error was both reported and thrown. Afterwards b is back in Browse showing the committed
    // plate, so what b typed is dropped.
    EXPECT_EQ(relatados, std::vector<ErrorKind>{ErrorKind::StaleRow});
    EXPECT_EQ(b.state(), DataSetState::Browse);
    EXPECT_EQ(placa(b), "BBB2222");
    EXPECT_EQ(count(outra, "SELECT COUNT(*) FROM MDFE WHERE VEICULO_PLACA = 'BBB2222'"), 1);

    // Typed again over the fresh row, B's plate lands.
    b.edit();
    // b now holds the fresh row, so the same change succeeds.
    b.field("VEICULO_PLACA").setString("CCC3333");
    b.post();
    outra.CommitRetaining();

    // A (still holding the old row) changes only the memo: it lands beside B's plate, which
    // stays; a memo changed meanwhile is matched like any column.
    a.edit();
    // a's copy still has its own older plate. The count below shows that a's post leaves b's plate
    // in place and only its memo lands.
    a.field("INF_ADIC_CONTRIBUINTE").setString("nota de A");
    a.post();
    cnx_.CommitRetaining();
    EXPECT_EQ(count(outra, "SELECT COUNT(*) FROM MDFE WHERE VEICULO_PLACA = 'CCC3333' AND "
                           "INF_ADIC_CONTRIBUINTE = 'nota de A'"),
              1);
    // b last read the memo as "nota", so the memo changed under it: the post is refused and b then
    // shows a's memo.
    b.edit();
    b.field("INF_ADIC_CONTRIBUINTE").setString("nota de B");
    EXPECT_THROW(b.post(), DatabaseError);
    EXPECT_EQ(b.field("INF_ADIC_CONTRIBUINTE").asString(), "nota de A");

    // B changes the plate without committing; A, up to date, tries too: the row is locked.
    b.edit();
    // Posted but not committed, so this connection holds the row.
    b.field("VEICULO_PLACA").setString("DDD4444");
    b.post();
    // a refreshes first, so the refusal below comes from the other connection's uncommitted
    // change, not from a stale copy.
    a.refresh();
    a.edit();
    a.field("VEICULO_PLACA").setString("EEE5555");
    try {
        a.post();
        FAIL() << "a row locked by another workstation was written";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::LockConflict);
        EXPECT_STREQ(e.what(), kMsgRegistroEmEdicao);
    }
    EXPECT_EQ(a.state(), DataSetState::Edit);  // what A typed stays, to try again
    // Once the other connection rolls back, a's pending edit posts unchanged.
    outra.RollbackRetaining();
    a.post();
    cnx_.CommitRetaining();
    EXPECT_EQ(count(outra, "SELECT COUNT(*) FROM MDFE WHERE VEICULO_PLACA = 'EEE5555'"), 1);
}

// Runs every DataSetOn test against both Onde values; PrintOnde names the instances.
INSTANTIATE_TEST_SUITE_P(, DataSetOn, ::testing::Values(Onde::Local, Onde::Servidor),
                         varmet::testing::PrintOnde);

// Inserts a tree for company 1 and series 1 through five Commands whose parameters are reset for
// each row. Manifests are numbered 1 to manifests, place p gets city 3100000+p, documents are
// keyed "manifest-city-k", and each document gets units "U<x>" with one seal each. For example,
// (2, 2, 2, 2) makes 2 manifests, 4 places, 8 documents, 16 units and 16 seals. A zero count stops
// the nesting at that level.
void seedTree(Connection& c, int manifests, int places, int docs, int units) {
    Command m(c, "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
                 "VALUES (1, :M, 1, CURRENT_TIMESTAMP)");
    // Inserts by column position, so the VALUES must follow each table's column order.
    Command d(c, "INSERT INTO MDFE_LOCAL_DESCARREGAMENTO VALUES (1, :M, 1, 'MG', :C)");
    Command e(c, "INSERT INTO MDFE_CTE VALUES (1, :M, 1, :K, 'N', 'MG', :C)");
    Command u(c, "INSERT INTO MDFE_CTE_UNIDTRANS VALUES (1, :M, 1, :K, 0, :I, NULL)");
    Command l(c, "INSERT INTO MDFE_CTE_UNIDTRANS_LACRE VALUES (1, :M, 1, :K, :I, :L)");
    for (int mi = 1; mi <= manifests; ++mi) {
        m.setParam("M", mi);
        m.execute();
        for (int p = 0; p < places; ++p) {
            const int city = 3100000 + p;
            d.setParam("M", mi);
            d.setParam("C", city);
            d.execute();
            for (int k = 0; k < docs; ++k) {
                const std::string key = std::to_string(mi) + "-" + std::to_string(city) + "-" + std::to_string(k);
                e.setParam("M", mi);
                e.setParam("K", key);
                e.setParam("C", city);
                e.execute();
                for (int x = 0; x < units; ++x) {
                    // Unit and seal share manifest, document key and identification, the columns
                    // the seal links to its unit by.
                    for (Command* cmd : {&u, &l}) {
                        cmd->setParam("M", mi);
                        cmd->setParam("K", key);
                        cmd->setParam("I", "U" + std::to_string(x));
                    }
                    u.execute();
                    // For example, seal "S1-3100000-0/1" for unit U1 of document 1-3100000-0.
                    l.setParam("L", "S" + key + "/" + std::to_string(x));
                    l.execute();
                }
            }
        }
    }
}

// Nested first/next loops, one per level. Moving a master is expected to bring its details to that
// row's children, so each inner loop sees only the current outer row's rows. Only paths that reach
// a seal are recorded, as the five key values joined with "|".
std::vector<std::string> walk(Arvore& t) {
    std::vector<std::string> seen;
    for (t.mdfe.first(); !t.mdfe.eof(); t.mdfe.next()) {
        for (t.descarga.first(); !t.descarga.eof(); t.descarga.next()) {
            for (t.cte.first(); !t.cte.eof(); t.cte.next()) {
                for (t.unid.first(); !t.unid.eof(); t.unid.next()) {
                    for (t.lacre.first(); !t.lacre.eof(); t.lacre.next()) {
                        seen.push_back(t.mdfe.field("ID_MDFE").asString() + "|" +
                                       t.descarga.field("ID_CIDADES_IBGE").asString() + "|" +
                                       t.cte.field("ID_CHAVE").asString() + "|" +
                                       t.unid.field("ID_IDENTIFICACAO").asString() + "|" +
                                       t.lacre.field("ID_LACRE").asString());
                    }
                }
            }
        }
    }
    return seen;
}

TEST_F(DataSetLocal, DetailsFollowTheirMasterInBothLinkForms) {
    seedTree(cnx_, 2, 2, 2, 2);
    cnx_.CommitRetaining();
    // Built in the order the ORDER BY clauses give; the first entry is
    // "1|3100000|1-3100000-0|U0|S1-3100000-0/0".
    std::vector<std::string> expected;
    for (int m = 1; m <= 2; ++m)
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 2; ++k)
                for (int x = 0; x < 2; ++x) {
                    const std::string key = std::to_string(m) + "-" + std::to_string(3100000 + p) + "-" + std::to_string(k);
                    expected.push_back(std::to_string(m) + "|" + std::to_string(3100000 + p) + "|" +
                                       key + "|U" + std::to_string(x) + "|S" + key + "/" + std::to_string(x));
                }
    // The same checks run on both link forms over the same seeded rows.
    for (bool scoped : {true, false}) {
        Arvore t(cnx_, scoped);
        t.open(1);
        EXPECT_EQ(walk(t), expected) << (scoped ? "scoped" : "classic");
        // Walking back and forth keeps showing the right rows.
        t.mdfe.first();
        // Manifest 1, its last place (city 3100001) and that place's last document, key
        // 1-3100001-1, which has two units.
        t.descarga.last();
        t.cte.last();
        EXPECT_EQ(t.unid.recordCount(), 2);
        EXPECT_EQ(t.unid.field("ID_CHAVE").asString(), "1-3100001-1");
        // A new unit takes the keys of its document and stays visible once posted.
        t.unid.append();
        EXPECT_EQ(t.unid.field("ID_CHAVE").asString(), "1-3100001-1");
        t.unid.field("ID_TIPO").setInteger(0);
        t.unid.field("ID_IDENTIFICACAO").setString("U9");
        t.unid.post();
        // Leaving the document and coming back shows the posted unit without a commit. The other
        // document still has two units and this one has three, with U9 last by ORDER BY
        // ID_IDENTIFICACAO.
        t.cte.first();
        EXPECT_EQ(t.unid.recordCount(), 2);
        t.cte.last();
        EXPECT_EQ(t.unid.recordCount(), 3);
        t.unid.last();
        EXPECT_EQ(t.unid.field("ID_IDENTIFICACAO").asString(), "U9");
        EXPECT_TRUE(t.lacre.isEmpty());  // the new unit has no seal
        t.unid.first();
        EXPECT_EQ(t.lacre.recordCount(), 1);
        // Undoes the new unit before the other link form runs on the same data.
        cnx_.RollbackRetaining();
        // Closing the master empties the details without reading.
        t.mdfe.close();
        // After the master closes, the details stay active but show no rows.
        EXPECT_TRUE(t.descarga.active());
        EXPECT_TRUE(t.lacre.isEmpty());
    }
}

// Each refused post is expected to throw, report through onUpdateError, and leave the dataset in
// Insert with the typed values, so the row can be corrected and posted again.
TEST_F(DataSetLocal, WriteErrorsKeepTheRowAndReportTheirKind) {
    // One manifest with one place at city 3100000 and no documents.
    seedTree(cnx_, 1, 1, 0, 0);
    Arvore t(cnx_, true);
    t.open(1);
    std::vector<ErrorKind> reported;
    t.descarga.events.onUpdateError = [&](DataSet&, const DatabaseError& e) { reported.push_back(e.kind()); };
    t.descarga.append();
    t.descarga.field("ID_CIDADES_UF").setString("MG");
    t.descarga.field("ID_CIDADES_IBGE").setInteger(3100000);  // already there
    try {
        t.descarga.post();
        FAIL() << "duplicate posted";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::UniqueKey);
    }
    EXPECT_EQ(reported, std::vector<ErrorKind>{ErrorKind::UniqueKey});
    EXPECT_EQ(t.descarga.state(), DataSetState::Insert);
    EXPECT_EQ(t.descarga.field("ID_CIDADES_IBGE").asInteger(), 3100000);
    // Fixing only the city is enough; the same pending row then posts.
    t.descarga.field("ID_CIDADES_IBGE").setInteger(3100001);
    t.descarga.post();  // corrected, the same row goes in
    EXPECT_EQ(t.descarga.recordCount(), 2);

    // A child whose parent does not exist.
    DataSet lacres(cnx_, "lacres");
    // Manifest 99 was never seeded, so the insert breaks the foreign key named in the server
    // message.
    lacres.setSql("SELECT * FROM MDFE_LACRE");
    lacres.open();
    lacres.append();
    lacres.field("ID_EMPRESA").setInteger(1);
    lacres.field("ID_MDFE").setInteger(99);
    lacres.field("ID_SERIE").setInteger(1);
    lacres.field("LACRE").setString("X");
    try {
        lacres.post();
        FAIL() << "orphan posted";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::ForeignKey);
        EXPECT_NE(e.serverMessage().find("FK_MDFE_LACRE"), std::string::npos) << e.serverMessage();
    }
    EXPECT_EQ(lacres.state(), DataSetState::Insert);
}

// prepare() gives field metadata before any open. The cases check conversion of typed text per
// column type. Settings made on a Field are expected to survive setSql and open, on the very same
// Field object.
TEST_F(DataSetLocal, FieldsConvertWhatIsTypedAndKeepTheirSettings) {
    DataSet e(cnx_, "tabEMPRESA");
    e.setSql("SELECT * FROM EMPRESA WHERE ID_EMPRESA = :ID_EMPRESA");
    e.prepare();  // fields exist before the first open
    Field& cnpj = e.field("CNPJ");
    cnpj.setDisplayLabel("CNPJ da empresa");
    // Replaces the default conversion for this field by keeping only the digits, so
    // "12.345.678/0001-95" is stored as "12345678000195".
    cnpj.onSetText = [](Field& f, const std::string& text) {
        std::string digits;
        for (char c : text) if (c >= '0' && c <= '9') digits.push_back(c);
        f.setString(digits);
    };
    EXPECT_TRUE(e.field("ID_EMPRESA").required());  // NOT NULL column
    EXPECT_FALSE(cnpj.required());
    EXPECT_EQ(cnpj.size(), 18);
    EXPECT_EQ(e.field("NFSE_PCISSQN").type(), FieldType::Decimal);
    EXPECT_EQ(e.field("NFSE_PCISSQN").scale(), 4);
    EXPECT_EQ(e.field("CEP").type(), FieldType::FixedChar);

    e.setParam("ID_EMPRESA", 1);
    e.open();
    // Setting a value needs the dataset to be in append or edit.
    EXPECT_THROW(cnpj.setString("1"), FieldError);  // not editing
    e.append();
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    // With four decimals, "2,5" shows as "2,5000" and "1.234,56785" rounds to "1234,5679".
    // Surrounding spaces are dropped from the integer and the CEP. Empty text stores null, as the
    // check after the loop shows.
    const Case cases[] = {
        {"ID_EMPRESA", " 1 ", "1"},
        {"CNPJ", "12.345.678/0001-95", "12345678000195"},
        {"NFSE_PCISSQN", "2,5", "2,5000"},
        {"SIMPLES_ALIQ_CREDITO", "1.234,56785", "1234,5679"},
        {"DATA_ABERTURA", "29/02/2024", "29/02/2024"},
        {"CADASTRO_DATA", "2024-12-31 23:59:58", "31/12/2024 23:59:58"},
        {"CEP", "38400-000 ", "38400-000"},
        {"RAZAOSOCIAL", "Transportes Ação Ltda", "Transportes Ação Ltda"},
        {"ID_REGIME", "", ""},
    };
    for (const auto& c : cases) {
        e.field(c.field).setText(c.typed);
        EXPECT_EQ(e.field(c.field).text(), c.shown) << c.field;
    }
    EXPECT_TRUE(e.field("ID_REGIME").isNull());
    // Both letters and a decimal are refused for ID_REGIME, and the error text names the field in
    // quotes.
    for (const char* bad : {"abc", "1,5"}) {
        try {
            e.field("ID_REGIME").setText(bad);
            ADD_FAILURE() << bad;
        } catch (const FieldError& err) {
            EXPECT_NE(std::string(err.what()).find("\"ID_REGIME\""), std::string::npos);
        }
    }
    // A date that does not exist is refused, while 29/02/2024 above is accepted.
    EXPECT_THROW(e.field("DATA_ABERTURA").setText("31/02/2024"), FieldError);
    e.post();

    // Settings survive closing and changing the statement; stored values come back the same.
    e.setSql("SELECT * FROM EMPRESA WHERE ID_EMPRESA = :ID_EMPRESA ORDER BY 1");
    // Same address means the Field survived the new statement; the posted row reads back exactly
    // as it was shown before posting.
    e.open();
    EXPECT_EQ(&e.field("CNPJ"), &cnpj);
    EXPECT_EQ(cnpj.displayLabel(), "CNPJ da empresa");
    for (const auto& c : cases) EXPECT_EQ(e.field(c.field).text(), c.shown) << c.field;
}

// Every event appends its name to log; the test compares the whole sequence at the end.
TEST_F(DataSetLocal, EventsRunInOrderAndBeforeEventsCanRefuse) {
    seedTree(cnx_, 1, 0, 0, 0);
    DataSet d(cnx_, "tabMDFE_LACRE");
    d.setSql("SELECT * FROM MDFE_LACRE WHERE ID_EMPRESA = 1 ORDER BY LACRE");
    std::vector<std::string> log;
    // Returns a handler that logs one name. It captures log by reference and name by value; name
    // points to a string literal, so it stays valid.
    auto on = [&](const char* name) { return [&log, name](DataSet&) { log.push_back(name); }; };
    d.events.beforeOpen = on("beforeOpen");
    d.events.afterOpen = on("afterOpen");
    d.events.beforeInsert = on("beforeInsert");
    d.events.afterInsert = on("afterInsert");
    d.events.beforeEdit = on("beforeEdit");
    d.events.afterEdit = on("afterEdit");
    d.events.afterPost = on("afterPost");
    d.events.afterCancel = on("afterCancel");
    d.events.beforeDelete = on("beforeDelete");
    d.events.afterDelete = on("afterDelete");
    d.events.afterScroll = on("afterScroll");
    d.events.beforeClose = on("beforeClose");
    d.events.afterClose = on("afterClose");
    d.events.onNewRecord = [&](DataSet& ds) {
        log.push_back("onNewRecord");
        for (const char* k : {"ID_EMPRESA", "ID_MDFE", "ID_SERIE"}) ds.field(k).setInteger(1);
    };
    // While refuse is true, beforePost throws; the post must stop with the row still in Insert and
    // the typed value kept.
    bool refuse = true;
    d.events.beforePost = [&](DataSet& ds) {
        log.push_back("beforePost");
        if (refuse) throw std::runtime_error("\r\nO Campo \"Lacre\" é obrigatório!");
        (void)ds;
    };

    d.open();
    d.append();
    EXPECT_FALSE(d.modified());  // onNewRecord's values are not the user's changes
    d.append();                  // the untouched row is dropped, not posted
    EXPECT_EQ(d.recordCount(), 1);
    d.field("LACRE").setString("B");
    // The refused post logs beforePost; the retry logs it again, followed by afterPost.
    EXPECT_THROW(d.post(), std::runtime_error);
    EXPECT_EQ(d.state(), DataSetState::Insert);
    EXPECT_EQ(d.field("LACRE").asString(), "B");
    refuse = false;
    d.post();
    d.edit();
    d.field("LACRE").setString("A");
    // Cancel brings back the posted value B.
    d.cancel();
    EXPECT_EQ(d.field("LACRE").asString(), "B");
    d.append();
    d.field("LACRE").setString("C");
    d.first();  // moving away posts a modified row
    EXPECT_EQ(count(cnx_, "SELECT COUNT(*) FROM MDFE_LACRE"), 2);
    // Deletes the current row, B, the first by ORDER BY LACRE.
    d.deleteRecord();
    d.close();
    // Open logs no afterScroll. Each append logs beforeInsert, onNewRecord, afterInsert and
    // afterScroll, and the dropped untouched row shows as afterCancel. A post caused by moving
    // away is followed by the move's afterScroll.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "beforeOpen", "afterOpen",                                            //
                       "beforeInsert", "onNewRecord", "afterInsert", "afterScroll",          //
                       "afterCancel", "beforeInsert", "onNewRecord", "afterInsert", "afterScroll",
                       "beforePost", "beforePost", "afterPost",                              //
                       "beforeEdit", "afterEdit", "afterCancel",                             //
                       "beforeInsert", "onNewRecord", "afterInsert", "afterScroll",          //
                       "beforePost", "afterPost", "afterScroll",                             //
                       "beforeDelete", "afterDelete", "afterScroll",                         //
                       "beforeClose", "afterClose"}));
}

// The lookup field maps this set's ID_CIDADES_IBGE to DESCRIPTION in cidades, with size 100 and
// label "Cidade". It is expected to follow each later change of the key with no refresh.
TEST_F(DataSetLocal, LookupFieldsResolveThroughTheirDataSet) {
    seedTree(cnx_, 1, 0, 0, 0);
    DataSet cidades(cnx_, "qryCIDADES");
    cidades.setSql("SELECT * FROM CIDADES");
    Arvore t(cnx_, true);
    Field& look = t.descarga.addLookupField(
        {"lookCIDADE", {"ID_CIDADES_IBGE"}, &cidades, {"ID_CIDADES_IBGE"}, "DESCRICAO", 100, "Cidade"});
    t.open(1);
    t.descarga.append();
    t.descarga.field("ID_CIDADES_IBGE").setInteger(3550308);
    EXPECT_TRUE(look.isNull());  // lookup set closed
    cidades.open();
    EXPECT_EQ(look.asString(), "São Paulo");
    EXPECT_EQ(look.size(), 100);
    EXPECT_EQ(look.displayLabel(), "Cidade");
    EXPECT_THROW(look.setString("x"), FieldError);
    // A key with no match in cidades gives null.
    t.descarga.field("ID_CIDADES_IBGE").setInteger(1);
    EXPECT_TRUE(look.isNull());
    t.descarga.field("ID_CIDADES_IBGE").setInteger(3106200);
    // textAt reads a value by row and field index without moving the current row.
    EXPECT_EQ(t.descarga.textAt(0, look.index()), "Belo Horizonte");
}

// Checks what a Qt item model needs: counts before and after each row change.
class ModelCheck : public DataSetObserver {
public:
    void aboutToInsertRow(DataSet& d, int row) override { check(d, row, 0, +1); }
    void rowInserted(DataSet& d, int row) override { done(d, row); }
    void aboutToRemoveRow(DataSet& d, int row) override { check(d, row, 1, -1); }
    void rowRemoved(DataSet& d, int row) override { done(d, row); }
    // An append batch must start right after the last row and add at least one row; afterwards the
    // count must have grown by exactly that batch.
    void aboutToAppendRows(DataSet& d, int first, int count) override {
        if (first != d.recordCount() || count <= 0) errors.push_back("append out of range");
        expected_ = d.recordCount() + count;
        appended += count;
    }
    void rowsAppended(DataSet& d, int, int) override {
        if (d.recordCount() != expected_) errors.push_back("count did not grow by the rows appended");
    }
    void aboutToReset(DataSet&) override { ++resets; }
    void reset(DataSet&) override { --resets; }
    // inserted and removed count the about-to calls, appended counts the rows announced, and
    // resets rises on aboutToReset and falls on reset, so zero means every reset was paired.
    int inserted = 0, removed = 0, appended = 0, resets = 0;
    std::vector<std::string> errors;

private:
    // Before an insert, row may equal recordCount (the row goes at the end); before a remove it
    // must name an existing row, hence maxOffset 1. expected_ keeps the count the matching done
    // call must see: 5 rows before a removal expect 4.
    void check(DataSet& d, int row, int maxOffset, int delta) {
        if (row < 0 || row > d.recordCount() - maxOffset) errors.push_back("row out of range");
        expected_ = d.recordCount() + delta;
        (delta > 0 ? inserted : removed)++;
    }
    void done(DataSet& d, int) {
        if (d.recordCount() != expected_) errors.push_back("count did not change by one");
    }
    int expected_ = 0;
};

TEST_F(DataSetLocal, ObserversSeeConsistentRowChanges) {
    seedTree(cnx_, 1, 0, 0, 0);
    DataSet d(cnx_, "tabMDFE_LACRE");
    d.setSql("SELECT * FROM MDFE_LACRE");
    ModelCheck m;
    d.addObserver(m);
    d.open();
    for (const char* l : {"A", "B"}) {
        d.append();
        for (const char* k : {"ID_EMPRESA", "ID_MDFE", "ID_SERIE"}) d.field(k).setInteger(1);
        d.field("LACRE").setString(l);
        d.post();
    }
    d.insert();
    d.cancel();
    d.first();
    d.deleteRecord();
    d.refresh();
    d.removeObserver(m);
    d.close();
    // front() is only streamed when the expectation fails, so it is never read on an empty vector.
    EXPECT_TRUE(m.errors.empty()) << m.errors.front();
    // Two appends plus the cancelled insert make three. With a single deleteRecord, two removals
    // mean the cancel is announced as a removal too.
    EXPECT_EQ(m.inserted, 3);
    EXPECT_EQ(m.removed, 2);
    EXPECT_EQ(m.resets, 0);  // every "about to" had its "done"
    EXPECT_EQ(d.recordCount(), 0);
}

// The numbers a windowed list shows, walking it from its first row to its end.
std::vector<int> walkNumbers(DataSet& d) {
    // Calling next past the loaded rows is expected to read further windows, so the result covers
    // every row.
    std::vector<int> seen;
    for (d.first(); !d.eof(); d.next()) seen.push_back(d.field("ID_MDFE").asInteger());
    return seen;
}

TEST_F(DataSetLocal, ReadingInWindowsGivesEveryRowInOrder) {
    seedTree(cnx_, 23, 0, 0, 0);
    cnx_.CommitRetaining();
    const struct {
        const char* filtro;
        int janela;
        // Only multiples of this value pass the filter; 1 keeps every row.
        int multiplo;  // the rows the filter keeps
    } casos[] = {
        {"", 5, 1},
        {"", 1, 1},
        {"", 23, 1},  // the window ends on the last row: the next read finds none
        {" AND MOD(ID_MDFE, 3) = 0", 2, 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.filtro) + " janela " + std::to_string(c.janela));
        std::vector<int> expected;
        // Descending, to match ORDER BY ID_MDFE DESC; with multiplo 3 this gives 21, 18, down to
        // 3, which is 7 rows.
        for (int n = 23; n >= 1; --n)
            if (n % c.multiplo == 0) expected.push_back(n);
        DataSet d(cnx_, "lista");
        d.setFetchWindow(c.janela);
        d.setSql(std::string("SELECT ID_EMPRESA, ID_MDFE, ID_SERIE FROM MDFE WHERE ID_EMPRESA = 1") +
                 c.filtro + " ORDER BY ID_MDFE DESC");
        ModelCheck m;
        d.addObserver(m);
        d.open();
        // Only the first window is loaded after open: window 2 over 7 rows gives 2, and window 23
        // over 23 rows gives all 23. canFetchMore stays true until a read finds no more rows.
        EXPECT_EQ(d.recordCount(), std::min(c.janela, static_cast<int>(expected.size())));
        EXPECT_TRUE(d.canFetchMore());
        EXPECT_EQ(walkNumbers(d), expected);
        EXPECT_FALSE(d.canFetchMore());
        EXPECT_EQ(d.recordCount(), static_cast<int>(expected.size()));
        // Rows beyond the first window arrived through observer append batches; window 5 over 23
        // rows gives 18.
        EXPECT_EQ(m.appended, d.recordCount() - std::min(c.janela, d.recordCount()));
        d.removeObserver(m);
        EXPECT_TRUE(m.errors.empty()) << m.errors.front();
        // Read again from the start: a second walk sees the same rows.
        d.close();
        d.open();
        EXPECT_EQ(walkNumbers(d), expected);
    }
}

// Thirty manifests read four at a time, highest number first.
TEST_F(DataSetLocal, ReadingInWindowsReachesRowsNotReadYet) {
    seedTree(cnx_, 30, 0, 0, 0);
    cnx_.CommitRetaining();
    DataSet d(cnx_, "lista");
    d.setFetchWindow(4);
    d.setSql("SELECT ID_EMPRESA, ID_MDFE, ID_SERIE FROM MDFE WHERE ID_EMPRESA = 1 "
             "ORDER BY ID_MDFE DESC");
    d.open();
    // A row beyond the first window is found, and the list stays on it when read again.
    ASSERT_TRUE(d.locate({"ID_MDFE"}, {7}));
    // Number 7 in descending order of 30 is the 24th row (30 - 7 + 1), so recNo counts from 1.
    EXPECT_EQ(d.recNo(), 24);
    d.refresh();
    EXPECT_EQ(d.field("ID_MDFE").asInteger(), 7);
    EXPECT_EQ(d.recNo(), 24);
    // A failed locate leaves the current row where it was.
    EXPECT_FALSE(d.locate({"ID_MDFE"}, {99}));
    EXPECT_EQ(d.field("ID_MDFE").asInteger(), 7);

    d.close();
    d.open();
    // Row 10 counting from 1 holds number 21 (30 - 9); last() then reads every remaining window.
    ASSERT_TRUE(d.moveTo(10));
    EXPECT_EQ(d.field("ID_MDFE").asInteger(), 21);
    d.last();
    EXPECT_EQ(d.field("ID_MDFE").asInteger(), 1);
    EXPECT_EQ(d.recordCount(), 30);

    // The cursor lives on through the retaining commit and rollback of other work; a
    // transaction that ends takes the rows left with it into the list first.
    d.close();
    d.open();
    // Each retaining commit or rollback is expected to leave the cursor open, so fetchMore still
    // reads a window of 4. The plain Commit ends the transaction, and the rows not yet read are
    // taken into the list first, so all 30 are there and nothing more can be fetched.
    Command x(cnx_, "UPDATE MDFE SET ID_SITUACAO = 'A' WHERE ID_MDFE = 1");
    x.execute();
    cnx_.CommitRetaining();
    EXPECT_EQ(d.fetchMore(), 4);
    x.execute();
    cnx_.RollbackRetaining();
    EXPECT_EQ(d.fetchMore(), 4);
    cnx_.Commit();
    EXPECT_FALSE(d.canFetchMore());
    EXPECT_EQ(d.recordCount(), 30);
    EXPECT_EQ(walkNumbers(d).back(), 1);
}

} // namespace
