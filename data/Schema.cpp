/*
 * Builds the Firebird schema as numbered migrations of SQL text, creates a new database from them
 * plus IBGE seed files, and upgrades an existing database. MigracoesEsquema lists the steps in
 * ascending order. aplicar runs one step's statements and records its number in VARMET_VERSAO in
 * the same commit, so VersaoDoBanco, the highest recorded number, tells which steps remain.
 * CriarBanco reads the seed CSVs first, refuses an existing database, applies the steps, inserts
 * states, municipalities and the control row, and drops what it made on any failure.
 * AtualizarBanco applies only the steps above the recorded version.
 */
#include "data/Schema.h"

#include "data/Command.h"
#include "data/Connection.h"
#include "data/DataSet.h"

#include <ibase.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace varmet::data {

namespace {

// The manifest's key, first columns of every manifest table.
const std::string kChaves =
    "ID_EMPRESA INTEGER NOT NULL, ID_MDFE INTEGER NOT NULL, ID_SERIE INTEGER NOT NULL";
// The same key as a column list for PRIMARY KEY, FOREIGN KEY and REFERENCES clauses. Child pk
// arguments start with ", " because they are appended to it.
const std::string kChavesLista = "ID_EMPRESA, ID_MDFE, ID_SERIE";
// Children go with their parent: deleted with it, renumbered with it.
const std::string kCascata = " ON DELETE CASCADE ON UPDATE CASCADE";

// pk is the primary-key column list. extra is appended inside the parentheses after it, so it must
// start with ", " and hold further constraints.
std::string tabela(const std::string& nome, const std::string& colunas, const std::string& pk,
                   const std::string& extra = {}) {
    return "CREATE TABLE " + nome + " (" + colunas + ", CONSTRAINT PK_" + nome + " PRIMARY KEY (" +
           pk + ")" + extra + ")";
}

// Builds a child table: the manifest key columns come first, and the primary key is that key plus
// pk. ligacao names the columns, identical in both tables, that reference pai with cascading
// delete and update, so pai needs a primary or unique key on exactly those columns.
std::string filha(const std::string& nome, const std::string& colunas, const std::string& pk,
                  const std::string& pai, const std::string& ligacao) {
    return tabela(nome, kChaves + ", " + colunas, kChavesLista + pk,
                  ", CONSTRAINT FK_" + nome + " FOREIGN KEY (" + ligacao + ") REFERENCES " + pai +
                      " (" + ligacao + ")" + kCascata);
}

// For MDFE_LACRE with pk ", LACRE" this gives primary key (ID_EMPRESA, ID_MDFE, ID_SERIE, LACRE)
// and a foreign key (ID_EMPRESA, ID_MDFE, ID_SERIE) to MDFE.
std::string filhaDoMdfe(const std::string& nome, const std::string& colunas, const std::string& pk) {
    return filha(nome, colunas, pk, "MDFE", kChavesLista);
}

// Statements run in this order inside one step, so every referenced table is created before the
// tables that reference it. VARMET_VERSAO is among them, which is why aplicar commits this step
// before recording it.
std::vector<std::string> versao1() {
    std::vector<std::string> s;
    s.push_back("CREATE TABLE VARMET_VERSAO (VERSAO INTEGER NOT NULL, DESCRICAO VARCHAR(200), "
                "APLICADA_EM TIMESTAMP, CONSTRAINT PK_VARMET_VERSAO PRIMARY KEY (VERSAO))");
    // Master tables.
    s.push_back(tabela("EMPRESA",
        "ID_EMPRESA INTEGER NOT NULL, ID_REGIME INTEGER, ID_INDICADOR_ATIVIDADE INTEGER, "
        "RAZAOSOCIAL VARCHAR(100), NOMEFANTASIA VARCHAR(100), CNPJ VARCHAR(18), "
        "IE_ESTADUAL VARCHAR(20), CNAE_FISCAL VARCHAR(20), IE_MUNICIPAL VARCHAR(20), "
        "IE_ESTADUAL_ST VARCHAR(20), ENDERECO VARCHAR(100), NUMERO VARCHAR(10), "
        "COMPLEMENTO VARCHAR(30), BAIRRO VARCHAR(50), ID_CIDADES_IBGE INTEGER, "
        "ID_CIDADES_UF CHAR(2), CEP CHAR(9), TELEFONE VARCHAR(15), CELULAR VARCHAR(15), "
        "EMAIL VARCHAR(100), WEBSITE VARCHAR(100), DATA_ABERTURA DATE, CADASTRO_DATA TIMESTAMP, "
        "ALTERACAO_DATA TIMESTAMP, RESPONSAVEL VARCHAR(100), LOGOTIPO_LOCAL VARCHAR(300), "
        "CTE_ID_SERIE INTEGER, CTEOS_ID_SERIE INTEGER, MDFE_ID_SERIE INTEGER, "
        "NFE_ID_SERIE INTEGER, NFSE_ID_SERIE INTEGER, NFSE_LCP116 VARCHAR(20), "
        "NFSE_PCISSQN NUMERIC(18,4), SIMPLES_ALIQ_CREDITO NUMERIC(18,4)",
        "ID_EMPRESA"));
    // CIDADES_UF precedes CIDADES, whose foreign key references it; CriarBanco fills both from the
    // seed files.
    s.push_back(tabela("CIDADES_UF",
        "ID_CIDADES_UF CHAR(2) NOT NULL, CODIBGE INTEGER NOT NULL, DESCRICAO VARCHAR(30) NOT NULL",
        "ID_CIDADES_UF"));
    s.push_back(tabela("CIDADES",
        "ID_CIDADES_IBGE INTEGER NOT NULL, ID_CIDADES_UF CHAR(2) NOT NULL, "
        "ID_PAIS INTEGER NOT NULL, DESCRICAO VARCHAR(100) NOT NULL",
        "ID_CIDADES_IBGE",
        ", CONSTRAINT FK_CIDADES FOREIGN KEY (ID_CIDADES_UF) REFERENCES CIDADES_UF (ID_CIDADES_UF)"));
    // Holds the four secret columns that versao2 widens for their protected form; deleting a
    // company cascades to its settings.
    s.push_back(tabela("CERTIFICADO_CONFIG",
        "ID_EMPRESA INTEGER NOT NULL, ID_MODELO INTEGER NOT NULL, "
        "ID_CERTIFICADOCONFIG INTEGER NOT NULL, CERTIFICADO_NUMERO VARCHAR(40), "
        "CERTIFICADO_SENHA VARCHAR(40), WS_UF_DESTINO CHAR(2), WS_TIMEOUT INTEGER, "
        "ID_TIPO_AMBIENTE INTEGER, ID_SSL_TYPE INTEGER, ID_CRYPT_TYPE INTEGER, "
        "ID_HTTP_TYPE INTEGER, ID_XMLSIGN_TYPE INTEGER, WS_PROXY_HOST VARCHAR(200), "
        "WS_PROXY_PORTA INTEGER, WS_PROXY_USUARIO VARCHAR(60), WS_PROXY_SENHA VARCHAR(60), "
        "ID_REPORT_ORIENTACAO INTEGER, ID_FORMA_EMISSAO INTEGER, EMAIL_ENVIAR CHAR(1), "
        "EMAIL_SERVIDOR VARCHAR(200), EMAIL_PORTA INTEGER, EMAIL_USUARIO VARCHAR(60), "
        "EMAIL_SENHA VARCHAR(60), EMAIL_SENHA_SEGURA CHAR(1), EMAIL_SENHA_TLS CHAR(1), "
        "TIME_ZONE_MODO INTEGER, TIME_ZONE_MANUAL INTEGER, MANTER_ARQUIVOS_TEMPORARIOS CHAR(1), "
        "LOGOMARCA VARCHAR(300), CAMPOS_FAT_OBRIGATORIO CHAR(1), "
        "NFSE_SOAP_SALVAR_ENVELOPE CHAR(1), NFSE_PATH_SCHEMAS VARCHAR(300), "
        "NFSE_WEB_USER VARCHAR(250), NFSE_WEB_PWD VARCHAR(250), NFSE_LOGO_PRF VARCHAR(300)",
        "ID_EMPRESA, ID_MODELO, ID_CERTIFICADOCONFIG",
        ", CONSTRAINT FK_CERTIFICADO_CONFIG FOREIGN KEY (ID_EMPRESA) REFERENCES EMPRESA "
        "(ID_EMPRESA)" + kCascata));
    // CriarBanco inserts one row here, with ID_CONTROLE 1.
    s.push_back(tabela("CONTROLE", "ID_CONTROLE INTEGER NOT NULL, BACKUP_DATA TIMESTAMP",
                       "ID_CONTROLE"));

    // The manifest.
    s.push_back(tabela("MDFE", kChaves + ", "
        "DATAHORA_EMISSAO TIMESTAMP NOT NULL, DATAHORA_INICIO_VIAGEM TIMESTAMP, "
        "ID_UF_INICIAL CHAR(8), ID_UF_FINAL CHAR(8), ID_TIPO_EMITENTE INTEGER, "
        "ID_TIPO_TRANSPORTADOR INTEGER, ID_MODALIDADE INTEGER, ID_FORMA_EMISSAO INTEGER, "
        "VEICULO_RNTRC VARCHAR(10), VEICULO_COD_AGENDA_PORT VARCHAR(20), "
        "VEICULO_CODIGO_INTERNO VARCHAR(10), VEICULO_TIPO_CARROCERIA INTEGER, "
        "VEICULO_PLACA VARCHAR(10), VEICULO_TARA DECIMAL(18,2), VEICULO_UF CHAR(2), "
        "VEICULO_RENAVAN VARCHAR(15), VEICULO_TIPO_RODADO INTEGER, "
        "VEICULO_CAPACIDADE_KG DECIMAL(18,2), VEICULO_CAPACIDADE_M3 DECIMAL(18,2), "
        "EMI_N_PROP CHAR(1), EMI_N_PROP_TIPO INTEGER, EMI_N_PROP_UF CHAR(2), "
        "EMI_N_PROP_RNTRC VARCHAR(10), EMI_N_PROP_CPF_CNPJ VARCHAR(20), "
        "EMI_N_PROP_RZSOCIAL VARCHAR(100), EMI_N_PROP_IE VARCHAR(20), "
        "TOTF_VLR_TOT_MERCADORIA DECIMAL(18,2), TOTF_COD_UNIDADE INTEGER, "
        "TOTF_PES_BRUTO DECIMAL(18,2), INF_ADIC_FISCO BLOB SUB_TYPE TEXT, "
        "INF_ADIC_CONTRIBUINTE BLOB SUB_TYPE TEXT, ID_SITUACAO CHAR(1), XML_CHAVE CHAR(44), "
        "XML_PROTOCOLO VARCHAR(50), XML_PROCOCOLO_DATAHORA TIMESTAMP, "
        "XML_STATUS_CODIGO INTEGER, XML_XMOTIVO VARCHAR(255), XML_STRING BLOB SUB_TYPE TEXT, "
        "XML_STRING_PROTOCOLO BLOB SUB_TYPE TEXT, XML_CANC_DATAHORA TIMESTAMP, "
        "XML_CANC_PROTOCOLO VARCHAR(50), XML_CANC_STRING BLOB SUB_TYPE TEXT, "
        "AQUA_CNPJ VARCHAR(20), AQUA_EMBARCACAO_TIPO VARCHAR(2), "
        "AQUA_EMBARCACAO_CODIGO VARCHAR(10), AQUA_EMBARCACAO_VIAGEM_NUMERO VARCHAR(10), "
        "AQUA_EMBARCACAO_NOME VARCHAR(60), AQUA_EMBARCACAO_CODPORTO_EMB VARCHAR(5), "
        "AQUA_EMBARCACAO_CODPORTO_DEST VARCHAR(5), PRED_DESCRICAO VARCHAR(100), "
        "PRED_CEAN VARCHAR(20), PRED_NCM VARCHAR(8), PRED_TIPO_CARGA INTEGER, "
        "CEP_CARREGAMENTO VARCHAR(8), CEP_DESCARREGAMENTO VARCHAR(8)",
        kChavesLista));

    // Children of the manifest. Where no key is fixed, the row's natural identity is the key.
    s.push_back(filhaDoMdfe("MDFE_LOCAL_CARREGAMENTO",
        "ID_UF CHAR(2) NOT NULL, ID_MUNICIPIO INTEGER NOT NULL, DTHR TIMESTAMP NOT NULL",
        ", ID_MUNICIPIO"));
    // The pk argument adds ID_UF, so each state appears at most once in a manifest's route.
    s.push_back(filhaDoMdfe("MDFE_UF_PERCURSO", "ID_UF CHAR(2) NOT NULL, DTHR TIMESTAMP NOT NULL",
                            ", ID_UF"));
    // Keyed by state and municipality; MDFE_CTE and MDFE_NFE reference this key below.
    s.push_back(filhaDoMdfe("MDFE_LOCAL_DESCARREGAMENTO",
        "ID_CIDADES_UF CHAR(2) NOT NULL, ID_CIDADES_IBGE INTEGER NOT NULL",
        ", ID_CIDADES_UF, ID_CIDADES_IBGE"));
    s.push_back(filhaDoMdfe("MDFE_LACRE", "LACRE VARCHAR(50) NOT NULL", ", LACRE"));
    s.push_back(filhaDoMdfe("MDFE_CONDUTORES",
        "ID_CPF VARCHAR(14) NOT NULL, NOME VARCHAR(100) NOT NULL", ", ID_CPF"));
    // Within a manifest, a trailer is identified by its plate.
    s.push_back(filhaDoMdfe("MDFE_REBOQUE",
        "INTT VARCHAR(10), PLACA VARCHAR(10) NOT NULL, ID_TIPO_RODADO INTEGER NOT NULL, "
        "UF CHAR(2) NOT NULL, CAPKG DECIMAL(18,2), CAPM3 DECIMAL(18,2), TARA DECIMAL(18,2), "
        "RENAVAN VARCHAR(15)",
        ", PLACA"));
    s.push_back(filhaDoMdfe("MDFE_CIOT", "CIOT VARCHAR(12) NOT NULL, CNPJ VARCHAR(20) NOT NULL",
                            ", CIOT, CNPJ"));
    s.push_back(filhaDoMdfe("MDFE_CONTRATANTES", "CNPJ VARCHAR(20) NOT NULL", ", CNPJ"));
    s.push_back(filhaDoMdfe("MDFE_VALEPEDAGIO",
        "CNPJFORN VARCHAR(20) NOT NULL, CNPJPG VARCHAR(20), NCOMPRA VARCHAR(20) NOT NULL, "
        "VALOR DECIMAL(18,2)",
        ", CNPJFORN, NCOMPRA"));
    // The primary key includes the responsible party, so the same insurer and policy could repeat
    // under different responsible parties; the unique constraint below rules that out.
    s.push_back(filhaDoMdfe("MDFE_SEGUROS",
        "ID_RESPONSAVEL INTEGER NOT NULL, ID_CNPJCPF VARCHAR(20), NOME VARCHAR(100) NOT NULL, "
        "CNPJ VARCHAR(20) NOT NULL, APOLICE VARCHAR(20) NOT NULL",
        ", ID_RESPONSAVEL, CNPJ, APOLICE"));
    // Endorsements link to their policy by insurer and policy number, which must therefore be
    // unique within the manifest.
    s.push_back("ALTER TABLE MDFE_SEGUROS ADD CONSTRAINT UQ_MDFE_SEGUROS UNIQUE (" + kChavesLista +
                ", CNPJ, APOLICE)");
    // Endorsements reference MDFE_SEGUROS by manifest key, CNPJ and APOLICE, the columns made
    // unique just above, which a foreign key requires.
    s.push_back(filha("MDFE_SEGUROS_AVERBACAO",
        "CNPJ VARCHAR(20) NOT NULL, APOLICE VARCHAR(20) NOT NULL, NAVER VARCHAR(50) NOT NULL",
        ", CNPJ, APOLICE, NAVER", "MDFE_SEGUROS", kChavesLista + ", CNPJ, APOLICE"));
    s.push_back(filhaDoMdfe("MDFE_AUT_DOWNLOAD", "N_DOC VARCHAR(20) NOT NULL", ", N_DOC"));
    // Loading and unloading terminals share one column layout and differ only by table name.
    for (const char* t : {"MDFE_AQUA_TERMINAL_CARREG", "MDFE_AQUA_TERMINAL_DESCARREG"}) {
        s.push_back(filhaDoMdfe(t, "ID_TERMINAL VARCHAR(8) NOT NULL, ID_NOME VARCHAR(60) NOT NULL",
                                ", ID_TERMINAL"));
    }
    s.push_back(filhaDoMdfe("MDFE_AQUA_COMBOIO",
        "ID_COMBOIO VARCHAR(10) NOT NULL, BALSA VARCHAR(30)", ", ID_COMBOIO"));
    for (const char* t : {"MDFE_AQUA_UNID_CARGA", "MDFE_AQUA_UNID_TRANS"}) {
        s.push_back(filhaDoMdfe(t, "ID_IDENTIFICACAO VARCHAR(20) NOT NULL, ID_UNIDADE INTEGER NOT NULL",
                                ", ID_IDENTIFICACAO"));
    }

    // Documents per unloading municipality, with their transport and cargo units and seals.
    // ID_CHAVE is as wide as the document's key column in every table of the family.
    for (const std::string f : {"CTE", "NFE"}) {
        // Each family is a chain under an unloading municipality: document, transport unit, seal
        // of that unit, cargo unit inside a transport unit, and seal of that cargo unit. Each
        // table links to its parent by the parent's whole primary key.
        const std::string doc = "MDFE_" + f;
        // Here CT-e cargo-unit identifiers are text and NF-e ones integers; versao4 turns the NF-e
        // ones into VARCHAR(20).
        const std::string identificador = f == "CTE" ? "VARCHAR(20)" : "INTEGER";
        s.push_back(filha(doc,
            "ID_CHAVE VARCHAR(50) NOT NULL, ID_IND_REENTREGA CHAR(1) NOT NULL, "
            "ID_CIDADES_UF CHAR(2) NOT NULL, ID_CIDADES_IBGE INTEGER NOT NULL",
            ", ID_CHAVE", "MDFE_LOCAL_DESCARREGAMENTO",
            kChavesLista + ", ID_CIDADES_UF, ID_CIDADES_IBGE"));
        s.push_back(filha(doc + "_UNIDTRANS",
            "ID_CHAVE VARCHAR(50) NOT NULL, ID_TIPO INTEGER NOT NULL, "
            "ID_IDENTIFICACAO VARCHAR(20) NOT NULL, QUANTIDADE DECIMAL(18,2)",
            ", ID_CHAVE, ID_IDENTIFICACAO", doc, kChavesLista + ", ID_CHAVE"));
        // Only the CT-e seal table has ID_LACRE in its key, so an NF-e transport unit holds one
        // seal until versao4 extends that key.
        s.push_back(filha(doc + "_UNIDTRANS_LACRE",
            "ID_CHAVE VARCHAR(50) NOT NULL, ID_IDENTIFICACAO VARCHAR(20) NOT NULL, "
            "ID_LACRE VARCHAR(20) NOT NULL",
            f == "CTE" ? ", ID_CHAVE, ID_IDENTIFICACAO, ID_LACRE" : ", ID_CHAVE, ID_IDENTIFICACAO",
            doc + "_UNIDTRANS", kChavesLista + ", ID_CHAVE, ID_IDENTIFICACAO"));
        s.push_back(filha(doc + "_CARGTRANS",
            "ID_CHAVE VARCHAR(50) NOT NULL, ID_IDENTIFICACAO VARCHAR(20) NOT NULL, "
            "ID_TIPO INTEGER NOT NULL, ID_IDENTIFICADOR " + identificador + " NOT NULL, "
            "QUANTIDADE DECIMAL(18,2)",
            ", ID_CHAVE, ID_IDENTIFICACAO, ID_IDENTIFICADOR", doc + "_UNIDTRANS",
            kChavesLista + ", ID_CHAVE, ID_IDENTIFICACAO"));
        s.push_back(filha(doc + "_CARGTRANS_LACRE",
            "ID_CHAVE VARCHAR(50) NOT NULL, ID_IDENTIFICACAO VARCHAR(20) NOT NULL, "
            "ID_IDENTIFICADOR " + identificador + " NOT NULL, ID_LACRE VARCHAR(20) NOT NULL",
            ", ID_CHAVE, ID_IDENTIFICACAO, ID_IDENTIFICADOR, ID_LACRE", doc + "_CARGTRANS",
            kChavesLista + ", ID_CHAVE, ID_IDENTIFICACAO, ID_IDENTIFICADOR"));
    }

    // Events of the manifest. LOTE holds the ten-digit "yymmddhhmm" lot number.
    s.push_back(filhaDoMdfe("MDFE_EVENTO",
        "ID_MDFE_EVENTO INTEGER NOT NULL, TIPO VARCHAR(10), DTHR_EVENTO TIMESTAMP, LOTE BIGINT, "
        "DTHR_PROTOCOLO TIMESTAMP, NUMERO_PROTOCOLO VARCHAR(15), STATUS INTEGER, "
        "MOTIVO VARCHAR(300), OBSERVACAO BLOB SUB_TYPE TEXT, XML BLOB SUB_TYPE TEXT, "
        "SEQUENCIA INTEGER",
        ", ID_MDFE_EVENTO"));
    return s;
}

// The secret columns hold their protected form (ProtecaoSegredos.h), longer than the clear
// value: room for the widest clear value in UTF-8 plus nonce, tag, Base64 and prefix.
std::vector<std::string> versao2() {
    // Worked widths: 40 characters of up to 4 UTF-8 bytes are 160 bytes, plus 28 of nonce and tag
    // gives 188. That is 252 in Base64 and 258 with the prefix, under 400. 60 characters give 366,
    // and 250 give 1378, under 1400.
    return {
        "ALTER TABLE CERTIFICADO_CONFIG ALTER COLUMN CERTIFICADO_SENHA TYPE VARCHAR(400)",
        "ALTER TABLE CERTIFICADO_CONFIG ALTER COLUMN WS_PROXY_SENHA TYPE VARCHAR(400)",
        "ALTER TABLE CERTIFICADO_CONFIG ALTER COLUMN EMAIL_SENHA TYPE VARCHAR(400)",
        "ALTER TABLE CERTIFICADO_CONFIG ALTER COLUMN NFSE_WEB_PWD TYPE VARCHAR(1400)",
    };
}

// A company with manifests is kept: deleting it would leave its fiscal records without owner,
// and the next company (numbered maximum + 1) could take its number and with it those manifests.
// Its default manifest (series 10000) is only a template and goes with it.
std::vector<std::string> versao3() {
    // The trigger runs before the company row goes. With any manifest outside series 10000 it
    // raises the exception and the delete fails; otherwise it deletes the series-10000 manifest,
    // whose children follow by cascade.
    return {
        "CREATE EXCEPTION E_EMPRESA_COM_MANIFESTOS "
        "'A empresa tem manifestos registrados e não pode ser excluída.'",
        "CREATE TRIGGER EMPRESA_EXCLUSAO FOR EMPRESA BEFORE DELETE AS "
        "BEGIN "
        "  IF (EXISTS (SELECT 1 FROM MDFE WHERE ID_EMPRESA = OLD.ID_EMPRESA "
        "              AND ID_SERIE <> 10000)) THEN "
        "    EXCEPTION E_EMPRESA_COM_MANIFESTOS; "
        "  DELETE FROM MDFE WHERE ID_EMPRESA = OLD.ID_EMPRESA AND ID_SERIE = 10000; "
        "END",
    };
}

// NF-e transport units take several seals (the seal joins their key, as for the CT-e); the
// NF-e cargo-unit identifiers are text like the CT-e ones (a container code has letters), the
// stored numbers becoming their digits; a convoy's barge name takes the layout's 60
// characters. Key columns cannot change type under their constraints: these are dropped and
// made again around the change.
std::vector<std::string> versao4() {
    // Column list of the NF-e transport unit's key; carga adds the cargo-unit identifier.
    const std::string unid = kChavesLista + ", ID_CHAVE, ID_IDENTIFICACAO";
    const std::string carga = unid + ", ID_IDENTIFICADOR";
    // Order matters. The seal table's foreign key is dropped before the cargo table's primary key
    // that it references, and both keys are dropped before ID_IDENTIFICADOR changes type. The
    // foreign key is made again only after both primary keys exist.
    return {
        "ALTER TABLE MDFE_NFE_UNIDTRANS_LACRE DROP CONSTRAINT PK_MDFE_NFE_UNIDTRANS_LACRE",
        "ALTER TABLE MDFE_NFE_UNIDTRANS_LACRE ADD CONSTRAINT PK_MDFE_NFE_UNIDTRANS_LACRE "
        "PRIMARY KEY (" + unid + ", ID_LACRE)",
        "ALTER TABLE MDFE_NFE_CARGTRANS_LACRE DROP CONSTRAINT FK_MDFE_NFE_CARGTRANS_LACRE",
        "ALTER TABLE MDFE_NFE_CARGTRANS_LACRE DROP CONSTRAINT PK_MDFE_NFE_CARGTRANS_LACRE",
        "ALTER TABLE MDFE_NFE_CARGTRANS DROP CONSTRAINT PK_MDFE_NFE_CARGTRANS",
        "ALTER TABLE MDFE_NFE_CARGTRANS ALTER COLUMN ID_IDENTIFICADOR TYPE VARCHAR(20)",
        "ALTER TABLE MDFE_NFE_CARGTRANS_LACRE ALTER COLUMN ID_IDENTIFICADOR TYPE VARCHAR(20)",
        "ALTER TABLE MDFE_NFE_CARGTRANS ADD CONSTRAINT PK_MDFE_NFE_CARGTRANS PRIMARY KEY (" +
            carga + ")",
        "ALTER TABLE MDFE_NFE_CARGTRANS_LACRE ADD CONSTRAINT PK_MDFE_NFE_CARGTRANS_LACRE "
        "PRIMARY KEY (" + carga + ", ID_LACRE)",
        "ALTER TABLE MDFE_NFE_CARGTRANS_LACRE ADD CONSTRAINT FK_MDFE_NFE_CARGTRANS_LACRE "
        "FOREIGN KEY (" + carga + ") REFERENCES MDFE_NFE_CARGTRANS (" + carga + ")" + kCascata,
        "ALTER TABLE MDFE_AQUA_COMBOIO ALTER COLUMN BALSA TYPE VARCHAR(60)",
    };
}

// The freight contract: each contracting party's name and contract (number and global value),
// and the payments of the freight (payer, components, contract value, form of payment, advance,
// instalments and where it is paid), each payment with its lists under it. Coded columns hold the
// layout's codes as 0-based ordinals (component 4 is "Outros"); flags hold "S"/"N".
std::vector<std::string> versao5() {
    // Primary key of a payment, which its components and instalments reference.
    const std::string pagamento = kChavesLista + ", ID_PAGAMENTO";
    // MDFE_PAGAMENTO is created before its two child tables, which reference it, within the same
    // step.
    return {
        "ALTER TABLE MDFE_CONTRATANTES ADD NOME VARCHAR(60), ADD CONTRATO_NUMERO VARCHAR(20), "
        "ADD CONTRATO_VALOR DECIMAL(18,2)",
        filhaDoMdfe("MDFE_PAGAMENTO",
            "ID_PAGAMENTO INTEGER NOT NULL, NOME VARCHAR(60), CNPJCPF VARCHAR(20), "
            "ID_ESTRANGEIRO VARCHAR(20), VALOR_CONTRATO DECIMAL(18,2) NOT NULL, "
            "ALTO_DESEMPENHO CHAR(1), ID_FORMA_PAGAMENTO INTEGER NOT NULL, "
            "VALOR_ADIANTAMENTO DECIMAL(18,2), ANTECIPA_ADIANTAMENTO CHAR(1), "
            "ID_TIPO_ANTECIPACAO INTEGER, BANCO VARCHAR(5), AGENCIA VARCHAR(10), "
            "CNPJ_IPEF VARCHAR(20), PIX VARCHAR(60)",
            ", ID_PAGAMENTO"),
        filha("MDFE_PAGAMENTO_COMP",
              "ID_PAGAMENTO INTEGER NOT NULL, ID_COMP INTEGER NOT NULL, "
              "ID_TIPO INTEGER NOT NULL, VALOR DECIMAL(18,2) NOT NULL, DESCRICAO VARCHAR(60)",
              ", ID_PAGAMENTO, ID_COMP", "MDFE_PAGAMENTO", pagamento),
        filha("MDFE_PAGAMENTO_PRAZO",
              "ID_PAGAMENTO INTEGER NOT NULL, PARCELA INTEGER NOT NULL, VENCIMENTO DATE NOT NULL, "
              "VALOR DECIMAL(18,2) NOT NULL",
              ", ID_PAGAMENTO, PARCELA", "MDFE_PAGAMENTO", pagamento),
    };
}

// A3 certificates: the setting names a certificate on a token by its PKCS#11 URI (longer than
// a serial number), and the PKCS#11 module that reaches the tokens is kept beside it.
std::vector<std::string> versao6() {
    return {
        "ALTER TABLE CERTIFICADO_CONFIG ALTER COLUMN CERTIFICADO_NUMERO TYPE VARCHAR(1000)",
        "ALTER TABLE CERTIFICADO_CONFIG ADD PKCS11_MODULO VARCHAR(500)",
    };
}

// The maintenance list shows a company's manifests newest number first: walked down this index
// its first rows come at once, with no sort of every manifest of the company.
std::vector<std::string> versao7() {
    return {"CREATE DESCENDING INDEX IX_MDFE_LISTA ON MDFE (ID_EMPRESA, ID_MDFE, ID_SERIE)"};
}

// ---- IBGE seed files ----

std::vector<std::string> splitCsv(const std::string& line) {
    // Splits one CSV line. Commas outside quotes separate fields, quotes around a field are
    // dropped, a doubled quote inside quotes yields one quote, and CR outside quotes is dropped.
    // a,"b,""c""",d gives a, b,"c" and d.
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cur.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cur.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(std::move(cur));
            cur.clear();
        } else if (c != '\r') {
            cur.push_back(c);
        }
    }
    // The last field is pushed even when empty, so an empty line yields one empty field and "a,"
    // yields two.
    out.push_back(std::move(cur));
    return out;
}

