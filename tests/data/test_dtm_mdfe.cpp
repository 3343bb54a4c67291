/*
 * Tests the manifest data module, TdtmMDFE, built on the default module: manifest and event
 * numbering through TMDFEclass, the series check and the default-manifest mode, defaults and row
 * rules of the detail tables, the linking of detail sets to their masters in both the editing and
 * the reading sets, and a whole manifest written, rolled back, committed and deleted. Modulo
 * assembles everything with the clock fixed and company 1 loaded as the current company.
 * DtmMDFETest runs embedded; DtmMDFEUnidade runs the round trip embedded and on a server; the last
 * test checks that the DAMDFE component exists only when a factory is given.
 */
#include "DbTestSupport.h"

#include "config/ConfigINI.h"
#include "config/DialogosRoteiro.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "data/RegrasPagamento.h"
#include "mdfe/ChaveAcesso.h"
#include "tests/support/MensagemDeErro.h"

#include <gtest/gtest.h>

using namespace varmet;
using namespace varmet::data;
using varmet::testing::Onde;
using varmet::testing::TestDatabase;

using varmet::testing::kSemErro;
using varmet::testing::MensagemDe;

namespace {

// A fixed time given to the module's clock, so defaulted dates compare exactly.
const mdfe::DateTime kAgora = mdfe::DateTime::fromParts(2025, 3, 7, 9, 5, 1);

// A valid key of a document of the model ("57" CT-e, "55" NF-e) issued in SC.
std::string Chave(const std::string& modelo, int numero,
                  const std::string& cnpj = "23259427000104") {
    // Only the document number varies between calls, so different numbers give different keys of
    // the same model and CNPJ.
    return mdfe::BuildAccessKey(42, cnpj, modelo, 1, numero, 1, 10000000 + numero,
                                mdfe::DateTime::fromParts(2025, 3, 1));
}

// Company 1 (state MG, MDF-e series 1) on a fresh database, with both data modules built as the
// program builds them. On the server the configuration names the server's database.
class Modulo {
public:
    // The server configuration is written before TconfigINI is created, which is why the modules
    // are built in the body and not in the initialiser list.
    explicit Modulo(Onde onde) : db_(onde) {
        if (onde == Onde::Servidor) {
            const auto& p = db_.params();
            db_.folder().writeConfig("[BANCO]\nSERVER=" + p.server + "\nPORTA=" + p.port +
                                     "\nSERVER_PATH=" + p.database + "\nUSER_NAME=" + p.userName +
                                     "\nPASSWORD=" + p.password + "\n");
        }
        config_ = std::make_unique<config::TconfigINI>();
        dtmDefault_ = std::make_unique<TdtmDefault>(*config_, dialogos_, emitente_);
        dtm_ = std::make_unique<TdtmMDFE>(*dtmDefault_, mdfeClass_);
        // Replaced before any row is appended, so every defaulted date is kAgora.
        dtm_->Agora = [] { return kAgora; };
        cnx().execute("INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, CNPJ, ID_CIDADES_UF, "
                      "ID_CIDADES_IBGE, MDFE_ID_SERIE) VALUES (1, 'Transportes Teste', "
                      "'23259427000104', 'MG', 3106200, 1)");
        // Committed before GetEmpresa loads the company, which makes series 1 and state MG the
        // current ones.
        cnx().CommitRetaining();
        emitente_.GetEmpresa(1);
    }

    Connection& cnx() { return dtmDefault_->cnx_BD; }
    TdtmMDFE& dtm() { return *dtm_; }
    TEmitenteClass& emitente() { return emitente_; }
    TMDFEclass& numeros() { return mdfeClass_; }
    config::DialogosRoteiro& dialogos() { return dialogos_; }

    std::int64_t numero(const std::string& sql) { return dtmDefault_->ConsultarNumero(sql); }

