/*
 * Tests the default data module on a fresh embedded database: company rows and how their input is
 * cleaned, numbered and guarded on delete, the required-field check, loading of the current
 * company, certificate configuration rows with their defaults and protected secrets, and the text
 * shown for database errors. Each fixture builds the configuration, the dialog recorder and the
 * current company first, then the module, which holds references to all three. Outcomes are read
 * from data-set state, from SQL run through the module's own connection, and from messages caught
 * by MensagemDe or recorded by DialogosRoteiro.
 */
#include "DbTestSupport.h"

#include "config/ConfigINI.h"
#include "config/DialogosRoteiro.h"
#include "data/Command.h"
#include "data/DtmDefault.h"
#include "data/EmitenteClass.h"
#include "data/Regras.h"
#include "data/TratarErro.h"
#include "tests/support/MensagemDeErro.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace varmet;
using namespace varmet::data;
using varmet::testing::Onde;
using varmet::testing::TestDatabase;

using varmet::testing::kSemErro;
using varmet::testing::MensagemDe;

namespace {

// The data module on a fresh embedded database, as the program builds it.
class DtmDefaultTest : public ::testing::Test {
protected:
    // Declared first, so the database exists before any member below is built; members are built
    // in declaration order, which is what lets dtm_ take references to the three members before
    // it.
    TestDatabase db_{Onde::Local};
    config::TconfigINI config_;
    config::DialogosRoteiro dialogos_;
    TEmitenteClass emitente_;
    TdtmDefault dtm_{config_, dialogos_, emitente_};

    // Runs a one-value SQL query through the module, so counts see what the data sets wrote on its
    // connection.
    std::int64_t numero(const std::string& sql) { return dtm_.ConsultarNumero(sql); }