// Header names mapped to their column indexes, plus the data rows as split.
struct Csv {
    std::map<std::string, std::size_t> columns;
    std::vector<std::vector<std::string>> rows;
};

// Reads a seed CSV and checks that every needed column is in the header and that no data row has
// fewer fields than the header; rows with more fields are kept.
Csv readCsv(const std::filesystem::path& file, const std::vector<std::string>& needed) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Arquivo de dados do IBGE não encontrado: \"" + file.string() + "\".");
    }
    Csv csv;
    std::string line;
    if (!std::getline(in, line)) {
        throw std::runtime_error("Arquivo de dados do IBGE vazio: \"" + file.string() + "\".");
    }
    // A UTF-8 byte-order mark before the first header name would otherwise become part of that
    // name and fail the column check.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    const auto header = splitCsv(line);
    // A header name given twice maps to its last position.
    for (std::size_t i = 0; i < header.size(); ++i) csv.columns[header[i]] = i;
    for (const auto& n : needed) {
        if (!csv.columns.count(n)) {
            throw std::runtime_error("Coluna \"" + n + "\" ausente em \"" + file.string() + "\".");
        }
    }
    // Counts every line read, blank ones included, so the number in an error is the file's own
    // line number.
    std::size_t lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        // "\r" alone is a blank line in a file with CRLF endings.
        if (line.empty() || line == "\r") continue;
        auto row = splitCsv(line);
        if (row.size() < header.size()) {
            throw std::runtime_error("Linha " + std::to_string(lineNo) + " incompleta em \"" +
                                     file.string() + "\".");
        }
        csv.rows.push_back(std::move(row));
    }
    return csv;
}