    // A new manifest row posted, with one unloading municipality.
    void novoManifesto(int municipio = 3106200, const std::string& uf = "MG") {
        auto& d = dtm();
        d.tabMDFE.close();
        d.tabMDFE.setParam("ID_MDFE", mdfeClass_.GetNEW_ID_MDFE());
        d.tabMDFE.open();
        d.tabMDFE.append();
        d.tabMDFE.post();
        municipioDescarga(municipio, uf);
    }
    void municipioDescarga(int municipio, const std::string& uf) {
        auto& l = dtm().tabMDFE_LOCAL_DESCARREGAMENTO;
        l.append();
        l.field("ID_CIDADES_UF").setString(uf);
        l.field("ID_CIDADES_IBGE").setInteger(municipio);
        l.post();
    }
    // A refused post throws and leaves the row in insert.
    void linha(DataSet& ds, std::initializer_list<std::pair<const char*, Value>> valores) {
        ds.append();
        for (const auto& [campo, valor] : valores) ds.field(campo).setValue(valor);
        ds.post();
    }

private:
    TestDatabase db_;
    // Held by pointer so the constructor can build them after the configuration is written;
    // members are destroyed in reverse order, so dtm_ goes before dtmDefault_ and both before the
    // configuration and the database.
    std::unique_ptr<config::TconfigINI> config_;
    config::DialogosRoteiro dialogos_;
    TEmitenteClass emitente_;
    TMDFEclass mdfeClass_;
    std::unique_ptr<TdtmDefault> dtmDefault_;
    std::unique_ptr<TdtmMDFE> dtm_;
};

class DtmMDFETest : public ::testing::Test {
protected:
    Modulo m_{Onde::Local};
    // Declared after m_, so it binds to a module already built.
    TdtmMDFE& d_ = m_.dtm();
};

// The next number is the maximum plus one over company 1's manifests in its current series only.
TEST_F(DtmMDFETest, ManifestNumbersCountOnlyTheCompanysSeries) {
    EXPECT_EQ(m_.numeros().GetNEW_ID_MDFE(), 1);
    for (const char* sql : {
             "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
             "VALUES (1, 1, 10000, CURRENT_TIMESTAMP)",  // the default manifest
             "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL) VALUES (2, 'Outra')",
             "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
             "VALUES (2, 40, 1, CURRENT_TIMESTAMP)",  // another company
             "INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
             "VALUES (1, 7, 0, CURRENT_TIMESTAMP)",  // another series
         }) {
        m_.cnx().execute(sql);
    }
    // None of the rows above counts: series 10000, company 2 and series 0 all lie outside company
    // 1, series 1.
    EXPECT_EQ(m_.numeros().GetNEW_ID_MDFE(), 1);
    m_.cnx().execute("INSERT INTO MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE, DATAHORA_EMISSAO) "
                     "VALUES (1, 5, 1, CURRENT_TIMESTAMP)");
    EXPECT_EQ(m_.numeros().GetNEW_ID_MDFE(), 6);  // read in the pending transaction
    m_.emitente().MDFE_ID_SERIE = 0;
    // Series 0 holds number 7, so 7 + 1.
    EXPECT_EQ(m_.numeros().GetNEW_ID_MDFE(), 8);
    m_.cnx().execute("UPDATE MDFE SET ID_MDFE = -3 WHERE ID_SERIE = 0");
    // The only row of series 0 is now -3, so maximum + 1 is -2, and the number falls back to 1.
    EXPECT_EQ(m_.numeros().GetNEW_ID_MDFE(), 1);  // maximum + 1 not positive
}

// Event numbers count per manifest and series; sequences count per event type within the manifest.
TEST_F(DtmMDFETest, EventNumbersAndSequencesPerType) {
    m_.novoManifesto();
    auto& n = m_.numeros();
    EXPECT_EQ(n.GetNEW_ID_MDFE_EVENTO(1, 1), 1);
    EXPECT_EQ(n.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, "CANC"), 1);
    const auto evento = [&](const std::string& tipo) {
        auto& u = d_.updEvento;
        u.clearParams();
        u.setParam("ID_EMPRESA", 1);
        u.setParam("ID_MDFE", 1);
        u.setParam("ID_SERIE", 1);
        u.setParam("ID_MDFE_EVENTO", n.GetNEW_ID_MDFE_EVENTO(1, 1));
        u.setParam("TIPO", tipo);
        u.setParam("SEQUENCIA", n.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, tipo));
        u.setParam("OBSERVACAO", "Encerramento");
        u.setParam("LOTE", std::int64_t{2503070905});
        u.execute();
    };
    // Traced: CANC gets event 1 with sequence 1, ENC event 2 with sequence 1, the second CANC
    // event 3 with sequence 2.
    evento("CANC");
    EXPECT_EQ(n.GetNEW_ID_MDFE_EVENTO(1, 1), 2);
    EXPECT_EQ(n.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, "ENC"), 1);  // each type counts alone
    evento("ENC");
    evento("CANC");
    EXPECT_EQ(m_.numero("SELECT MAX(ID_MDFE_EVENTO) FROM MDFE_EVENTO"), 3);
    EXPECT_EQ(m_.numero("SELECT SEQUENCIA FROM MDFE_EVENTO WHERE ID_MDFE_EVENTO = 3"), 2);
    EXPECT_EQ(n.GetNEW_ID_MDFE_EVENTO(1, 2), 1);  // another series of the same number
    // The type is data, never statement text.
    EXPECT_EQ(n.GetNEW_ID_MDFE_EVENTO_SEQUENCIA(1, 1, "X' OR TIPO = 'CANC"), 1);
}

// A negative series stops the open; series 0 is accepted; TRegistroDefault edits the default
// manifest outside the numbering.
TEST_F(DtmMDFETest, SeriesCheckAndTheDefaultManifestMode) {
    auto& t = d_.tabMDFE;
    m_.emitente().MDFE_ID_SERIE = -1;
    t.setParam("ID_MDFE", 1);
    // The open throws before anything is opened, detail sets included.
    EXPECT_EQ(MensagemDe([&] { t.open(); }),
              "Erro com o número de série do MDF-e, favor conferir no cadastro do Emitente.");
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(d_.tabMDFE_CTE.active());

    m_.emitente().MDFE_ID_SERIE = 0;  // series 0 is a series like any other
    // Opening the manifest also opens its detail sets and the city lookups, and close() below
    // closes all of them.
    t.open();
    EXPECT_TRUE(d_.tabMDFE_CTE_CARGTRANS_LACRE.active());
    EXPECT_TRUE(d_.tabMDFE_AQUA_UNID_TRANS.active());
    EXPECT_TRUE(d_.qryCIDADES.active());
    EXPECT_TRUE(d_.qryCIDADES_UF.active());
    t.append();
    EXPECT_EQ(t.field("ID_SERIE").asInteger(), 0);
    t.cancel();
    t.close();
    for (DataSet* ds : d_.ConjuntosEdicao()) EXPECT_FALSE(ds->active()) << ds->name();
    EXPECT_FALSE(d_.qryCIDADES.active());

    // Editing the default manifest: number 1 of series 10000, never counted.
    m_.emitente().MDFE_ID_SERIE = 1;
    d_.SetOperacao(TOperacao::TRegistroDefault);
    t.setParam("ID_MDFE", 1);
    t.open();
    EXPECT_TRUE(t.isEmpty());
    t.append();
    // In TRegistroDefault the new row is number 1 of series 10000, whatever the company's series.
    EXPECT_EQ(t.field("ID_MDFE").asInteger(), 1);
    EXPECT_EQ(t.field("ID_SERIE").asInteger(), 10000);
    t.field("VEICULO_PLACA").setString("ABC1D23");
    t.post();
    // Details of the default manifest are stored like any other: reopened after the commit, the
    // driver is still there.
    m_.linha(d_.tabMDFE_CONDUTORES, {{"ID_CPF", "12345678909"}, {"NOME", "Motorista Padrão"}});
    m_.cnx().CommitRetaining();
    t.close();
    t.open();
    EXPECT_EQ(t.field("VEICULO_PLACA").asString(), "ABC1D23");
    EXPECT_EQ(d_.tabMDFE_CONDUTORES.recordCount(), 1);
    t.close();
    d_.SetOperacao(TOperacao::TIncluir);

    // The default manifest is in series 10000, so series 1 still has no manifest.
    EXPECT_EQ(m_.numeros().GetNEW_ID_MDFE(), 1);
    t.open();  // ID_MDFE 1 again, now in the company's series: not the default manifest
    EXPECT_TRUE(t.isEmpty());
    t.append();
    EXPECT_EQ(t.field("ID_MDFE").asInteger(), 1);
    EXPECT_EQ(t.field("ID_SERIE").asInteger(), 1);
}