    // ID_EMPRESA -1 matches no company the tests insert, so the set opens empty; the appended row
    // holds only the name and is left in insert for the caller to fill and then post or cancel.
    void novaEmpresa(DataSet& e, const std::string& razao) {
        e.setParam("ID_EMPRESA", std::int64_t{-1});
        e.open();
        e.append();
        e.field("RAZAOSOCIAL").setString(razao);
    }
};

// Three companies in a row: the numbers 1, 2 and 3 come from the post, and the stored values read
// at the end show what the post cleaned.
TEST_F(DtmDefaultTest, CompanyRowsGetNumbersDatesSeriesDigitsAndTheRegimeRule) {
    // An empty table gives 1, the maximum plus one.
    EXPECT_EQ(emitente_.GetNewID(), 1);
    DataSet& e = dtm_.tabEMPRESA;
    novaEmpresa(e, "Primeira");
    // The state lookup opens and closes together with the company set, as the check after close()
    // shows.
    EXPECT_TRUE(dtm_.tabCIDADES_UF.active());  // opened with the companies
    EXPECT_EQ(dtm_.tabCIDADES_UF.recordCount(), 27);
    // A new row starts both series at zero, not null.
    EXPECT_EQ(e.field("MDFE_ID_SERIE").asInteger(), 0);
    EXPECT_EQ(e.field("NFSE_ID_SERIE").asInteger(), 0);
    // Typed with setText, and stored with only the digits kept, so "23.259.427/0001-04" is read
    // back as "23259427000104".
    e.field("CNPJ").setText("23.259.427/0001-04");
    e.field("IE_ESTADUAL").setText("062.307.904/0081");
    e.field("TELEFONE").setText("(31) 3333-4444");
    e.field("CELULAR").setText("(31) 9 8888-7777");
    // With regime 3 the credit rate typed below is stored as zero; the second company, with regime
    // 1, keeps its 2,5.
    e.field("ID_REGIME").setInteger(3);
    e.field("SIMPLES_ALIQ_CREDITO").setText("2,5");
    e.post();
    EXPECT_EQ(e.field("ID_EMPRESA").asInteger(), 1);
    // The post also stamps the registration date.
    EXPECT_FALSE(e.field("CADASTRO_DATA").isNull());

    novaEmpresa(e, "Segunda");
    e.field("CNPJ").setText("12.abc.345/01de-35");  // alphanumeric: letters kept, upper-cased
    e.field("ID_REGIME").setInteger(1);
    e.field("SIMPLES_ALIQ_CREDITO").setText("2,5");
    e.post();
    EXPECT_EQ(e.field("ID_EMPRESA").asInteger(), 2);

    // Only the name is set, and the CNPJ is read back as null.
    novaEmpresa(e, "Sem CNPJ");  // an empty CNPJ is accepted
    e.post();
    EXPECT_EQ(e.field("ID_EMPRESA").asInteger(), 3);
    e.close();
    EXPECT_FALSE(dtm_.tabCIDADES_UF.active());

    DataSet q(dtm_.cnx_BD);
    q.setSql("SELECT * FROM EMPRESA ORDER BY ID_EMPRESA");
    q.open();
    EXPECT_EQ(q.field("CNPJ").asString(), "23259427000104");
    EXPECT_EQ(q.field("IE_ESTADUAL").asString(), "0623079040081");
    EXPECT_EQ(q.field("TELEFONE").asString(), "3133334444");
    EXPECT_EQ(q.field("CELULAR").asString(), "31988887777");
    EXPECT_TRUE(q.field("SIMPLES_ALIQ_CREDITO").asDecimal().isZero());  // regime 3
    q.next();
    EXPECT_EQ(q.field("CNPJ").asString(), "12ABC34501DE35");
    // The rate is read back formatted with a decimal comma and four places.
    EXPECT_EQ(q.field("SIMPLES_ALIQ_CREDITO").text(), "2,5000");
    q.next();
    EXPECT_TRUE(q.field("CNPJ").isNull());
}

// Deleting a company with manifests would orphan them, and the next company (maximum + 1) would
// take its number and its manifests; only its default manifest, a template, goes with it.
TEST_F(DtmDefaultTest, CompanyWithManifestsIsKeptAndItsNumberNotReused) {
    // Company 1 has only the default manifest of series 10000, with one driver; company 2 has two
    // manifests, one in series 10000 and one in series 1.
    for (const char* sql : {
             "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (1, 'Sem manifestos')",
             "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (2, 'Emitente')",
             "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
             "VALUES (1, 1, 10000, CURRENT_TIMESTAMP)",
             "INSERT INTO MDFE_CONDUTORES (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CPF, NOME) "
             "VALUES (1, 1, 10000, '12345678909', 'Padrão')",
             "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
             "VALUES (2, 1, 10000, CURRENT_TIMESTAMP)",
             "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
             "VALUES (2, 7, 1, CURRENT_TIMESTAMP)",
         }) {
        dtm_.cnx_BD.execute(sql);
    }
    DataSet& e = dtm_.tabEMPRESA;
    e.setParam("ID_EMPRESA", std::int64_t{2});
    e.open();
    // The refusal comes from the database as a server message, and the set keeps the row.
    try {
        e.deleteRecord();
        FAIL() << "deleted a company with manifests";
    } catch (const DatabaseError& erro) {
        EXPECT_EQ(erro.serverMessage(), "A empresa tem manifestos registrados e não pode ser excluída.");
    }
    EXPECT_EQ(e.recordCount(), 1);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 2"), 2);
    // Company 2 is still there, so the next number is still 2 + 1.
    EXPECT_EQ(emitente_.GetNewID(), 3);

    e.close();
    e.setParam("ID_EMPRESA", std::int64_t{1});
    e.open();
    // Company 1 has only its default manifest, so the delete goes through, and its manifest and
    // driver rows go with it, as the three counts show.
    e.deleteRecord();
    EXPECT_EQ(numero("SELECT COUNT(*) FROM EMPRESA"), 1);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM MDFE WHERE ID_EMPRESA = 1"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE ID_EMPRESA = 1"), 0);
}