// The whole text must be a number: "12a" stops after 2 of its 3 characters and is refused. Text
// that stoll rejects or that is out of range reaches the same error.
std::int64_t number(const std::string& text, const std::filesystem::path& file) {
    try {
        std::size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw std::runtime_error("Código inválido \"" + text + "\" em \"" + file.string() + "\".");
}

struct Sementes {
    std::vector<std::tuple<std::string, std::int64_t, std::string>> estados;  // UF, código, nome
    std::vector<std::tuple<std::int64_t, std::string, std::string>> municipios;  // código, UF, nome
};

// States are read first so that each municipality's codigo_uf can be resolved to its UF letters;
// an unknown code fails the whole read.
Sementes lerSementes(const std::filesystem::path& dir) {
    Sementes s;
    const auto estadosFile = dir / "estados.csv";
    const auto estados = readCsv(estadosFile, {"codigo_uf", "uf", "nome"});
    std::map<std::int64_t, std::string> ufPorCodigo;
    for (const auto& r : estados.rows) {
        const auto codigo = number(r[estados.columns.at("codigo_uf")], estadosFile);
        const auto& uf = r[estados.columns.at("uf")];
        ufPorCodigo[codigo] = uf;
        s.estados.emplace_back(uf, codigo, r[estados.columns.at("nome")]);
    }
    const auto municipiosFile = dir / "municipios.csv";
    const auto municipios = readCsv(municipiosFile, {"codigo_ibge", "nome", "codigo_uf"});
    for (const auto& r : municipios.rows) {
        const auto codigoUf = number(r[municipios.columns.at("codigo_uf")], municipiosFile);
        const auto uf = ufPorCodigo.find(codigoUf);
        if (uf == ufPorCodigo.end()) {
            throw std::runtime_error("Estado " + std::to_string(codigoUf) + " desconhecido em \"" +
                                     municipiosFile.string() + "\".");
        }
        s.municipios.emplace_back(number(r[municipios.columns.at("codigo_ibge")], municipiosFile),
                                  uf->second, r[municipios.columns.at("nome")]);
    }
    return s;
}

void aplicar(Connection& cnx, const Migracao& m) {
    try {
        // The step that creates the version table commits it before recording itself in it;
        // every other step records itself in the same transaction as its changes, so that a
        // failure leaves neither (and the step can be run again).
        const bool tabelaDeVersao = cnx.tableExists("VARMET_VERSAO");
        for (const auto& sql : m.comandos) cnx.execute(sql);
        if (!tabelaDeVersao) cnx.Commit();
        cnx.execute("INSERT INTO VARMET_VERSAO (VERSAO, DESCRICAO, APLICADA_EM) "
                    "VALUES (:VERSAO, :DESCRICAO, CURRENT_TIMESTAMP)",
                    {{"VERSAO", std::int64_t{m.versao}}, {"DESCRICAO", m.descricao}});
        cnx.Commit();
    } catch (const DatabaseError& e) {
        // Any database error rolls back the open transaction, ignoring a failing rollback, and is
        // raised again with the same kind, code and server message but a text naming the step.
        try {
            cnx.Rollback();
        } catch (const DatabaseError&) {
        }
        throw DatabaseError(e.kind(), e.code(),
                            "Erro ao aplicar a versão " + std::to_string(m.versao) +
                                " do esquema (" + m.descricao + ").",
                            e.serverMessage());
    }
}

bool arquivoNaoExiste(const DatabaseError& e) {
    // Attaching to a file that is not there fails with an I/O error on open.
    return e.code() == isc_io_error;
}

} // namespace