// novoManifesto posts a row with no field set, so every value read below is a default.
TEST_F(DtmMDFETest, NewRowsGetTheirDefaults) {
    m_.novoManifesto();
    auto& t = d_.tabMDFE;
    EXPECT_EQ(t.field("ID_EMPRESA").asInteger(), 1);
    EXPECT_EQ(t.field("ID_MDFE").asInteger(), 1);
    EXPECT_EQ(t.field("ID_SERIE").asInteger(), 1);
    EXPECT_EQ(t.field("DATAHORA_EMISSAO").asDateTime(), kAgora);
    EXPECT_EQ(t.field("DATAHORA_INICIO_VIAGEM").asDateTime(), kAgora);
    EXPECT_EQ(t.field("ID_UF_INICIAL").asString(), "MG");
    // These numeric columns default to 0, not null.
    for (const char* c : {"ID_TIPO_EMITENTE", "ID_MODALIDADE", "ID_FORMA_EMISSAO",
                          "TOTF_COD_UNIDADE", "TOTF_VLR_TOT_MERCADORIA", "TOTF_PES_BRUTO"}) {
        EXPECT_FALSE(t.field(c).isNull()) << c;
        EXPECT_EQ(t.field(c).asInt64(), 0) << c;
    }
    EXPECT_EQ(t.field("ID_SITUACAO").asString(), "A");
    EXPECT_EQ(t.field("EMI_N_PROP").asString(), "N");
    EXPECT_TRUE(t.field("ID_TIPO_TRANSPORTADOR").isNull());

    d_.tabMDFE_CTE.append();
    EXPECT_EQ(d_.tabMDFE_CTE.field("ID_IND_REENTREGA").asString(), "N");
    d_.tabMDFE_CTE.cancel();
    d_.tabMDFE_NFE.append();
    EXPECT_EQ(d_.tabMDFE_NFE.field("ID_IND_REENTREGA").asString(), "N");
    d_.tabMDFE_NFE.cancel();
    d_.tabMDFE_VALEPEDAGIO.append();
    EXPECT_EQ(d_.tabMDFE_VALEPEDAGIO.field("VALOR").asDecimal(), mdfe::Decimal(0));
    d_.tabMDFE_VALEPEDAGIO.cancel();

    // A company without state cannot start a manifest.
    t.close();
    // Clears the company's state; append then throws and leaves the set in browse.
    m_.emitente().setID_UF("");
    t.open();
    EXPECT_EQ(MensagemDe([&] { t.append(); }), "Erro!!! Não foi possível estabeler a UF do Emissor");
    EXPECT_EQ(t.state(), DataSetState::Browse);
}

// Checks made in the module report with a leading "\r\n" and no dialog; refusals from the database
// are shown in a dialog and their text has no leading "\r\n".
TEST_F(DtmMDFETest, FailedPostsKeepTheRowAndItsValues) {
    m_.novoManifesto();
    auto& c = d_.tabMDFE_CONDUTORES;
    c.append();
    c.field("ID_CPF").setString("12345678909");
    // Only spaces count as empty for a required field.
    c.field("NOME").setString("   ");
    EXPECT_EQ(MensagemDe([&] { c.post(); }), "\r\nO Campo \"Nome do Condutor\" é obrigatório!");
    EXPECT_EQ(c.state(), DataSetState::Insert);
    EXPECT_EQ(c.field("ID_CPF").asString(), "12345678909");
    c.field("NOME").setString("Fulano");
    c.post();

    // The NF-e unit and seal sets leave the check to the database, whose error is translated
    // and names the field by its label.
    auto& nfe = d_.tabMDFE_NFE;
    m_.linha(nfe, {{"ID_CHAVE", Chave("55", 1)}});
    auto& unid = d_.tabMDFE_NFE_UNIDTRANS;
    unid.append();
    unid.field("ID_IDENTIFICACAO").setString("ABC1D23");
    // This message came from the database, so it is also recorded as a dialog with the
    // unknown-error prefix.
    EXPECT_EQ(MensagemDe([&] { unid.post(); }), "O Campo \"Tipo\" é obrigatório!");
    EXPECT_EQ(unid.state(), DataSetState::Insert);
    ASSERT_NE(m_.dialogos().ultimo(), nullptr);
    EXPECT_EQ(m_.dialogos().ultimo()->titulo, "Atenção!");
    EXPECT_EQ(m_.dialogos().ultimo()->texto,
              "Atenção, ocorreu erro desconhecido, detalhe do erro abaixo, favor repetir todo "
              "procedimento.\r\n\r\nO Campo \"Tipo\" é obrigatório!");
    unid.cancel();

    // A text longer than its column is refused before the database sees it, naming the field;
    // the row keeps what was typed.
    m_.dialogos().limpar();
    struct Longo {
        DataSet& ds;
        const char* campo;
        const char* valor;
        const char* mensagem;
    };
    // Each value is one character over its limit: 9 for 8, 11 for 10, 51 for 50.
    for (const Longo& l :
         {Longo{d_.tabMDFE, "CEP_CARREGAMENTO", "30160-011",
                "\r\nO Campo \"CEP Carregamento\" aceita no máximo 8 caracteres!"},
          Longo{d_.tabMDFE, "VEICULO_PLACA", "ABC-1D23-XY",
                "\r\nO Campo \"Placa\" aceita no máximo 10 caracteres!"},
          Longo{d_.tabMDFE_LACRE, "LACRE", "L-0123456789-0123456789-0123456789-0123456789-0çãox",
                "\r\nO Campo \"Nº Lacre\" aceita no máximo 50 caracteres!"}}) {
        SCOPED_TRACE(l.campo);
        // tabMDFE already holds the posted manifest, so it is edited; the seal set gets a new row.
        if (&l.ds == &d_.tabMDFE) {
            l.ds.edit();
        } else {
            l.ds.append();
        }
        l.ds.field(l.campo).setString(l.valor);
        EXPECT_EQ(MensagemDe([&] { l.ds.post(); }), l.mensagem);
        EXPECT_TRUE(l.ds.editing());
        EXPECT_EQ(l.ds.field(l.campo).asString(), l.valor);
        l.ds.cancel();
    }
    EXPECT_TRUE(m_.dialogos().registros().empty()); // no database error box
    // Characters, not bytes: 50 of them fit.
    m_.linha(d_.tabMDFE_LACRE, {{"LACRE", std::string("L-") + std::string(24, 'a') + "çççççççççççççççççççççççç"}});

    // A duplicated key is translated as such.
    m_.dialogos().limpar();
    // Same CPF as the driver stored above, in the same manifest, so the database refuses a
    // duplicate key; the typed name stays.
    c.append();
    c.field("ID_CPF").setString("12345678909");
    c.field("NOME").setString("Outro");
    EXPECT_THROW(c.post(), DatabaseError);
    EXPECT_EQ(c.field("NOME").asString(), "Outro");
    ASSERT_NE(m_.dialogos().ultimo(), nullptr);
    EXPECT_EQ(m_.dialogos().ultimo()->texto.rfind(
                  "Atenção, ocorreu erro de violação de chave primária", 0), 0u);
}