TEST_F(DtmDefaultTest, BadCnpjAbortsThePostKeepingTheRowAsTyped) {
    const struct {
        const char* digitado;
        const char* mensagem;
    } casos[] = {
        {"23.259.427/0001-05", "CNPJ inválido."},
        {"00.000.000/0000-00", "CNPJ inválido."},
        {"2325942700010", "CNPJ deve ter 14 dígitos. (Apenas números)"},
        {"232594270001044", "CNPJ deve ter 14 dígitos. (Apenas números)"},
        {"12ABC34501DE3A", "CNPJ deve ter 14 dígitos. (Apenas números)"},  // check digits are digits
        {"12ABC34501DE36", "CNPJ inválido."},
        {"ABC", "CNPJ deve ter 14 dígitos. (Apenas números)"},
    };
    DataSet& e = dtm_.tabEMPRESA;
    // Each case opens a fresh row, fails on post and is cancelled, so no case leaves a row;
    // letters in the last two places give the length message, not the check-digit one.
    for (const auto& c : casos) {
        novaEmpresa(e, "Empresa");
        e.field("CNPJ").setString(c.digitado);  // assigned, not typed: the rule cleans it itself
        EXPECT_EQ(MensagemDe([&] { e.post(); }), c.mensagem) << c.digitado;
        // A refused post leaves the row in insert with the value as assigned, not as cleaned.
        EXPECT_EQ(e.state(), DataSetState::Insert);
        EXPECT_EQ(e.field("CNPJ").asString(), c.digitado);
        e.cancel();
        e.close();
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM EMPRESA"), 0);
}

// SomenteNumeros keeps only digits; SomenteNumerosCNPJ also keeps plain letters, upper-cased, so
// "12.abc.345/01de-35 " gives "12ABC34501DE35", while ç and Ç are dropped like the punctuation.
TEST(Regras, DigitFilters) {
    EXPECT_EQ(SomenteNumeros("12.abc.345/01de-35 "), "123450135");
    EXPECT_EQ(SomenteNumerosCNPJ("12.abc.345/01de-35 "), "12ABC34501DE35");
    EXPECT_EQ(SomenteNumerosCNPJ("çÇ-./ "), "");
    EXPECT_EQ(SomenteNumeros(""), "");
}

// A required-field observer that records where the focus was asked for.
struct Foco : DataSetObserver {
    std::vector<std::string> campos;
    // Appends the field's name each time focus is asked for, so the order of the requests can be
    // compared.
    void focusRequested(DataSet&, Field& f) override { campos.push_back(f.name()); }
};

// ValidarCamposObrigatorios is called directly and then through post; its messages start with
// "\r\n" and name the field by its label, "Razão Social", not by RAZAOSOCIAL.
TEST_F(DtmDefaultTest, RequiredFieldCheck) {
    DataSet& e = dtm_.tabEMPRESA;
    Foco foco;
    e.addObserver(foco);
    novaEmpresa(e, "Empresa");
    e.field("ID_EMPRESA").setInteger(1);
    Field& nome = e.field("RAZAOSOCIAL");
    Field& aliquota = e.field("SIMPLES_ALIQ_CREDITO");
    Field& fantasia = e.field("NOMEFANTASIA");
    nome.setRequired(true);
    aliquota.setRequired(true);

    // A value of only spaces is refused like a null, but only the null case below asks for focus.
    nome.setString("   ");
    EXPECT_EQ(MensagemDe([&] { ValidarCamposObrigatorios(e); }),
              "\r\nO Campo \"Razão Social\" é obrigatório!");
    EXPECT_TRUE(foco.campos.empty());  // blanks: focus not moved

    nome.clear();
    EXPECT_EQ(MensagemDe([&] { ValidarCamposObrigatorios(e); }),
              "\r\nO Campo \"Razão Social\" é obrigatório!");
    EXPECT_EQ(foco.campos, std::vector<std::string>{"RAZAOSOCIAL"});

    nome.setString("Empresa");
    // A negative value in a required field is refused with its own message.
    aliquota.setText("-0,01");
    EXPECT_EQ(MensagemDe([&] { ValidarCamposObrigatorios(e); }),
              "\r\nO Campo \"Simples Aliq Crédito\" não aceita valor negativo!");
    aliquota.setTag(1);  // a tag allows negative values
    EXPECT_EQ(MensagemDe([&] { ValidarCamposObrigatorios(e); }), kSemErro);
    aliquota.setTag(0);
    aliquota.setRequired(false);  // fields not required are never examined
    fantasia.setString(" ");
    EXPECT_EQ(MensagemDe([&] { ValidarCamposObrigatorios(e); }), kSemErro);

    // Through the post: the row stays in insert with what was typed, nothing is written.
    nome.setString(" ");
    // The post runs the same check and stops before writing anything.
    EXPECT_EQ(MensagemDe([&] { e.post(); }), "\r\nO Campo \"Razão Social\" é obrigatório!");
    EXPECT_EQ(e.state(), DataSetState::Insert);
    EXPECT_EQ(nome.asString(), " ");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM EMPRESA"), 0);
    // Detached before foco, a local, goes out of scope.
    e.removeObserver(foco);
}

TEST_F(DtmDefaultTest, CurrentCompanyClearedLoadedAndNotFound) {
    // A cleared current company: ID -1, a placeholder name, series -1, and no state, so ID_UF
    // throws.
    EXPECT_EQ(emitente_.ID, -1);
    EXPECT_EQ(emitente_.RAZAO_SOCIAL, "EMPRESA: Null");
    EXPECT_EQ(emitente_.MDFE_ID_SERIE, -1);
    EXPECT_EQ(MensagemDe([&] { emitente_.ID_UF(); }),
              "Erro!!! Não foi possível estabeler a UF do Emissor");

    dtm_.cnx_BD.execute(
        "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, NOMEFANTASIA, CNPJ, ID_CIDADES_UF, "
        "ID_CIDADES_IBGE, CEP, MDFE_ID_SERIE, ID_REGIME, SIMPLES_ALIQ_CREDITO, NFSE_PCISSQN) "
        "VALUES (7, '  Transportes Alfa Ltda  ', 'Alfa   ', '23259427000104', 'MG', 3106200, "
        "'30110-000', 3, 1, 1.2500, 2)");
    dtm_.cnx_BD.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (8, 'Sem UF')");
    // The highest number inserted is 8, so the next is 9.
    EXPECT_EQ(emitente_.GetNewID(), 9);

    // Loading trims the text columns, takes the state with its IBGE code (31 for MG here) and the
    // decimals, closes the work queries and records no dialog.
    emitente_.GetEmpresa(7);
    EXPECT_EQ(emitente_.ID, 7);
    EXPECT_TRUE(emitente_.Iniciada());
    EXPECT_EQ(emitente_.RAZAO_SOCIAL, "Transportes Alfa Ltda");
    EXPECT_EQ(emitente_.FANTASIA, "Alfa");
    EXPECT_EQ(emitente_.ID_UF(), "MG");
    EXPECT_EQ(emitente_.ID_UF_IBGE_guardado(), 31);
    EXPECT_EQ(emitente_.ID_CIDADE_IBGE, 3106200);
    EXPECT_EQ(emitente_.MDFE_ID_SERIE, 3);
    EXPECT_EQ(emitente_.SIMPLES_ALIQ_CREDITO, mdfe::Decimal::fromUnits(125, 2));
    EXPECT_EQ(emitente_.NFSE_ISS_ALIQUOTA, mdfe::Decimal(2));
    EXPECT_FALSE(dtm_.qryTmp.active());
    EXPECT_FALSE(dtm_.qryTmp1.active());
    EXPECT_TRUE(dialogos_.registros().empty());

    // Without a state the load stops at the lookup; what came before is kept.
    EXPECT_EQ(MensagemDe([&] { emitente_.GetEmpresa(8); }),
              "Erro!!! Não foi possível estabeler a UF do Emissor");
    // ID and name were set before the state lookup threw, so they stay those of company 8.
    EXPECT_EQ(emitente_.ID, 8);
    EXPECT_EQ(emitente_.RAZAO_SOCIAL, "Sem UF");
    EXPECT_FALSE(dtm_.qryTmp.active());

    // An unknown number clears the company to ID -1 and an empty name, unlike the "EMPRESA: Null"
    // that Clear gives, and records a dialog titled "Iniciar Empresa".
    emitente_.GetEmpresa(99);
    EXPECT_EQ(emitente_.ID, -1);
    EXPECT_EQ(emitente_.RAZAO_SOCIAL, "");
    ASSERT_NE(dialogos_.ultimo(), nullptr);
    EXPECT_EQ(dialogos_.ultimo()->texto,
              "Empresa não Localizada! Processo \"Iniciar Empresa\", favor informar ao Suporte!");
    EXPECT_EQ(dialogos_.ultimo()->titulo, "Iniciar Empresa");

    // Clear restores the placeholder name and resets the stored IBGE code to 0.
    emitente_.Clear();
    EXPECT_EQ(emitente_.RAZAO_SOCIAL, "EMPRESA: Null");
    EXPECT_EQ(emitente_.ID_UF_IBGE_guardado(), 0);
}

// Company 1, in MG, is inserted and loaded as the current company before each test, so new
// configuration rows take its number and its state.
class CertificadoConfigTest : public DtmDefaultTest {
protected:
    void SetUp() override {
        dtm_.cnx_BD.execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, ID_CIDADES_UF) "
                            "VALUES (1, 'Alfa', 'MG')");
        emitente_.GetEmpresa(1);
    }
    // Returns the same data set each time, reopened on the given model, so a reference kept from
    // an earlier call sees the new contents.
    DataSet& abrir(int modelo) {
        DataSet& c = dtm_.tabCERTIFICADO_CONFIG;
        c.close();
        c.setParam("ID_MODELO", std::int64_t{modelo});
        c.open();
        return c;
    }
};

