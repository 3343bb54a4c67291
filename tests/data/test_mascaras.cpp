/*
 * Checks the mask and formatting helpers against fixed input and output tables, then checks
 * ReabrirQuery and the display handlers against a local test database. Each table test gives every
 * input to one helper and adds the input to any failure message, so the failing case is named. The
 * database tests open a Connection and a DataSet, then change CIDADES_UF rows with Command between
 * reopens. Later steps rely on the rows and cursor position that earlier steps leave behind.
 */
#include "DbTestSupport.h"

#include "data/Command.h"
#include "data/DataSet.h"
#include "data/Mascaras.h"
#include "data/ReabrirQuery.h"

#include <gtest/gtest.h>

using namespace varmet::data;
using varmet::testing::Onde;
using varmet::testing::TestDatabase;

namespace {

// One row of a table test: the text given to a helper and the text it must return.
struct Caso {
    std::string entrada, esperado;
};

TEST(Mascaras, WhileTypingBySizeOfTheInput) {
    // Cases run by input length. For example, "123" gets its first separator after two digits, and
    // a fifteen-character input is past the mask, so it comes back as given.
    const Caso cnpj[] = {
        {"", ""},
        {"12", "12"},
        {"123", "12.3"},
        {"12.345", "12.345"},
        {"123456", "12.345.6"},
        {"12345678", "12.345.678"},
        {"123456789", "12.345.678/9"},
        {"12.345.678/000", "12.345.678/000"},
        {"12345678/0001", "12.345.678/0001-"},  // separator appended at the end
        {"12345678000195", "12.345.678/0001-95"},
        {"123456780001955", "123456780001955"},  // 15: unmasked
        {"12.abc.678/0001-", "12.ABC.678/0001-"}, // alphanumeric CNPJ keeps its letters
    };
    for (const auto& c : cnpj) EXPECT_EQ(MascaraCNPJDigitacao(c.entrada), c.esperado) << c.entrada;

    // Unlike CNPJ, a full CPF group gets its separator at once, so "123" becomes "123.". Letters
    // are dropped before masking.
    const Caso cpf[] = {
        {"12", "12"},          {"123", "123."},       {"12345", "123.45"},
        {"123456", "123.456."}, {"12345678", "123.456.78"}, {"123456789", "123.456.789-"},
        {"123.456.789-01", "123.456.789-01"}, {"123456789012", "123456789012"},
        {"1a2b3c4", "123.4"},  // letters are not CPF digits
    };
    for (const auto& c : cpf) EXPECT_EQ(MascaraCPFDigitacao(c.entrada), c.esperado) << c.entrada;

    const Caso cep[] = {
        {"12345", "12345"}, {"123456", "12345-6"}, {"12345-678", "12345-678"},
        {"123456789", "123456789"},
    };
    for (const auto& c : cep) EXPECT_EQ(MascaraCEPDigitacao(c.entrada), c.esperado) << c.entrada;
}

TEST(Mascaras, Telefone) {
    // Empty input still gives "-". Ten digits get the first two in parentheses, and spaces in the
    // input are dropped.
    const Caso casos[] = {
        {"", "-"},
        {"123", "123-"},
        {"12345", "12345-"},
        {"1234567", "123-4567"},
        {"1234-5678", "1234-5678"},
        {"123456789", "12345-6789"},
        {"3432101234", "(34)3210-1234"},
        {"(12) 34567-8901", "(12)34567-8901"},
        {"123456789012", "12345-6789012"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormatarTelefone(c.entrada), c.esperado) << c.entrada;
}

TEST(Mascaras, FormatarCPFCNPJPadsToThePattern) {
    // Every result is fourteen characters: input that cannot be formatted is padded with spaces or
    // cut.
    const Caso casos[] = {
        {"12345678901", "123.456.789-01"},
        {"12.345.678/0001-95", "12.345.678/0001-95"},
        {"123456789012345", "123.456.789/0123-45"},
        {"123456789012", "123456789012  "},
        {"", "              "},
        {"1234567890123456", "12345678901234"},  // cut to fourteen
        {"12abc678000195", "12.ABC.678/0001-95"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormatarCPFCNPJ(c.entrada), c.esperado) << c.entrada;
}

TEST(Mascaras, PreencherDireitaAndRemoverCaracterCountCharactersNotBytes) {
    // Widths count characters, so "São" needs two stars to reach five, although its "ã" takes two
    // bytes.
    EXPECT_EQ(PreencherDireita("São", U'*', 5), "São**");
    EXPECT_EQ(PreencherDireita("Ação Ltda", U' ', 4), "Ação");
    EXPECT_EQ(PreencherDireita("ab", U'ç', 3), "abç");
    EXPECT_EQ(PreencherDireita("abc", U' ', 0), "");
    EXPECT_EQ(RemoverCaracter("a.b.c", "."), "abc");
    EXPECT_EQ(RemoverCaracter("Ação ção", "ç"), "Aão ão");
    // With an empty character, the expected result keeps only the digits of "(34) 3210-1234 ramal
    // 5".
    EXPECT_EQ(RemoverCaracter("(34) 3210-1234 ramal 5", ""), "3432101234" "5");
}

// Reopening a list returns to its row by key, or to a key given as text.
TEST(ReabrirQuery, ReturnsToTheRowByItsKey) {
    TestDatabase db(Onde::Local);
    Connection c;
    c.open(db.params());
    DataSet q(c, "qryUF");
    q.setSql("SELECT * FROM CIDADES_UF ORDER BY CODIBGE");
    q.open();
    // Counted before the insert, so the later count shows that the reopen read the table again.
    const int estados = q.recordCount();
    ASSERT_TRUE(q.locate({"ID_CIDADES_UF"}, {std::string("SP")}));

    Command novo(c, "INSERT INTO CIDADES_UF (ID_CIDADES_UF, CODIBGE, DESCRICAO) "
                    "VALUES ('ZZ', 1, 'TESTE')");
    novo.execute();
    ReabrirQuery(q, "ID_CIDADES_UF");
    EXPECT_EQ(q.recordCount(), estados + 1);  // read again
    EXPECT_EQ(q.field("ID_CIDADES_UF").asString(), "SP");

    ReabrirQuery(q, "CODIBGE", "31");  // a number key given as text
    EXPECT_EQ(q.field("ID_CIDADES_UF").asString(), "MG");

    // 'ZZ' was inserted with CODIBGE 1, so it sorts first and locating it gives record 1.
    ReabrirQuery(q, "ID_CIDADES_UF", "ZZ");
    EXPECT_EQ(q.recNo(), 1);
    q.next();
    // Kept so that, once ZZ is deleted, the fall back to the first row can be checked against this
    // row.
    const std::string segundo = q.field("ID_CIDADES_UF").asString();
    ReabrirQuery(q, "ID_CIDADES_UF", "ZZ");
    Command apagar(c, "DELETE FROM CIDADES_UF WHERE ID_CIDADES_UF = 'ZZ'");
    apagar.execute();
    q.last();
    ReabrirQuery(q, "ID_CIDADES_UF", "ZZ");  // the row is gone: first row
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(q.field("ID_CIDADES_UF").asString(), segundo);

    // Inserted again and the cursor moved to the last row, so the key-less reopen must read the
    // new row and still end on record 1.
    novo.execute();
    q.last();
    ReabrirQuery(q);  // no key: only reopened
    EXPECT_EQ(q.recordCount(), estados + 1);
    EXPECT_EQ(q.recNo(), 1);
}

TEST(ReabrirQuery, DisplayHandlersFormatListColumns) {
    TestDatabase db(Onde::Local);
    Connection c;
    c.open(db.params());
    DataSet q(c);
    q.setSql("SELECT CAST('3432101234' AS VARCHAR(15)) AS FONE, "
             "CAST('12345678000195' AS VARCHAR(18)) AS CNPJ, "
             "CAST(NULL AS VARCHAR(15)) AS VAZIO FROM RDB$DATABASE");
    // The fields exist after prepare, so the handlers are set here, before open.
    q.prepare();
    q.field("FONE").onGetText = TFieldGetFoneFormat;
    q.field("CNPJ").onGetText = TFieldGetCPFCNPJFormat;
    q.field("VAZIO").onGetText = TFieldGetFoneFormat;
    q.open();
    EXPECT_EQ(q.field("FONE").text(), "(34)3210-1234");
    EXPECT_EQ(q.field("CNPJ").text(), "12.345.678/0001-95");
    // A NULL column shows "-", the same text FormatarTelefone gives for empty input.
    EXPECT_EQ(q.field("VAZIO").text(), "-");
    EXPECT_EQ(q.field("FONE").asString(), "3432101234");  // the value itself is untouched
}

} // namespace