// A document's key is the 44 characters of a valid key of its model (blanks around it are
// dropped); what is refused keeps the row in insert with the message, focus on the key.
TEST_F(DtmMDFETest, DocumentKeysMustBeValidKeysOfTheirModel) {
    m_.novoManifesto();
    const std::string valida = Chave("57", 5);
    std::string outroDigito = valida;
    // Changes the last character, the check digit, to a value other than the valid one.
    outroDigito[43] = valida[43] == '0' ? '1' : '0';
    const std::string caracteres = "informe os 44 números da chave (letras apenas nas posições 7 "
                                   "a 20, do CNPJ).";
    struct Caso {
        DataSet* ds;
        std::string chave;
        std::string erro; // empty: stored
    };
    // The NF-e set refuses a CT-e key by its model; spaces around a key are trimmed before
    // storing, so the stored key has 44 characters.
    const std::vector<Caso> casos = {
        {&d_.tabMDFE_CTE, "CHAVE-ERRADA abc", "Chave de acesso inválida (CT-e): " + caracteres},
        {&d_.tabMDFE_CTE, valida.substr(0, 43), "Chave de acesso inválida (CT-e): " + caracteres},
        {&d_.tabMDFE_CTE, valida.substr(0, 4) + "-" + valida.substr(4, 39),
         "Chave de acesso inválida (CT-e): " + caracteres},
        {&d_.tabMDFE_CTE, outroDigito,
         "Chave de acesso inválida (CT-e): Dígito verificador inválido: " +
             outroDigito.substr(43) + " (esperado " + valida.substr(43) + ")."},
        {&d_.tabMDFE_NFE, Chave("57", 6),
         "Chave de acesso inválida (NF-e): a chave é do modelo 57, não do modelo 55."},
        {&d_.tabMDFE_CTE, " " + valida + " ", ""},
        {&d_.tabMDFE_NFE, Chave("55", 7, "12ABC34501DE35"), ""}, // alphanumeric CNPJ
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        c.ds->append();
        c.ds->field("ID_CHAVE").setString(c.chave);
        if (c.erro.empty()) {
            c.ds->post();
            EXPECT_EQ(c.ds->field("ID_CHAVE").asString().size(), 44u);
        } else {
            EXPECT_EQ(MensagemDe([&] { c.ds->post(); }), "\r\n" + c.erro);
            EXPECT_EQ(c.ds->state(), DataSetState::Insert);
            c.ds->cancel();
        }
    }
    // The trimmed key is what was stored, and only once.
    EXPECT_EQ(m_.numero("SELECT COUNT(*) FROM MDFE_CTE WHERE ID_CHAVE = '" + valida + "'"), 1);
}

// NF-e transport units take several seals and cargo units identified by text, as the CT-e
// ones do; a convoy vessel is entered with its barge, whose name takes 60 characters.
TEST_F(DtmMDFETest, NFeUnitsSealsAndConvoyBarge) {
    m_.novoManifesto();
    m_.linha(d_.tabMDFE_NFE, {{"ID_CHAVE", Chave("55", 1)}});
    m_.linha(d_.tabMDFE_NFE_UNIDTRANS, {{"ID_TIPO", 1}, {"ID_IDENTIFICACAO", "REB1A23"}});
    m_.linha(d_.tabMDFE_NFE_UNIDTRANS_LACRE, {{"ID_LACRE", "L1"}});
    m_.linha(d_.tabMDFE_NFE_UNIDTRANS_LACRE, {{"ID_LACRE", "L2"}});
    m_.linha(d_.tabMDFE_NFE_CARGTRANS, {{"ID_TIPO", 0}, {"ID_IDENTIFICADOR", "ABCU1234567"}});
    m_.linha(d_.tabMDFE_NFE_CARGTRANS_LACRE, {{"ID_LACRE", "LC1"}});
    EXPECT_EQ(d_.tabMDFE_NFE_UNIDTRANS_LACRE.recordCount(), 2);
    // The cargo unit's seal row takes the identifier of its cargo unit.
    EXPECT_EQ(d_.tabMDFE_NFE_CARGTRANS_LACRE.field("ID_IDENTIFICADOR").asString(), "ABCU1234567");

    auto& comboio = d_.tabMDFE_AQUA_COMBOIO;
    comboio.append();
    comboio.field("ID_COMBOIO").setString("EMB1");
    // BALSA is required in a convoy row.
    EXPECT_EQ(MensagemDe([&] { comboio.post(); }), "\r\nO Campo \"Balsa\" é obrigatório!");
    const std::string balsa(60, 'B');
    comboio.field("BALSA").setString(balsa);
    comboio.post();
    EXPECT_EQ(m_.numero("SELECT CHAR_LENGTH(BALSA) FROM MDFE_AQUA_COMBOIO"), 60);
}

// An 11-digit CIOT is refused; the responsible document is validated as a CPF or a CNPJ, and a
// short one such as "12345" gets the CPF length message.
TEST_F(DtmMDFETest, CiotRules) {
    m_.novoManifesto();
    struct Caso {
        const char* ciot;
        const char* documento;
        const char* erro;  // empty: stored
    };
    const Caso casos[] = {
        {"12345678901", "123.456.789-09", "Número do CIOT não é válido"},
        {"  123456789012  ", "", "Documento do Responsável inválido"},
        {"123456789012", "   ", "Documento do Responsável inválido"},
        {"123456789012", "123.456.789-00", "CPF inválido."},
        {"123456789012", "23.259.427/0001-05", "CNPJ inválido."},
        {"123456789012", "12345", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"123456789012", "123.456.789-09", ""},       // 11 digits: a CPF
        {"123456789013", "23.259.427/0001-04", ""},   // 14 digits: a CNPJ
        {"123456789014", "12.abc.345/01de-35", ""},   // alphanumeric CNPJ
    };
    auto& ciot = d_.tabMDFE_CIOT;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ciot) + " / " + c.documento);
        ciot.append();
        ciot.field("CIOT").setString(c.ciot);
        ciot.field("CNPJ").setString(c.documento);
        // An empty expected error means the post must succeed, which MensagemDe reports as
        // kSemErro.
        EXPECT_EQ(MensagemDe([&] { ciot.post(); }), *c.erro ? c.erro : kSemErro);
        EXPECT_EQ(ciot.state(), *c.erro ? DataSetState::Insert : DataSetState::Browse);
        ciot.cancel();
    }
    // Only the last three cases are stored.
    EXPECT_EQ(ciot.recordCount(), 3);
}