// Steps in ascending version order. VersaoEsquemaAtual takes the last one, and CriarBanco and
// AtualizarBanco both apply the steps in this order, so a new step goes at the end with the next
// number.
const std::vector<Migracao>& MigracoesEsquema() {
    static const std::vector<Migracao> migracoes = {
        {1, "Esquema inicial: cadastros, manifestos e eventos", versao1()},
        {2, "Senhas guardadas na forma protegida: colunas mais largas", versao2()},
        {3, "Empresa com manifestos não pode ser excluída", versao3()},
        {4, "NF-e: vários lacres por unidade de transporte e unidades de carga identificadas "
            "por texto; nome da balsa com 60 caracteres",
         versao4()},
        {5, "Contrato dos contratantes e pagamento do frete", versao5()},
        {6, "Certificados A3: endereço PKCS#11 do certificado e módulo do token", versao6()},
        {7, "Índice da lista de manifestos (número decrescente)", versao7()},
    };
    return migracoes;
}

int VersaoEsquemaAtual() { return MigracoesEsquema().back().versao; }

// 0 means the version table is absent; otherwise the result is the highest recorded step.
int VersaoDoBanco(Connection& cnx) {
    if (!cnx.tableExists("VARMET_VERSAO")) return 0;
    DataSet q(cnx, "versao");
    // Each applied step inserts one row, so the maximum is the last step applied.
    q.setSql("SELECT MAX(VERSAO) AS VERSAO FROM VARMET_VERSAO");
    q.open();
    return q.field("VERSAO").asInteger();
}