// Defaults come from the current company and from fixed values; some fields become required only
// through the value of another.
TEST_F(CertificadoConfigTest, NewRowDefaultsNumbersAndConditionalRequiredFields) {
    DataSet& c = abrir(58);
    EXPECT_EQ(c.param("ID_EMPRESA"), Value(std::int64_t{1}));  // from the current company
    c.append();
    EXPECT_EQ(c.field("ID_EMPRESA").asInteger(), 1);
    EXPECT_EQ(c.field("WS_UF_DESTINO").asString(), "MG");
    EXPECT_EQ(c.field("WS_TIMEOUT").asInteger(), 5000);
    EXPECT_EQ(c.field("ID_TIPO_AMBIENTE").asInteger(), 1);
    EXPECT_EQ(c.field("ID_SSL_TYPE").asInteger(), 6);
    EXPECT_EQ(c.field("EMAIL_ENVIAR").asString(), "N");
    EXPECT_EQ(c.field("EMAIL_SENHA_SEGURA").asString(), "S");
    EXPECT_EQ(c.field("EMAIL_SENHA_TLS").asString(), "N");
    EXPECT_EQ(c.field("MANTER_ARQUIVOS_TEMPORARIOS").asString(), "S");
    EXPECT_EQ(c.field("TIME_ZONE_MODO").asInteger(), 0);

    // With e-mail sending on, the message names the first missing SMTP field: the server, then,
    // once server, port and user are set, the password.
    c.field("EMAIL_ENVIAR").setString("S");
    EXPECT_EQ(MensagemDe([&] { c.post(); }), "\r\nO Campo \"Servidor SMTP\" é obrigatório!");
    c.field("EMAIL_SERVIDOR").setString("smtp.exemplo.com.br");
    c.field("EMAIL_PORTA").setInteger(587);
    c.field("EMAIL_USUARIO").setString("mdfe");
    EXPECT_EQ(MensagemDe([&] { c.post(); }), "\r\nO Campo \"Senha SMTP\" é obrigatório!");
    // TIME_ZONE_MODO 2 makes the manual time zone required.
    c.field("EMAIL_ENVIAR").setString("N");  // no longer required
    c.field("TIME_ZONE_MODO").setInteger(2);
    EXPECT_EQ(MensagemDe([&] { c.post(); }), "\r\nO Campo \"Fuso Horário\" é obrigatório!");
    c.field("TIME_ZONE_MANUAL").setInteger(1);
    c.post();
    // ID_CERTIFICADOCONFIG is numbered per model: 1 and 2 here, then 1 again for model 57.
    EXPECT_EQ(c.field("ID_CERTIFICADOCONFIG").asInteger(), 1);

    c.append();  // a second row of the same model
    c.post();
    EXPECT_EQ(c.field("ID_CERTIFICADOCONFIG").asInteger(), 2);

    // Another model numbers its own rows from 1.
    DataSet& outro = abrir(57);
    outro.append();
    EXPECT_EQ(outro.field("ID_MODELO").asInteger(), 57);
    outro.post();
    EXPECT_EQ(outro.field("ID_CERTIFICADOCONFIG").asInteger(), 1);
}