// Adding or deleting an endorsement puts its policy into edit, so the policy needs a post after
// each.
TEST_F(DtmMDFETest, EndorsementsPutTheirPolicyInEdit) {
    m_.novoManifesto();
    auto& seg = d_.tabMDFE_SEGUROS;
    m_.linha(seg, {{"ID_RESPONSAVEL", 0}, {"NOME", "SEGURADORA"}, {"CNPJ", "23259427000104"},
                   {"APOLICE", "AP-1"}});
    ASSERT_EQ(seg.state(), DataSetState::Browse);
    auto& aver = d_.tabMDFE_SEGUROS_AVERBACAO;
    m_.linha(aver, {{"NAVER", "AV-1"}});
    EXPECT_EQ(aver.field("APOLICE").asString(), "AP-1");  // link columns from the policy
    EXPECT_EQ(seg.state(), DataSetState::Edit);
    seg.post();
    aver.deleteRecord();
    EXPECT_EQ(seg.state(), DataSetState::Edit);
    seg.post();
}

// A payment is stored only with a payer, a contract value and exactly one place where it is
// received; numbers follow within the manifest.
TEST_F(DtmMDFETest, PaymentRowRules) {
    m_.novoManifesto();
    struct Caso {
        std::vector<std::pair<const char*, Value>> valores;
        std::string erro;  // empty: stored
    };
    const std::vector<std::pair<const char*, Value>> base = {{"CNPJCPF", "123.456.789-09"},
                                                             {"VALOR_CONTRATO", mdfe::Decimal(1500)},
                                                             {"PIX", "pix@transportes.com.br"}};
    // Among the cases, "AB C1" as foreign ID is refused while "PASS12345" is stored, and bank "01"
    // with agency "1" gets the same message as a bank without agency.
    const Caso casos[] = {
        {{{"CNPJCPF", Value()}}, kMsgPagadorAusente},
        {{{"CNPJCPF", "123.456.789-00"}}, "CPF inválido."},
        {{{"CNPJCPF", Value()}, {"ID_ESTRANGEIRO", "AB C1"}}, kMsgEstrangeiroInvalido},
        {{{"VALOR_CONTRATO", mdfe::Decimal(0)}}, kMsgValorContrato},
        {{{"VALOR_ADIANTAMENTO", mdfe::Decimal(1501)}}, kMsgAdiantamentoMaior},
        {{{"PIX", Value()}}, kMsgFormaRecebimentoAusente},
        {{{"BANCO", "001"}, {"AGENCIA", "1234"}}, kMsgFormaRecebimentoDupla},
        {{{"PIX", Value()}, {"BANCO", "001"}}, kMsgBancoAgencia},
        {{{"PIX", Value()}, {"BANCO", "01"}, {"AGENCIA", "1"}}, kMsgBancoAgencia},
        {{{"PIX", Value()}, {"CNPJ_IPEF", "23.259.427/0001-05"}}, "CNPJ inválido."},
        {{{"PIX", Value()}, {"BANCO", "001"}, {"AGENCIA", "1234-5"}}, ""},
        {{{"PIX", Value()}, {"CNPJ_IPEF", "23.259.427/0001-04"}}, ""},
        {{{"CNPJCPF", Value()}, {"ID_ESTRANGEIRO", "PASS12345"}}, ""},
    };
    auto& pag = d_.tabMDFE_PAGAMENTO;
    int gravados = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        pag.append();
        for (const auto& [campo, valor] : base) pag.field(campo).setValue(valor);
        for (const auto& [campo, valor] : c.valores) pag.field(campo).setValue(valor);
        EXPECT_EQ(MensagemDe([&] { pag.post(); }), c.erro.empty() ? kSemErro : c.erro);
        if (c.erro.empty()) {
            // Stored rows are numbered 1, 2 and 3 within the manifest.
            EXPECT_EQ(pag.field("ID_PAGAMENTO").asInteger(), ++gravados);
        } else {
            pag.cancel();
        }
    }
    EXPECT_EQ(m_.numero("SELECT COUNT(*) FROM MDFE_PAGAMENTO"), gravados);
}

// Components need a value and "Outros" its description; instalments belong only to payment in
// instalments; the whole payment needs a component, and its instalments when paid in them.
TEST_F(DtmMDFETest, PaymentListsAndTheWholePayment) {
    m_.novoManifesto();
    auto& pag = d_.tabMDFE_PAGAMENTO;
    auto& comp = d_.tabMDFE_PAGAMENTO_COMP;
    auto& prazo = d_.tabMDFE_PAGAMENTO_PRAZO;
    m_.linha(pag, {{"CNPJCPF", "23259427000104"}, {"VALOR_CONTRATO", mdfe::Decimal(900)},
                   {"PIX", "23259427000104"}});
    // Runs the whole-payment check and returns its message, kSemErro when it passes.
    const auto inteiro = [&] {
        return MensagemDe([&] { ConferirPagamento(pag, comp, prazo); });
    };
    EXPECT_EQ(inteiro(), kMsgSemComponente);

    comp.append();
    // An "Outros" component without a description is refused; with one, a zero value is refused
    // next.
    comp.field("ID_TIPO").setInteger(kComponenteOutros);
    comp.field("VALOR").setValue(mdfe::Decimal(100));
    EXPECT_EQ(MensagemDe([&] { comp.post(); }), kMsgComponenteOutros);
    comp.field("DESCRICAO").setString("Carga e descarga");
    comp.field("VALOR").setValue(mdfe::Decimal(0));
    EXPECT_EQ(MensagemDe([&] { comp.post(); }), kMsgComponenteValor);
    comp.field("VALOR").setValue(mdfe::Decimal(100));
    comp.post();
    m_.linha(comp, {{"ID_TIPO", 3}, {"VALOR", mdfe::Decimal(800)}});
    // Components are numbered within the payment: the second one is 2.
    EXPECT_EQ(comp.field("ID_COMP").asInteger(), 2);
    EXPECT_EQ(inteiro(), kSemErro);

    prazo.append();
    prazo.field("VENCIMENTO").setDateTime(mdfe::DateTime::fromParts(2025, 4, 7));
    prazo.field("VALOR").setValue(mdfe::Decimal(900));
    // The payment is not in instalments yet, so the instalment is refused.
    EXPECT_EQ(MensagemDe([&] { prazo.post(); }), kMsgParcelaSoAPrazo);
    prazo.cancel();

    pag.edit();
    pag.field("ID_FORMA_PAGAMENTO").setInteger(kFormaPagamentoAPrazo);
    pag.post();
    // In instalments with none entered, the whole check fails; one instalment, numbered 1, then
    // satisfies it.
    EXPECT_EQ(inteiro(), kMsgSemParcela);
    m_.linha(prazo, {{"VENCIMENTO", mdfe::DateTime::fromParts(2025, 4, 7)},
                     {"VALOR", mdfe::Decimal(900)}});
    EXPECT_EQ(prazo.field("PARCELA").asInteger(), 1);
    EXPECT_EQ(inteiro(), kSemErro);

    // Back to a single payment, the instalments left behind are refused.
    pag.edit();
    pag.field("ID_FORMA_PAGAMENTO").setInteger(kFormaPagamentoAVista);
    pag.post();
    // The single-payment form makes the stored instalment fail the whole check.
    EXPECT_EQ(inteiro(), kMsgParcelaSoAPrazo);

    // Removing a payment takes its lists with it.
    pag.deleteRecord();
    EXPECT_EQ(m_.numero("SELECT COUNT(*) FROM MDFE_PAGAMENTO_COMP"), 0);
    EXPECT_EQ(m_.numero("SELECT COUNT(*) FROM MDFE_PAGAMENTO_PRAZO"), 0);
}