ResultadoCriacao CriarBanco(const ConnectionParams& params, const std::filesystem::path& ibgeDir,
                            int ateVersao) {
    // Seed files are read before anything is checked or created, so a bad seed directory changes
    // nothing.
    const Sementes sementes = lerSementes(ibgeDir);
    const std::string jaExiste =
        "O banco de dados \"" + params.describe() + "\" já existe; nada foi alterado.";
    // A local database is a file: an existing one is refused, and its folder is created when
    // needed.
    if (params.protocol == Protocol::Local) {
        std::error_code ec;
        if (std::filesystem::exists(params.database, ec)) {
            throw DatabaseError(ErrorKind::Other, 0, jaExiste, "");
        }
        const auto pasta = std::filesystem::path(params.database).parent_path();
        // An empty parent path means the current folder, which needs no creation.
        if (!pasta.empty()) std::filesystem::create_directories(pasta, ec);
    } else {
        // A remote database is probed by attaching. The I/O error of a missing file means it can
        // be created, any other error is raised, and a successful attach means it already exists.
        Connection probe;
        try {
            probe.open(params);
        } catch (const DatabaseError& e) {
            if (!arquivoNaoExiste(e)) throw;
        }
        if (probe.connected()) {
            probe.close();
            throw DatabaseError(ErrorKind::Other, 0, jaExiste, "");
        }
    }

    Connection cnx;
    cnx.create(params);
    ResultadoCriacao r;
    try {
        for (const auto& m : MigracoesEsquema()) {
            // ateVersao 0 or less applies every step; 3 applies steps 1 to 3 only.
            if (ateVersao <= 0 || m.versao <= ateVersao) aplicar(cnx, m);
        }
        // One prepared command is reused for all rows, with only its parameters changed.
        Command uf(cnx, "INSERT INTO CIDADES_UF (ID_CIDADES_UF, CODIBGE, DESCRICAO) "
                        "VALUES (:UF, :CODIGO, :NOME)");
        for (const auto& [sigla, codigo, nome] : sementes.estados) {
            uf.setParam("UF", sigla);
            uf.setParam("CODIGO", codigo);
            uf.setParam("NOME", nome);
            uf.execute();
            ++r.estados;
        }
        Command cidade(cnx, "INSERT INTO CIDADES (ID_CIDADES_IBGE, ID_CIDADES_UF, ID_PAIS, DESCRICAO) "
                            "VALUES (:CODIGO, :UF, 1058, :NOME)");
        for (const auto& [codigo, sigla, nome] : sementes.municipios) {
            cidade.setParam("CODIGO", codigo);
            cidade.setParam("UF", sigla);
            cidade.setParam("NOME", nome);
            cidade.execute();
            ++r.municipios;
        }
        // The seeds and the control row are committed together in one transaction.
        cnx.execute("INSERT INTO CONTROLE (ID_CONTROLE) VALUES (1)");
        cnx.Commit();
        // Read back from the database, so it is the highest step actually recorded.
        r.versao = VersaoDoBanco(cnx);
        cnx.Commit();
        cnx.close();
        cnx.open(params, true);  // from now on every page is written synchronously
        cnx.close();
    } catch (...) {
        // Leave nothing half-made behind.
        try {
            // Reached on a failure of any kind, including from aplicar, the seed inserts or the
            // reopen. The local file is also removed, since a failing dropDatabase is ignored.
            cnx.dropDatabase();
        } catch (...) {
        }
        if (params.protocol == Protocol::Local) {
            std::error_code ec;
            std::filesystem::remove(params.database, ec);
        }
        throw;
    }
    return r;
}

