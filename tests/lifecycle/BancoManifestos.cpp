/*
 * Creates the test database's company, its settings and the engine configuration, and stores
 * manifests with all their children through the data module's editing sets. The constructor builds
 * the configuration, then the default data module, then the MDF-e module, each taking a reference
 * to the one before. It then fixes the clock, inserts company 1 with its model-58 settings,
 * commits, and sets up the engine. `novo` opens the manifest set on a freshly numbered row.
 * `linha` appends to any set, so the order of calls decides which parent row each child goes
 * under. `rodoviarioCompleto` and `aquaviarioCompleto` build whole manifests this way and commit
 * them.
 */
#include "BancoManifestos.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/DateTime.h"

namespace varmet::testing {

using namespace varmet::data;

namespace {

// The fixed instant that replaces the data module's clock, so emission dates repeat from run to
// run. The water manifest also uses it as its loading time.
const mdfe::DateTime kEmissao = mdfe::DateTime::fromParts(2025, 3, 7, 9, 5, 1);

// The parse result is dereferenced directly, so only well-formed literals such as "1.5" or
// "8000.5" are passed here.
Value dec(const char* texto) { return *mdfe::Decimal::parse(texto); }

} // namespace

// Every part is fixed except the number, which is passed twice: as is, and as 10000000 + numero.
// For numero 3 that gives 10000003, so each number yields a different key.
std::string ChaveDocumento(const std::string& modelo, int numero) {
    return mdfe::BuildAccessKey(42, "23259427000104", modelo, 1, numero, 1, 10000000 + numero,
                                mdfe::DateTime::fromParts(2025, 3, 1));
}

// The order matters: the default module takes the configuration, dialogs and issuer, and the MDF-e
// module takes the default module and the numbering object. Each must exist before the next is
// built.
BancoManifestos::BancoManifestos() {
    config_ = std::make_unique<config::TconfigINI>();
    dtmDefault_ = std::make_unique<TdtmDefault>(*config_, dialogos_, emitente_);
    dtm_ = std::make_unique<TdtmMDFE>(*dtmDefault_, numeros_);
    // With the clock replaced, every emission timestamp the module takes is kEmissao.
    dtm_->Agora = [] { return kEmissao; };
    // Punctuation and a word where the state registration goes: the builder keeps digits.
    cnx().execute(
        "INSERT INTO EMPRESA (ID_EMPRESA, RAZAOSOCIAL, NOMEFANTASIA, CNPJ, IE_ESTADUAL, ENDERECO, "
        "NUMERO, COMPLEMENTO, BAIRRO, ID_CIDADES_IBGE, ID_CIDADES_UF, CEP, TELEFONE, EMAIL, "
        "MDFE_ID_SERIE) VALUES (1, ' EMPRESA TESTE LTDA ', 'TESTE', '11.222.333/0001-81', "
        "'062.307.904/0081', 'RUA DA BAHIA', '1000', 'SALA 2', 'CENTRO', 3106200, 'MG', "
        "'30160-011', '(31) 3333-4444', 'fiscal@teste.com.br', 1)");
    // Settings row for model 58 of company 1. configuracao() later edits this same row, because it
    // opens the settings set filtered to ID_MODELO 58.
    cnx().execute("INSERT INTO CERTIFICADO_CONFIG (ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG, "
                  "ID_TIPO_AMBIENTE, WS_UF_DESTINO) VALUES (1, 58, 1, 1, 'MG')");
    // Commits while keeping the transaction open, so the issuer load and the data module's sets
    // can read the two rows.
    cnx().CommitRetaining();
    // Loads company 1 into the issuer object, which the default data module holds by reference.
    emitente_.GetEmpresa(1);

    // What the engine set-up gives generation, signing and validation.
    auto& c = dtm_->MotorMDFe.Configuracoes();
    // Generation, signing and validation all read these settings. Schemas come from the test
    // schemas folder, and Salvar = false keeps the engine from saving files.
    c.Geral().SetSSLLib(engine::TSSLLib::libCapicom);
    c.Geral().SetFormatoAlerta("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    c.WebServices().SetUF("MG");
    c.WebServices().Ambiente = mdfe::TpcnTipoAmbiente::taHomologacao;
    c.Arquivos().SetPathSchemas(VARMET_TEST_SCHEMAS_DIR);
    c.Arquivos().Salvar = false;
}

BancoManifestos::~BancoManifestos() = default;

// Commits first. The MDF-e module is then released before the default module it refers to. db_
// stays alive, so pasta() and parametros() still answer afterwards.
void BancoManifestos::fechar() {
    gravar();
    dtm_.reset();
    dtmDefault_.reset();
}

// close() comes before setParam so that the filter applies on the next open(). edit() changes the
// row the constructor inserted rather than adding one. Columns not listed keep their stored
// values.
void BancoManifestos::configuracao(Colunas colunas) {
    auto& t = dtmDefault_->tabCERTIFICADO_CONFIG;
    t.close();
    t.setParam("ID_MODELO", 58);
    t.open();
    t.edit();
    for (const auto& [campo, valor] : colunas) t.field(campo).setValue(valor);
    t.post();
    t.close();
    gravar();
}

// The number is taken before the set is opened on it. The parameterised open therefore finds no
// row, and linha() appends the manifest. The set is left open on that row so children attach to
// it.
int BancoManifestos::novo(Colunas colunas) {
    auto& t = dtm().tabMDFE;
    t.close();
    const int numero = numeros_.GetNEW_ID_MDFE();
    t.setParam("ID_MDFE", numero);
    t.open();
    linha(t, colunas);
    return numero;
}

// Columns not listed keep the defaults the set gives a new row. The row is posted at once, so
// later children see it as their current parent.
void BancoManifestos::linha(DataSet& ds, Colunas colunas) {
    ds.append();
    for (const auto& [campo, valor] : colunas) ds.field(campo).setValue(valor);
    ds.post();
}

// The cte() and nfe() calls that follow attach under this unloading row, so each municipality's
// documents must come right after its descarga() call.
void BancoManifestos::descarga(int municipio, const std::string& uf) {
    linha(dtm().tabMDFE_LOCAL_DESCARREGAMENTO,
          {{"ID_CIDADES_UF", uf}, {"ID_CIDADES_IBGE", municipio}});
}

// For numero 3 this stores the key with a blank on each side, transport seal " LT-3", cargo unit
// "cont-3" and cargo seal "LC-3 ". The stray blanks and lowercase are there to exercise the
// builder's clean-up.
void BancoManifestos::cte(int numero, const std::string& unidade) {
    auto& d = dtm();
    const std::string n = std::to_string(numero);
    // Blanks around the key: the builder trims it.
    std::string chave(1, ' ');
    // The key is built as one leading blank, the 44 digits of a model-57 key, then one trailing
    // blank.
    chave.append(ChaveDocumento("57", numero)).push_back(' ');
    linha(d.tabMDFE_CTE, {{"ID_CHAVE", chave}});
    linha(d.tabMDFE_CTE_UNIDTRANS,
          {{"ID_TIPO", 1}, {"ID_IDENTIFICACAO", unidade}, {"QUANTIDADE", dec("1.5")}});
    linha(d.tabMDFE_CTE_UNIDTRANS_LACRE, {{"ID_LACRE", std::string(" LT-").append(n)}});
    linha(d.tabMDFE_CTE_CARGTRANS,
          {{"ID_TIPO", 0}, {"ID_IDENTIFICADOR", std::string("cont-").append(n)}, {"QUANTIDADE", 2}});
    linha(d.tabMDFE_CTE_CARGTRANS_LACRE, {{"ID_LACRE", std::string("LC-").append(n).append(" ")}});
}

// Same chain as cte(), but with a model-55 key, a lowercase plate as the transport unit and the
// number itself as the cargo identifier.
void BancoManifestos::nfe(int numero) {
    auto& d = dtm();
    linha(d.tabMDFE_NFE, {{"ID_CHAVE", ChaveDocumento("55", numero)}});
    linha(d.tabMDFE_NFE_UNIDTRANS,
          {{"ID_TIPO", 0}, {"ID_IDENTIFICACAO", "abc-1d23"}, {"QUANTIDADE", 1}});
    linha(d.tabMDFE_NFE_UNIDTRANS_LACRE, {{"ID_LACRE", std::string("LN-").append(std::to_string(numero))}});
    linha(d.tabMDFE_NFE_CARGTRANS, {{"ID_TIPO", 2}, {"ID_IDENTIFICADOR", numero}});
    linha(d.tabMDFE_NFE_CARGTRANS_LACRE, {{"ID_LACRE", std::string("LCN-").append(std::to_string(numero))}});
}

// Fills the road columns and every child set in turn. The loading points and route states are
// entered with the 9h row before the 8h row.
int BancoManifestos::rodoviarioCompleto() {
    auto& d = dtm();
    const int numero = novo({
        {"ID_UF_FINAL", "SC"},
        {"ID_TIPO_EMITENTE", 0},
        {"ID_MODALIDADE", 0},
        {"VEICULO_RNTRC", " 12345678 "},
        {"VEICULO_CODIGO_INTERNO", "V1"},
        {"VEICULO_PLACA", "abc-1d23"},
        {"VEICULO_RENAVAN", "123456789"},
        {"VEICULO_TARA", dec("8000.5")},
        {"VEICULO_CAPACIDADE_KG", dec("20001.5")},
        {"VEICULO_CAPACIDADE_M3", dec("60.4")},
        {"VEICULO_TIPO_RODADO", 3},
        {"VEICULO_TIPO_CARROCERIA", 2},
        {"VEICULO_UF", "MG"},
        {"VEICULO_COD_AGENDA_PORT", "AG1"},
        {"EMI_N_PROP", "S"},
        {"EMI_N_PROP_CPF_CNPJ", "23259427000104"},
        {"EMI_N_PROP_RZSOCIAL", "PROPRIETARIO"},
        {"TOTF_VLR_TOT_MERCADORIA", dec("15000.00")},
        {"TOTF_PES_BRUTO", dec("1234.5")},
        {"TOTF_COD_UNIDADE", 1},
        {"PRED_TIPO_CARGA", 4},
        {"PRED_DESCRICAO", "PECAS DE MAQUINAS"},
        {"PRED_CEAN", "SEM GTIN"},
        {"PRED_NCM", "84713012"},
        {"CEP_CARREGAMENTO", "30130010"},
        {"CEP_DESCARREGAMENTO", "88010000"},
        {"INF_ADIC_CONTRIBUINTE", "  Carga frágil  "},
        {"INF_ADIC_FISCO", " Conferido "},
    });
    // Builds times on the issue day, 2025-03-07: hora(9) is 09:00.
    const auto hora = [](int h) { return mdfe::DateTime::fromParts(2025, 3, 7, h, 0); };
    linha(d.tabMDFE_LOCAL_CARREGAMENTO, {{"ID_UF", "MG"}, {"ID_MUNICIPIO", 3118601}, {"DTHR", hora(9)}});
    linha(d.tabMDFE_LOCAL_CARREGAMENTO, {{"ID_UF", "MG"}, {"ID_MUNICIPIO", 3106200}, {"DTHR", hora(8)}});
    linha(d.tabMDFE_UF_PERCURSO, {{"ID_UF", "PR"}, {"DTHR", hora(9)}});
    linha(d.tabMDFE_UF_PERCURSO, {{"ID_UF", "SP"}, {"DTHR", hora(8)}});
    linha(d.tabMDFE_CIOT, {{"CIOT", "123456789012"}, {"CNPJ", "123.456.789-09"}});
    linha(d.tabMDFE_CONTRATANTES, {{"CNPJ", " 12.abc.345/01de-35 "}, {"NOME", " CONTRATANTE SA "},
                                   {"CONTRATO_NUMERO", "CT-77"}, {"CONTRATO_VALOR", dec("90000.00")}});
    // A single payment to a PIX key, with an advance, and one in two instalments to a bank.
    linha(d.tabMDFE_PAGAMENTO, {{"NOME", " CONTRATANTE SA "}, {"CNPJCPF", "23.259.427/0001-04"},
                                {"VALOR_CONTRATO", dec("3000.00")}, {"ALTO_DESEMPENHO", "S"},
                                {"VALOR_ADIANTAMENTO", dec("500.00")},
                                {"ANTECIPA_ADIANTAMENTO", "S"}, {"PIX", " +5531999990000 "}});
    // The first payment's components add up to its contract value: 2800 + 200 = 3000.
    linha(d.tabMDFE_PAGAMENTO_COMP, {{"ID_TIPO", 3}, {"VALOR", dec("2800.00")}});
    linha(d.tabMDFE_PAGAMENTO_COMP, {{"ID_TIPO", 4}, {"VALOR", dec("200.00")},
                                     {"DESCRICAO", "CARGA E DESCARGA"}});
    linha(d.tabMDFE_PAGAMENTO, {{"CNPJCPF", "123.456.789-09"}, {"VALOR_CONTRATO", dec("1000.00")},
                                {"ID_FORMA_PAGAMENTO", 1}, {"ID_TIPO_ANTECIPACAO", 1},
                                {"BANCO", "001"}, {"AGENCIA", "1234-5"}});
    // The second payment has one component of 1000, and its two instalments, 600 + 400, also add
    // up to its contract value of 1000.
    linha(d.tabMDFE_PAGAMENTO_COMP, {{"ID_TIPO", 0}, {"VALOR", dec("1000.00")}});
    linha(d.tabMDFE_PAGAMENTO_PRAZO, {{"VENCIMENTO", mdfe::DateTime::fromParts(2025, 4, 7)},
                                      {"VALOR", dec("600.00")}});
    linha(d.tabMDFE_PAGAMENTO_PRAZO, {{"VENCIMENTO", mdfe::DateTime::fromParts(2025, 5, 7)},
                                      {"VALOR", dec("400.00")}});
    linha(d.tabMDFE_VALEPEDAGIO, {{"CNPJFORN", "23.259.427/0001-04"}, {"CNPJPG", "123.456.789-09"},
                                  {"NCOMPRA", "00-77"}, {"VALOR", dec("12.50")}});
    linha(d.tabMDFE_REBOQUE, {{"INTT", " R1 "}, {"PLACA", "reb 1a23"}, {"ID_TIPO_RODADO", 2},
                              {"UF", "MG"}, {"CAPKG", 30000}, {"CAPM3", 90},
                              {"TARA", dec("7000.5")}, {"RENAVAN", "98765432100"}});
    linha(d.tabMDFE_CONDUTORES, {{"ID_CPF", "123.456.789-09"}, {"NOME", " JOAO DA SILVA "}});
    // First unloading municipality, with CT-e 1 to 3 and NF-e 90 under it. CT-e 1 carries its own
    // transport unit.
    descarga(4205407, "SC");
    cte(1, "reb-1a23");
    cte(2);
    cte(3);
    nfe(90);  // stored, but a carrier's manifest carries only its CT-e
    // Second unloading municipality, with CT-e 4 and 5 under it.
    descarga(4209102, "SC");
    cte(4);
    cte(5);
    linha(d.tabMDFE_LACRE, {{"LACRE", "LAC-2"}});
    linha(d.tabMDFE_LACRE, {{"LACRE", "LAC-1"}});
    linha(d.tabMDFE_SEGUROS, {{"ID_RESPONSAVEL", 1}, {"ID_CNPJCPF", "123.456.789-09"},
                              {"NOME", " SEGURADORA X "}, {"CNPJ", "23.259.427/0001-04"},
                              {"APOLICE", "AP123"}});
    // Both endorsements go under the insurer row posted just before them.
    linha(d.tabMDFE_SEGUROS_AVERBACAO, {{"NAVER", "AV1"}});
    linha(d.tabMDFE_SEGUROS_AVERBACAO, {{"NAVER", "AV2"}});
    d.tabMDFE_SEGUROS.post();
    linha(d.tabMDFE_AUT_DOWNLOAD, {{"N_DOC", "12345678909"}});
    // Commits everything, so the transmission and other readers see the complete manifest.
    gravar();
    return numero;
}

// A water manifest (modality 2) that also fills road columns and rows: a plate, a tare, a driver,
// a trailer and a toll voucher. The builder has to leave these out.
int BancoManifestos::aquaviarioCompleto() {
    auto& d = dtm();
    const int numero = novo({
        {"ID_UF_INICIAL", "AM"},
        {"ID_UF_FINAL", "PA"},
        {"ID_TIPO_EMITENTE", 0},
        {"ID_TIPO_TRANSPORTADOR", 1},
        {"ID_MODALIDADE", 2},
        // Road columns and rows a water manifest does not carry.
        {"VEICULO_PLACA", "ABC1D23"},
        {"VEICULO_TARA", 8000},
        {"VEICULO_UF", "MG"},
        {"AQUA_CNPJ", "23.259.427/0001-04"},
        {"AQUA_EMBARCACAO_TIPO", "01"},
        {"AQUA_EMBARCACAO_CODIGO", " EMB1 "},
        {"AQUA_EMBARCACAO_NOME", "BALSA GRANDE"},
        {"AQUA_EMBARCACAO_VIAGEM_NUMERO", "12"},
        {"AQUA_EMBARCACAO_CODPORTO_EMB", "BRMAO"},
        {"AQUA_EMBARCACAO_CODPORTO_DEST", "BRSTM"},
        {"TOTF_VLR_TOT_MERCADORIA", dec("5000.00")},
        {"TOTF_PES_BRUTO", dec("800.0")},
    });
    // A single loading point, timed at the fixed issue instant.
    linha(d.tabMDFE_LOCAL_CARREGAMENTO, {{"ID_UF", "AM"}, {"ID_MUNICIPIO", 1302603}, {"DTHR", kEmissao}});
    linha(d.tabMDFE_CONDUTORES, {{"ID_CPF", "12345678909"}, {"NOME", "MOTORISTA"}});
    linha(d.tabMDFE_REBOQUE, {{"PLACA", "REB1A23"}, {"ID_TIPO_RODADO", 1}, {"UF", "MG"}});
    linha(d.tabMDFE_VALEPEDAGIO, {{"CNPJFORN", "23259427000104"}, {"NCOMPRA", "77"}});
    linha(d.tabMDFE_AQUA_TERMINAL_CARREG, {{"ID_TERMINAL", "T1"}, {"ID_NOME", " Terminal Manaus "}});
    linha(d.tabMDFE_AQUA_TERMINAL_DESCARREG, {{"ID_TERMINAL", "T2"}, {"ID_NOME", "Terminal Santarém"}});
    linha(d.tabMDFE_AQUA_COMBOIO, {{"ID_COMBOIO", "C1"}, {"BALSA", "Balsa 1"}});
    linha(d.tabMDFE_AQUA_UNID_CARGA, {{"ID_IDENTIFICACAO", "cont-9"}, {"ID_UNIDADE", 3}});
    linha(d.tabMDFE_AQUA_UNID_TRANS, {{"ID_IDENTIFICACAO", "abc-1234"}, {"ID_UNIDADE", 1}});
    // One unloading municipality with one CT-e, number 11.
    descarga(1506807, "PA");
    cte(11);
    gravar();
    return numero;
}

} // namespace varmet::testing