// A contract needs a number and a value together, or neither; the number "7" with a value is
// refused as well.
TEST_F(DtmMDFETest, ContractOfTheContractingParty) {
    m_.novoManifesto();
    auto& c = d_.tabMDFE_CONTRATANTES;
    struct Caso {
        const char* numero;
        int valor;
        const char* erro;
    } const casos[] = {
        {"CT-2025-01", 0, kMsgContratoIncompleto},
        {"", 5000, kMsgContratoIncompleto},
        {"7", 5000, kMsgContratoIncompleto},
        {"", 0, ""},
        {"CT-2025-01", 5000, ""},
    };
    int n = 0;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.numero);
        c.append();
        // Alternates a CPF and a CNPJ by the count of stored rows, so the two stored rows carry
        // different documents.
        c.field("CNPJ").setString(n % 2 ? "23259427000104" : "12345678909");
        if (*k.numero) c.field("CONTRATO_NUMERO").setString(k.numero);
        if (k.valor) c.field("CONTRATO_VALOR").setValue(mdfe::Decimal(k.valor));
        EXPECT_EQ(MensagemDe([&] { c.post(); }), *k.erro ? k.erro : kSemErro);
        if (*k.erro) c.cancel(); else ++n;
    }
    EXPECT_EQ(c.recordCount(), 2);
}

// Documents follow their unloading municipality and units follow their document, in the editing
// and in the reading sets; inserted rows take their link columns from the master.
TEST_F(DtmMDFETest, DetailsFollowTheirMasterAndTakeItsLinkColumns) {
    m_.novoManifesto(3106200, "MG");
    auto& desc = d_.tabMDFE_LOCAL_DESCARREGAMENTO;
    auto& cte = d_.tabMDFE_CTE;
    auto& unid = d_.tabMDFE_CTE_UNIDTRANS;
    const auto documento = [&](const std::string& chave, const std::string& placa) {
        m_.linha(cte, {{"ID_CHAVE", chave}});
        m_.linha(unid, {{"ID_TIPO", 0}, {"ID_IDENTIFICACAO", placa}});
        m_.linha(d_.tabMDFE_CTE_UNIDTRANS_LACRE, {{"ID_LACRE", "L-" + placa}});
        m_.linha(d_.tabMDFE_CTE_CARGTRANS, {{"ID_TIPO", 2}, {"ID_IDENTIFICADOR", "P-" + placa}});
        m_.linha(d_.tabMDFE_CTE_CARGTRANS_LACRE, {{"ID_LACRE", "LC-" + placa}});
    };
    documento(Chave("57", 1), "BH1");
    documento(Chave("57", 2), "BH2");
    // A second municipality becomes current, so the CT-e set shows none of the first one's two
    // documents.
    m_.municipioDescarga(3550308, "SP");
    EXPECT_EQ(cte.recordCount(), 0);
    documento(Chave("57", 3), "SP1");
    // Link columns and the city lookup come from the current municipality.
    EXPECT_EQ(cte.field("ID_CIDADES_UF").asString(), "SP");
    EXPECT_EQ(cte.field("ID_CIDADES_IBGE").asInteger(), 3550308);
    EXPECT_EQ(cte.field("ID_MDFE").asInteger(), 1);
    EXPECT_EQ(cte.field("lookCIDADE").asString(), "São Paulo");
    EXPECT_EQ(d_.tabMDFE_CTE_CARGTRANS_LACRE.field("ID_IDENTIFICACAO").asString(), "SP1");
    EXPECT_EQ(d_.tabMDFE_CTE_CARGTRANS_LACRE.field("ID_IDENTIFICADOR").asString(), "P-SP1");

    // An NF-e takes the municipality being shown, whatever its columns held.
    d_.tabMDFE_NFE.append();
    d_.tabMDFE_NFE.field("ID_CHAVE").setString(Chave("55", 4));
    // Set to the first municipality, yet the post stores the one shown, 3550308.
    d_.tabMDFE_NFE.field("ID_CIDADES_IBGE").setInteger(3106200);
    d_.tabMDFE_NFE.post();
    EXPECT_EQ(d_.tabMDFE_NFE.field("ID_CIDADES_IBGE").asInteger(), 3550308);

    // Back on the first municipality its two documents return, and the units follow the current
    // document.
    desc.first();
    EXPECT_EQ(desc.field("lookCIDADE").asString(), "Belo Horizonte");
    ASSERT_EQ(cte.recordCount(), 2);
    cte.last();
    EXPECT_EQ(unid.field("ID_IDENTIFICACAO").asString(), "BH2");
    EXPECT_EQ(d_.tabMDFE_CTE_UNIDTRANS_LACRE.field("ID_LACRE").asString(), "L-BH2");
    EXPECT_EQ(d_.tabMDFE_NFE.recordCount(), 0);
    m_.cnx().CommitRetaining();

    // The reading sets show the same tree.
    auto& q = d_.qryMDFE;
    q.setParam("ID_MDFE", 1);
    q.setParam("ID_SERIE", 1);
    // Opening the reading manifest also opens the company and certificate reading sets; the
    // company's state code reads 31 for MG here.
    q.open();
    EXPECT_TRUE(d_.qryEMPRESA.active());
    EXPECT_EQ(d_.qryEMPRESA.field("UF_IBGE").asInteger(), 31);
    EXPECT_EQ(d_.qryEMPRESA.field("CIDADE").asString(), "Belo Horizonte");
    EXPECT_TRUE(d_.qryCERTIFICADO_CONFIG.active());
    std::vector<std::string> visto;
    auto& qd = d_.qryMDFE_LOCAL_DESCARREGAMENTO;
    // Walks the municipalities and, within each, its CT-e documents; the unit and seal sets follow
    // each current document.
    for (qd.first(); !qd.eof(); qd.next()) {
        std::string s = qd.field("CIDADE_NOME").asString() + ":";
        for (d_.qryMDFE_CTE.first(); !d_.qryMDFE_CTE.eof(); d_.qryMDFE_CTE.next()) {
            s += " " + d_.qryMDFE_CTE_UNIDTRANS.field("ID_IDENTIFICACAO").asString() + "/" +
                 d_.qryMDFE_CTE_CARGTRANS_LACRE.field("ID_LACRE").asString();
        }
        s += " nfe=" + std::to_string(d_.qryMDFE_NFE.recordCount());
        visto.push_back(s);
    }
    EXPECT_EQ(visto, (std::vector<std::string>{"Belo Horizonte: BH1/LC-BH1 BH2/LC-BH2 nfe=0",
                                               "São Paulo: SP1/LC-SP1 nfe=1"}));
    EXPECT_THROW(d_.qryMDFE_CTE.edit(), DatabaseError);  // read-only
    q.close();
    // Closing the reading manifest closes every reading set.
    for (DataSet* ds : d_.ConjuntosLeitura()) EXPECT_FALSE(ds->active()) << ds->name();
    EXPECT_FALSE(d_.qryEMPRESA.active());
}