TEST_F(CertificadoConfigTest, DatabaseErrorsAreShownByTheAttentionBoxAndRethrown) {
    // Set before abrir, so both the set's ID_EMPRESA parameter and the new row take 42.
    emitente_.ID = 42;  // a company that does not exist: foreign key violated
    DataSet& c = abrir(58);
    c.append();
    // The error is shown in a dialog and thrown again, and the row stays in insert.
    EXPECT_THROW(c.post(), DatabaseError);
    EXPECT_EQ(c.state(), DataSetState::Insert);
    ASSERT_NE(dialogos_.ultimo(), nullptr);
    EXPECT_EQ(dialogos_.ultimo()->titulo, "Atenção!");
    const std::string texto = dialogos_.ultimo()->texto;
    const std::string inicio =
        "Atenção, ocorreu erro de violação de chave estrangeira, detalhe do erro abaixo, favor "
        "repetir todo procedimento.\r\n\r\n";
    EXPECT_EQ(texto.substr(0, inicio.size()), inicio);
    EXPECT_NE(texto.find("FK_CERTIFICADO_CONFIG"), std::string::npos) << texto;
}

// Each database error kind gets one fixed prefix followed by the server message; anything that is
// not a DatabaseError shows nothing.
TEST(TratarErro, OneTextPerKindAndNothingForOtherErrors) {
    const struct {
        ErrorKind tipo;
        const char* inicio;
    } casos[] = {
        {ErrorKind::UniqueKey, "Atenção, ocorreu erro de violação de chave primária, detalhe do "
                               "erro abaixo, favor repetir todo procedimento.\r\n\r\n"},
        {ErrorKind::ForeignKey, "Atenção, ocorreu erro de violação de chave estrangeira, detalhe "
                                "do erro abaixo, favor repetir todo procedimento.\r\n\r\n"},
        {ErrorKind::Other, "Atenção, ocorreu erro desconhecido, detalhe do erro abaixo, favor "
                           "repetir todo procedimento.\r\n\r\n"},
    };
    for (const auto& c : casos) {
        // A fresh recorder per case, so a size of one means exactly one dialog per call.
        config::DialogosRoteiro d;
        TratarErro(DatabaseError(c.tipo, 335544665, "contexto", "mensagem do servidor"), d);
        ASSERT_EQ(d.registros().size(), 1u);
        EXPECT_EQ(d.ultimo()->texto, std::string(c.inicio) + "mensagem do servidor");
        EXPECT_EQ(d.ultimo()->titulo, "Atenção!");
    }
    config::DialogosRoteiro d;
    TratarErro(std::runtime_error("outro"), d);
    EXPECT_TRUE(d.registros().empty());
}