// Returns the versions applied, in order, or an empty list when the database is already current.
std::vector<int> AtualizarBanco(const ConnectionParams& params) {
    Connection cnx;
    cnx.open(params);
    const int atual = VersaoDoBanco(cnx);
    // Ends the transaction of the version read before the steps start their own.
    cnx.Commit();
    // Without a version table the database did not come from these steps and is left untouched.
    if (atual == 0) {
        throw DatabaseError(ErrorKind::Other, 0,
                            "O banco de dados \"" + params.describe() +
                                "\" não tem a tabela de versão do esquema (VARMET_VERSAO); "
                                "ele não foi criado pelo varmet-db e não pode ser atualizado.",
                            "");
    }
    // A database newer than this program is refused before anything runs, since its later steps
    // are unknown here.
    if (atual > VersaoEsquemaAtual()) {
        throw DatabaseError(ErrorKind::Other, 0,
                            "O banco de dados está na versão " + std::to_string(atual) +
                                " do esquema, mais nova que a deste programa (" +
                                std::to_string(VersaoEsquemaAtual()) + ").",
                            "");
    }
    std::vector<int> aplicadas;
    // Each step commits on its own, so a failure keeps the earlier steps applied and the database
    // at the last of them; running again resumes at the failed step.
    for (const auto& m : MigracoesEsquema()) {
        if (m.versao <= atual) continue;
        aplicar(cnx, m);
        aplicadas.push_back(m.versao);
    }
    cnx.close();
    return aplicadas;
}

} // namespace varmet::data