// One manifest with a row in every table is one unit of work: a rollback leaves nothing, a
// commit keeps all, deleting the manifest leaves no row of it. Run embedded and on the server.
class DtmMDFEUnidade : public ::testing::TestWithParam<Onde> {
protected:
    // The server requirement is checked before Modulo is built, so no server configuration is
    // written unless the test goes on.
    void SetUp() override {
        if (GetParam() == Onde::Servidor) VARMET_REQUIRE_FBSERVER();
        m_ = std::make_unique<Modulo>(GetParam());
    }
    std::unique_ptr<Modulo> m_;
};

// Sums the rows with ID_MDFE 1 in the table of each editing set and in MDFE itself; in a fresh
// database those belong only to this manifest.
std::int64_t linhasDoManifesto(Modulo& m) {
    std::int64_t n = 0;
    for (DataSet* ds : m.dtm().ConjuntosEdicao()) {
        n += m.numero("SELECT COUNT(*) FROM " + ds->updateTable() + " WHERE ID_MDFE = 1");
    }
    return n + m.numero("SELECT COUNT(*) FROM MDFE WHERE ID_MDFE = 1");
}

TEST_P(DtmMDFEUnidade, ManifestWithEveryChildRoundTrip) {
    Modulo& m = *m_;
    TdtmMDFE& d = m.dtm();
    // One row per table; the policy is posted after its endorsement because the endorsement leaves
    // it in edit.
    const auto preencher = [&] {
        m.novoManifesto();
        m.linha(d.tabMDFE_LOCAL_CARREGAMENTO, {{"ID_UF", "MG"}, {"ID_MUNICIPIO", 3106200}, {"DTHR", kAgora}});
        m.linha(d.tabMDFE_UF_PERCURSO, {{"ID_UF", "SP"}, {"DTHR", kAgora}});
        m.linha(d.tabMDFE_CIOT, {{"CIOT", "123456789012"}, {"CNPJ", "12345678909"}});
        m.linha(d.tabMDFE_CONTRATANTES, {{"CNPJ", "23259427000104"}});
        m.linha(d.tabMDFE_VALEPEDAGIO, {{"CNPJFORN", "23259427000104"}, {"NCOMPRA", "77"}});
        m.linha(d.tabMDFE_REBOQUE, {{"PLACA", "REB1A23"}, {"ID_TIPO_RODADO", 1}, {"UF", "MG"}});
        m.linha(d.tabMDFE_CONDUTORES, {{"ID_CPF", "12345678909"}, {"NOME", "Fulano"}});
        struct Familia {
            const char* modelo;
            DataSet *doc, *unid, *lacre, *carga, *lacreCarga;
        };
        for (const Familia& f : {Familia{"57", &d.tabMDFE_CTE, &d.tabMDFE_CTE_UNIDTRANS,
                                         &d.tabMDFE_CTE_UNIDTRANS_LACRE, &d.tabMDFE_CTE_CARGTRANS,
                                         &d.tabMDFE_CTE_CARGTRANS_LACRE},
                                 Familia{"55", &d.tabMDFE_NFE, &d.tabMDFE_NFE_UNIDTRANS,
                                         &d.tabMDFE_NFE_UNIDTRANS_LACRE, &d.tabMDFE_NFE_CARGTRANS,
                                         &d.tabMDFE_NFE_CARGTRANS_LACRE}}) {
            m.linha(*f.doc, {{"ID_CHAVE", Chave(f.modelo, 1)}});
            m.linha(*f.unid, {{"ID_TIPO", 0}, {"ID_IDENTIFICACAO", "ABC1D23"}, {"QUANTIDADE", 1}});
            m.linha(*f.lacre, {{"ID_LACRE", "L1"}});
            m.linha(*f.carga, {{"ID_TIPO", 2}, {"ID_IDENTIFICADOR", "9"}});
            m.linha(*f.lacreCarga, {{"ID_LACRE", "L2"}});
        }
        m.linha(d.tabMDFE_LACRE, {{"LACRE", "LACRE-1"}});
        m.linha(d.tabMDFE_SEGUROS, {{"ID_RESPONSAVEL", 0}, {"NOME", "SEG"}, {"CNPJ", "23259427000104"},
                                    {"APOLICE", "AP"}});
        m.linha(d.tabMDFE_SEGUROS_AVERBACAO, {{"NAVER", "AV"}});
        d.tabMDFE_SEGUROS.post();
        m.linha(d.tabMDFE_AUT_DOWNLOAD, {{"N_DOC", "12345678909"}});
        m.linha(d.tabMDFE_AQUA_TERMINAL_CARREG, {{"ID_TERMINAL", "T1"}, {"ID_NOME", "Terminal 1"}});
        m.linha(d.tabMDFE_AQUA_TERMINAL_DESCARREG, {{"ID_TERMINAL", "T2"}, {"ID_NOME", "Terminal 2"}});
        m.linha(d.tabMDFE_AQUA_COMBOIO, {{"ID_COMBOIO", "C1"}, {"BALSA", "B"}});
        m.linha(d.tabMDFE_AQUA_UNID_CARGA, {{"ID_IDENTIFICACAO", "U1"}, {"ID_UNIDADE", 0}});
        m.linha(d.tabMDFE_AQUA_UNID_TRANS, {{"ID_IDENTIFICACAO", "U2"}, {"ID_UNIDADE", 1}});
        m.linha(d.tabMDFE_PAGAMENTO, {{"CNPJCPF", "12345678909"},
                                      {"VALOR_CONTRATO", mdfe::Decimal(10)},
                                      {"ID_FORMA_PAGAMENTO", 1},
                                      {"PIX", "12345678909"}});
        m.linha(d.tabMDFE_PAGAMENTO_COMP, {{"ID_TIPO", 3}, {"VALOR", mdfe::Decimal(10)}});
        m.linha(d.tabMDFE_PAGAMENTO_PRAZO,
                {{"VENCIMENTO", kAgora}, {"VALOR", mdfe::Decimal(10)}});
    };
    // One row in each of the 31 tables of a manifest.
    preencher();
    EXPECT_EQ(linhasDoManifesto(m), 31);
    // The company was committed in Modulo's constructor, so only the manifest rows are undone.
    m.cnx().RollbackRetaining();
    EXPECT_EQ(linhasDoManifesto(m), 0);

    preencher();
    // Committed, then reopened: each editing set shows its one row.
    m.cnx().CommitRetaining();
    d.tabMDFE.close();
    d.tabMDFE.setParam("ID_MDFE", 1);
    d.tabMDFE.open();
    for (DataSet* ds : d.ConjuntosEdicao()) EXPECT_EQ(ds->recordCount(), 1) << ds->name();

    // The statements of transmission and the reading set see the stored manifest.
    d.updChave.setParam("ID_EMPRESA", 1);
    d.updChave.setParam("ID_MDFE", 1);
    d.updChave.setParam("ID_SERIE", 1);
    d.updChave.setParam("XML_CHAVE", std::string(44, '3'));
    d.updChave.setParam("XML_STRING", "<MDFe/>");
    // Each statement changes exactly the one manifest row.
    EXPECT_EQ(d.updChave.execute(), 1u);
    for (const auto& [p, v] : std::vector<std::pair<const char*, Value>>{
             {"ID_EMPRESA", 1}, {"ID_MDFE", 1}, {"ID_SERIE", 1}, {"ID_SITUACAO", "E"},
             {"XML_CHAVE", std::string(44, '3')}, {"XML_PROTOCOLO", "931250000000001"},
             {"XML_STRING_PROTOCOLO", "<mdfeProc/>"}, {"XML_PROCOCOLO_DATAHORA", kAgora},
             {"XML_XMOTIVO", "Autorizado o uso do MDF-e"}, {"XML_STATUS_CODIGO", 100}}) {
        d.updEnviado.setParam(p, v);
    }
    EXPECT_EQ(d.updEnviado.execute(), 1u);
    d.qryMDFE.setParam("ID_MDFE", 1);
    d.qryMDFE.setParam("ID_SERIE", 1);
    d.qryMDFE.open();
    // The reading set sees the situation and XML written by the two statements, down to its
    // deepest details.
    EXPECT_EQ(d.qryMDFE.field("ID_SITUACAO").asString(), "E");
    EXPECT_EQ(d.qryMDFE.field("XML_STRING").asString(), "<MDFe/>");
    EXPECT_EQ(d.qryMDFE_SEGUROS_AVERBACAO.field("NAVER").asString(), "AV");
    EXPECT_EQ(d.qryMDFE_NFE_CARGTRANS_LACRE.field("ID_LACRE").asString(), "L2");
    EXPECT_EQ(d.qryMDFE_PAGAMENTO_PRAZO.field("VALOR").asDecimal(), mdfe::Decimal(10));
    d.qryMDFE.close();

    // Deleting the manifest removes every detail row in the same transaction.
    d.tabMDFE.deleteRecord();
    for (DataSet* ds : d.ConjuntosEdicao()) EXPECT_EQ(ds->recordCount(), 0) << ds->name();
    m.cnx().CommitRetaining();
    EXPECT_EQ(linhasDoManifesto(m), 0);
}