// Secret columns are written in a protected form and read back in clear through the set; the key
// lives in a file beside the configuration.
TEST_F(CertificadoConfigTest, SecretsAreStoredProtectedAndReadBackInClear) {
    DataSet& c = abrir(58);
    c.append();
    c.field("CERTIFICADO_SENHA").setString("s3nh@-çá");
    // 60 characters are accepted here; 61 are refused further down.
    c.field("WS_PROXY_SENHA").setString(std::string(60, 'p'));  // the widest clear value
    c.field("NFSE_WEB_PWD").setString("");                      // empty stays empty
    c.post();
    dtm_.cnx_BD.CommitRetaining();

    // What the database holds: the protected form, never the clear text.
    DataSet cru(dtm_.cnx_BD);
    cru.setSql("SELECT CERTIFICADO_SENHA, WS_PROXY_SENHA, NFSE_WEB_PWD, EMAIL_SENHA "
               "FROM CERTIFICADO_CONFIG");
    cru.open();
    const std::string guardada = cru.field("CERTIFICADO_SENHA").asString();
    EXPECT_EQ(guardada.rfind("$VMS1$", 0), 0u) << guardada;
    EXPECT_EQ(guardada.find("s3nh"), std::string::npos);
    EXPECT_EQ(cru.field("WS_PROXY_SENHA").asString().find("ppp"), std::string::npos);
    // An empty secret stays empty, and the column never set stays null.
    EXPECT_EQ(cru.field("NFSE_WEB_PWD").asString(), "");
    EXPECT_TRUE(cru.field("EMAIL_SENHA").isNull());
    cru.close();

    // The key file: owner-only, beside the configuration.
    struct stat st {};
    ASSERT_EQ(::stat(dtm_.segredos().arquivoChave().c_str(), &st), 0);
    // Permission bits 0600: read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(dtm_.segredos().arquivoChave(), db_.folder().path() / "MDFe" / "Config_mdfe.chave");

    // An unprotected value (from before the protection) is accepted as it is.
    dtm_.cnx_BD.execute("UPDATE CERTIFICADO_CONFIG SET EMAIL_SENHA = 'antiga'");
    // Reopened through abrir; c is the same set, so it sees the reloaded row, with the plain
    // 'antiga' read as it is.
    c.close();
    abrir(58);
    EXPECT_EQ(c.field("CERTIFICADO_SENHA").asString(), "s3nh@-çá");
    EXPECT_EQ(c.field("WS_PROXY_SENHA").asString(), std::string(60, 'p'));
    EXPECT_EQ(c.field("EMAIL_SENHA").asString(), "antiga");

    // Editing another field leaves the stored secret as it was.
    c.edit();
    c.field("LOGOMARCA").setString("/tmp/logo.jpg");
    c.post();
    cru.open();
    // After an edit of LOGOMARCA only, the stored secret is the same text as before, not protected
    // anew.
    EXPECT_EQ(cru.field("CERTIFICADO_SENHA").asString(), guardada);
    cru.close();

    // A clear value wider than the column's is refused; the row stays in edit.
    c.edit();
    c.field("EMAIL_SENHA").setString(std::string(61, 'x'));
    // The limit is checked on the clear value.
    EXPECT_EQ(MensagemDe([&] { c.post(); }), "O Campo \"Senha SMTP\" aceita no máximo 60 caracteres.");
    EXPECT_EQ(c.state(), DataSetState::Edit);
    c.cancel();
    c.close();

    // A protected value moved to another column does not open.
    dtm_.cnx_BD.execute("UPDATE CERTIFICADO_CONFIG SET EMAIL_SENHA = CERTIFICADO_SENHA");
    // Protection is tied to the column name given to Proteger, so a value copied from
    // CERTIFICADO_SENHA fails to open in EMAIL_SENHA and the whole set stays closed.
    EXPECT_NE(MensagemDe([&] { abrir(58); }).find("não pôde ser aberta"), std::string::npos);
    EXPECT_FALSE(c.active());
}

