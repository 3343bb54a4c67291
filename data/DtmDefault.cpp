/*
 * Opens the database connection and sets up the company, city/UF and certificate-settings
 * datasets, then registers itself with the emitter object. The constructor opens the connection
 * from the INI configuration and gives each table its SQL. It then prepares the company and
 * certificate datasets, labels their fields and attaches event handlers. Those handlers fill
 * defaults on new rows, assign generated keys on insert, normalize and check values before post,
 * and report update errors. The city/UF table opens and closes with the company table, and the
 * certificate table is always filtered by the current emitter's ID.
 */
#include "data/DtmDefault.h"

#include "config/ConfigINI.h"
#include "config/Dialogos.h"
#include "data/EmitenteClass.h"
#include "data/Regras.h"
#include "data/TratarErro.h"
#include "mdfe/DateTime.h"

#include <stdexcept>

namespace varmet::data {

namespace {

// Labels only fields the prepared dataset actually has; a name that is not among its columns is
// skipped silently instead of failing.
void rotular(DataSet& ds, std::initializer_list<std::pair<const char*, const char*>> rotulos) {
    for (const auto& [campo, rotulo] : rotulos) {
        if (Field* f = ds.findField(campo)) f->setDisplayLabel(rotulo);
    }
}

// Sets a default only when the column exists, so one list of defaults works whatever columns the
// table really returns.
void padrao(DataSet& ds, const char* campo, Value valor) {
    if (Field* f = ds.findField(campo)) f->setValue(valor);
}

} // namespace

// Each dataset gets its SQL before the prepare helpers run, because they prepare it and then look
// fields up by name for labels and events.
TdtmDefault::TdtmDefault(config::TconfigINI& config, config::Dialogos& dialogos,
                         TEmitenteClass& emitente)
    : config_(config), dialogos_(dialogos), emitente_(emitente),
      segredos_(ArquivoChaveSegredos(config.fileName())), tabEMPRESA(cnx_BD, "tabEMPRESA"),
      tabCIDADES_UF(cnx_BD, "tabCIDADES_UF"),
      tabCERTIFICADO_CONFIG(cnx_BD, "tabCERTIFICADO_CONFIG"), qryTmp(cnx_BD, "qryTmp"),
      qryTmp1(cnx_BD, "qryTmp1") {
    Conectar();
    tabEMPRESA.setSql("SELECT EMPRESA.*\nFROM EMPRESA\nWHERE 1=1\nAND ID_EMPRESA = :ID_EMPRESA");
    tabCIDADES_UF.setSql("select * from cidades_uf");
    tabCERTIFICADO_CONFIG.setSql(
        "SELECT *\nFROM CERTIFICADO_CONFIG\nWHERE 1=1\n"
        "AND CERTIFICADO_CONFIG.ID_EMPRESA = :ID_EMPRESA\n"
        "AND CERTIFICADO_CONFIG.ID_MODELO = :ID_MODELO");
    prepararEmpresa();
    prepararCertificadoConfig();
    // Registered only after every dataset is wired; the destructor clears the pointer so the
    // emitter keeps none to a destroyed module.
    emitente_.setDataModule(this);
}

TdtmDefault::~TdtmDefault() {
    emitente_.setDataModule(nullptr);
}

void TdtmDefault::Conectar() { cnx_BD.open(config_); }

// Hands the exception to the free TratarErro together with this module's dialogs, so event
// handlers need only the exception.
void TdtmDefault::TratarErro(const std::exception& erro) const {
    data::TratarErro(erro, dialogos_);
}

// Runs a one-off query on a local dataset, binding each named pair before opening, and returns the
// first column of the first row as int64; an empty result gives 0.
std::int64_t TdtmDefault::ConsultarNumero(
    const std::string& sql, const std::vector<std::pair<std::string, Value>>& params) {
    DataSet q(cnx_BD, "consulta");
    q.setSql(sql);
    for (const auto& [nome, valor] : params) q.setParam(nome, valor);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asInt64();
}

// The next code is MAX plus one among the current emitter's rows of that model; for example,
// existing codes 1 and 4 give 5.
int TdtmDefault::ProximoIdCertificadoConfig(int modelo) {
    return static_cast<int>(ConsultarNumero("SELECT MAX(ID_CERTIFICADOCONFIG) FROM CERTIFICADO_CONFIG "
                                            "WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MODELO = :ID_MODELO",
                                            {{"ID_EMPRESA", std::int64_t{emitente_.ID}},
                                             {"ID_MODELO", std::int64_t{modelo}}})) +
           1;
}

void TdtmDefault::prepararEmpresa() {
    DataSet& ds = tabEMPRESA;
    ds.prepare();
    rotular(ds, {{"ID_EMPRESA", "Código"},
                 {"ID_REGIME", "Regime de Tributação"},
                 {"ID_INDICADOR_ATIVIDADE", "Indicador de tipo de atividade preponderante"},
                 {"RAZAOSOCIAL", "Razão Social"},
                 {"NOMEFANTASIA", "Nome Fantasia"},
                 {"CNPJ", "CNPJ"},
                 {"IE_ESTADUAL", "Inscrição Estadual"},
                 {"CNAE_FISCAL", "CNAE"},
                 {"IE_MUNICIPAL", "Inscrição Municipal"},
                 {"IE_ESTADUAL_ST", "Inscrição ST"},
                 {"ENDERECO", "Endereço"},
                 {"NUMERO", "Número"},
                 {"COMPLEMENTO", "Complemento"},
                 {"BAIRRO", "Bairro"},
                 {"ID_CIDADES_IBGE", "Município"},
                 {"ID_CIDADES_UF", "UF"},
                 {"CEP", "CEP"},
                 {"TELEFONE", "Telefone Fixo"},
                 {"CELULAR", "Telefone Móvel"},
                 {"EMAIL", "E-Mail"},
                 {"WEBSITE", "Site"},
                 {"DATA_ABERTURA", "Data de Abertura"},
                 {"CADASTRO_DATA", "Data de Cadastro"},
                 {"ALTERACAO_DATA", "Data de Alteração"},
                 {"RESPONSAVEL", "Nome do Responsável pela Empresa"},
                 {"LOGOTIPO_LOCAL", "Logotipo"},
                 {"CTE_ID_SERIE", "Série CT-e"},
                 {"CTEOS_ID_SERIE", "Série CTe-Os"},
                 {"MDFE_ID_SERIE", "Série MDF-e"},
                 {"NFE_ID_SERIE", "Série NF-e"},
                 {"NFSE_ID_SERIE", "Série NFS-e"},
                 {"NFSE_LCP116", "LCP 116"},
                 {"NFSE_PCISSQN", "% ISSQN"},
                 {"SIMPLES_ALIQ_CREDITO", "Simples Aliq Crédito"}});
    // Text typed into these fields goes through the number-only setters, CNPJ through its own
    // variant.
    ds.field("CNPJ").onSetText = TFieldSetOnlyNumberCNPJ;
    for (const char* campo : {"IE_ESTADUAL", "TELEFONE", "CELULAR"}) {
        ds.field(campo).onSetText = TFieldSetOnlyNumber;
    }

    // The city/UF list follows the company table's lifetime: opened after it opens, closed after
    // it closes.
    ds.events.afterOpen = [this](DataSet&) { tabCIDADES_UF.open(); };
    ds.events.afterClose = [this](DataSet&) { tabCIDADES_UF.close(); };
    // A new company starts with every document series at 0 rather than null.
    ds.events.onNewRecord = [](DataSet& d) {
        for (const char* serie :
             {"CTE_ID_SERIE", "CTEOS_ID_SERIE", "MDFE_ID_SERIE", "NFE_ID_SERIE", "NFSE_ID_SERIE"}) {
            d.field(serie).setInteger(0);
        }
    };
    ds.events.beforePost = [this](DataSet& d) {
        // Only inserts get a fresh ID from the emitter and a registration timestamp; edits keep
        // the ones already stored.
        if (d.state() == DataSetState::Insert) {
            d.field("ID_EMPRESA").setInteger(emitente_.GetNewID());
            d.field("CADASTRO_DATA").setDateTime(mdfe::DateTime::now());
        }
        Field& cnpj = d.field("CNPJ");
        // When no characters remain (null or blank CNPJ), the check is skipped; otherwise any
        // non-empty message from ErroCNPJ aborts the post by throwing.
        const std::string caracteres = SomenteNumerosCNPJ(cnpj.asString());
        if (!caracteres.empty()) {
            const std::string erro = ErroCNPJ(caracteres);
            if (!erro.empty()) throw std::runtime_error(erro);
        }
        // Stored as its characters alone, whatever way it was assigned.
        if (!cnpj.isNull() && cnpj.asString() != caracteres) cnpj.setString(caracteres);
        // Regime 3 forces the credit rate to zero, and this is done before the required-field
        // check runs.
        if (!d.field("ID_REGIME").isNull() && d.field("ID_REGIME").asInteger() == 3) {
            d.field("SIMPLES_ALIQ_CREDITO").setDecimal(mdfe::Decimal(0));
        }
        // Runs last so the IDs, dates and values set above count when the required fields are
        // checked.
        ValidarCamposObrigatorios(d);
    };
}

void TdtmDefault::prepararCertificadoConfig() {
    DataSet& ds = tabCERTIFICADO_CONFIG;
    ds.prepare();
    rotular(ds, {{"ID_EMPRESA", "Empresa"},
                 {"ID_MODELO", "Modelo"},
                 {"ID_CERTIFICADOCONFIG", "Código"},
                 {"CERTIFICADO_NUMERO", "Número de Série"},
                 {"CERTIFICADO_SENHA", "Senha do Certificado"},
                 {"PKCS11_MODULO", "Módulo PKCS#11"},
                 {"WS_UF_DESTINO", "UF da SEFAZ-Autorizadora"},
                 {"WS_TIMEOUT", "Tempo Limite"},
                 {"ID_TIPO_AMBIENTE", "Ambiente de Destino"},
                 {"ID_SSL_TYPE", "SSLType"},
                 {"WS_PROXY_HOST", "Host do Proxy"},
                 {"WS_PROXY_PORTA", "Porta do Proxy"},
                 {"WS_PROXY_USUARIO", "Usuário do Proxy"},
                 {"WS_PROXY_SENHA", "Senha do Proxy"},
                 {"ID_REPORT_ORIENTACAO", "Orientação do Relatório"},
                 {"ID_FORMA_EMISSAO", "Forma de Emissão"},
                 {"EMAIL_ENVIAR", "Envia E-Mail Automático"},
                 {"EMAIL_SERVIDOR", "Servidor SMTP"},
                 {"EMAIL_PORTA", "Porta SMTP"},
                 {"EMAIL_USUARIO", "Usuário SMTP"},
                 {"EMAIL_SENHA", "Senha SMTP"},
                 {"EMAIL_SENHA_SEGURA", "Utiizar SSL"},
                 {"EMAIL_SENHA_TLS", "Utiizar TLS"},
                 {"TIME_ZONE_MODO", "Configuração de Fuso Horário"},
                 {"TIME_ZONE_MANUAL", "Fuso Horário"},
                 {"MANTER_ARQUIVOS_TEMPORARIOS", "Salvar Arquivos de Envio e Resposta"},
                 {"LOGOMARCA", "Logomarca"},
                 {"CAMPOS_FAT_OBRIGATORIO", "Campos FAT Obrigatórios"}});
    ProtegerColunasSecretas(ds, segredos_);

    // The company parameter is rebound to the current emitter's ID right before every open;
    // ID_MODELO is not set here.
    ds.events.beforeOpen = [this](DataSet& d) {
        d.setParam("ID_EMPRESA", std::int64_t{emitente_.ID});
    };
    ds.events.onNewRecord = [this](DataSet& d) {
        padrao(d, "ID_EMPRESA", std::int64_t{emitente_.ID});
        // The model the dataset was opened for; the settings screen sets it as well.
        if (!IsNull(d.param("ID_MODELO"))) padrao(d, "ID_MODELO", d.param("ID_MODELO"));
        // Defaults for a new row; each one is skipped when the table lacks that column.
        padrao(d, "WS_UF_DESTINO", std::string("MG"));
        padrao(d, "WS_TIMEOUT", std::int64_t{5000});
        padrao(d, "ID_TIPO_AMBIENTE", std::int64_t{1});
        padrao(d, "ID_SSL_TYPE", std::int64_t{6});
        padrao(d, "ID_REPORT_ORIENTACAO", std::int64_t{0});
        padrao(d, "ID_FORMA_EMISSAO", std::int64_t{0});
        padrao(d, "EMAIL_ENVIAR", std::string("N"));
        padrao(d, "EMAIL_SENHA_SEGURA", std::string("S"));
        padrao(d, "EMAIL_SENHA_TLS", std::string("N"));
        padrao(d, "TIME_ZONE_MODO", std::int64_t{0});
        padrao(d, "MANTER_ARQUIVOS_TEMPORARIOS", std::string("S"));
        padrao(d, "CAMPOS_FAT_OBRIGATORIO", std::string("N"));
        padrao(d, "NFSE_SOAP_SALVAR_ENVELOPE", std::string("N"));
    };
    ds.events.beforePost = [this](DataSet& d) {
        if (d.state() == DataSetState::Insert) {
            // Numbered within the row's own model, so rows of other models never collide.
            const Field& modelo = d.field("ID_MODELO");
            // A null model is numbered as if it were 58, while the ID_MODELO field itself stays
            // null.
            d.field("ID_CERTIFICADOCONFIG")
                .setInteger(ProximoIdCertificadoConfig(modelo.isNull() ? 58 : modelo.asInteger()));
        }
        // The flag is re-read on every post, so SMTP fields are required only while it is "S"; any
        // other value, including null, makes them optional again.
        const bool enviar = d.field("EMAIL_ENVIAR").asString() == "S";
        for (const char* campo : {"EMAIL_SERVIDOR", "EMAIL_PORTA", "EMAIL_USUARIO", "EMAIL_SENHA"}) {
            d.field(campo).setRequired(enviar);
        }
        // The manual time zone is required only when TIME_ZONE_MODO is 2; null or any other mode
        // clears the requirement.
        d.field("TIME_ZONE_MANUAL")
            .setRequired(!d.field("TIME_ZONE_MODO").isNull() && d.field("TIME_ZONE_MODO").asInteger() == 2);
        ValidarCamposObrigatorios(d);
    };
    // Errors raised while writing a row are passed to TratarErro with this module's dialogs.
    ds.events.onUpdateError = [this](DataSet&, const DatabaseError& e) { TratarErro(e); };
}

} // namespace varmet::data