INSTANTIATE_TEST_SUITE_P(Onde, DtmMDFEUnidade, ::testing::Values(Onde::Local, Onde::Servidor),
                         varmet::testing::PrintOnde);

} // namespace

namespace {

// Without a factory the module has no DAMDFE component; with one it creates it, links it both ways
// with the engine and sets its print options.
TEST(DtmMDFEDAMDFe, ModuloPossuiOComponenteDAMDFEDoMotor) {
    TestDatabase db(Onde::Local);
    config::TconfigINI config;
    config::DialogosRoteiro dialogos;
    TEmitenteClass emitente;
    TMDFEclass numeros;
    TdtmDefault dtmDefault(config, dialogos, emitente);
    {
        // Scoped so this module is destroyed before the second one is built on the same default
        // module.
        TdtmMDFE semFabrica(dtmDefault, numeros);
        EXPECT_EQ(semFabrica.MotorMDFeDAMDFeRL(), nullptr);
        EXPECT_EQ(semFabrica.MotorMDFe.DAMDFE(), nullptr);
    }
    TdtmMDFE dtm(dtmDefault, numeros, [] { return std::make_unique<engine::TMotorMDFeDAMDFeClass>(); });
    auto* d = dtm.MotorMDFeDAMDFeRL();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dtm.MotorMDFe.DAMDFE(), d);
    // The component points back to the module's own engine.
    EXPECT_EQ(d->MotorMDFe(), &dtm.MotorMDFe);
    EXPECT_TRUE(d->UsaSeparadorPathPDF);
    EXPECT_EQ(d->MargemSuperior, 6);
    EXPECT_EQ(d->MargemInferior, 6);
    EXPECT_EQ(d->MargemEsquerda, 6);
    EXPECT_EQ(d->MargemDireita, 6);
    EXPECT_EQ(d->Sistema, TdtmMDFE::kSistemaDAMDFe);
    EXPECT_EQ(d->ImprimeDadosExtras, (engine::TDadosExtrasMDFe{engine::TDadoExtraMDFe::deValorTotal,
                                                               engine::TDadoExtraMDFe::deRelacaoDFe}));
}

} // namespace