// A value protected with the module's key file opens only with that key.
TEST_F(CertificadoConfigTest, AnotherKeyFileCannotOpenTheSecrets) {
    DataSet& c = abrir(58);
    c.append();
    c.field("EMAIL_SENHA").setString("segredo");
    c.post();
    c.close();
    // Another workstation with its own key.
    ProtecaoSegredos outra(db_.folder().path() / "outra" / "Config_mdfe.chave");
    // The other key opens its own values.
    EXPECT_EQ(outra.Abrir(outra.Proteger("x", "EMAIL_SENHA"), "EMAIL_SENHA"), "x");
    DataSet q(dtm_.cnx_BD);
    q.setSql("SELECT * FROM CERTIFICADO_CONFIG");
    // Attaches the other key to a plain query, so opening it must unprotect EMAIL_SENHA with the
    // wrong key.
    ProtegerColunasSecretas(q, outra);
    const std::string erro = MensagemDe([&] { q.open(); });
    EXPECT_NE(erro.find("A senha protegida do campo \"EMAIL_SENHA\" não pôde ser aberta"),
              std::string::npos)
        << erro;
    // The message names the field but never holds the clear value.
    EXPECT_EQ(erro.find("segredo"), std::string::npos);
    // Without any key file the stored value cannot be opened either, and no key is made up.
    ProtecaoSegredos nenhuma(db_.folder().path() / "nenhuma" / "Config_mdfe.chave");
    EXPECT_NE(MensagemDe([&] { nenhuma.Abrir(dtm_.segredos().Proteger("y", "C"), "C"); })
                  .find("não existe neste computador"),
              std::string::npos);
    // Abrir without a key file fails and creates no file.
    EXPECT_FALSE(std::filesystem::exists(nenhuma.arquivoChave()));
}

} // namespace
