// Statements, links, lookup fields and the opening of the manifest data module's sets.

#include "data/DtmMDFE.h"

#include <string>

namespace varmet::data {

namespace {

// The manifest's key, parameters of every child set: the child reads the whole manifest at once.
const std::string kPorManifesto =
    " WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE";

// The link list of a child set: the manifest's three keys first, then the extra columns in the
// order given, each with an empty second member. For example, ligacao({"ID_CHAVE"}) gives four
// links: ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CHAVE.
std::vector<MasterLink> ligacao(std::initializer_list<const char*> extras) {
    std::vector<MasterLink> links = {{"ID_EMPRESA", ""}, {"ID_MDFE", ""}, {"ID_SERIE", ""}};
    for (const char* c : extras) links.push_back({c, ""});
    return links;
}

// A child table read whole for the manifest, optionally ordered.
std::string todasAsColunas(const std::string& tabela, const std::string& ordem = {}) {
    // kPorManifesto starts with a space, so plain concatenation works. For example,
    // todasAsColunas("MDFE_LACRE", "LACRE") gives "SELECT * FROM MDFE_LACRE WHERE ID_EMPRESA =
    // :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE ORDER BY LACRE"; an empty order
    // adds no ORDER BY.
    return "SELECT * FROM " + tabela + kPorManifesto + (ordem.empty() ? "" : " ORDER BY " + ordem);
}

// Some columns of a child table; the manifest's keys always come along (the links need them).
std::string colunas(const std::string& tabela, const std::string& lista,
                    const std::string& ordem = {}) {
    // The lista is placed after the three keys as written. For example, colunas("MDFE_CONDUTORES",
    // "NOME, ID_CPF") selects ID_EMPRESA, ID_MDFE, ID_SERIE, NOME, ID_CPF, filtered by the
    // manifest.
    return "SELECT ID_EMPRESA, ID_MDFE, ID_SERIE, " + lista + " FROM " + tabela + kPorManifesto +
           (ordem.empty() ? "" : " ORDER BY " + ordem);
}

// Adds the lookup field lookCIDADE to ds. It matches ds's campo column against qryCIDADES's
// ID_CIDADES_IBGE and shows that city's DESCRICAO, so the list must be open for the text to
// appear.
void cidade(DataSet& ds, const char* campo, DataSet& qryCIDADES) {
    ds.addLookupField({"lookCIDADE", {campo}, &qryCIDADES, {"ID_CIDADES_IBGE"}, "DESCRICAO", 100, {}});
}

} // namespace

// Called first in the constructor: definirRegras later walks edicao_ to attach the checks before
// posting, so that list must already be filled here.
void TdtmMDFE::definirConjuntos() {
    // Reference lists.
    qryCIDADES.setSql("SELECT * FROM CIDADES ORDER BY DESCRICAO");
    qryCIDADES_UF.setSql("SELECT * FROM CIDADES_UF ORDER BY ID_CIDADES_UF");
    // These two pickers filter by state, and their ID_CIDADES_UF parameter is not filled here, so
    // whoever opens them sets it first.
    for (DataSet* ds : {&qryCIDADES_LOCAL_CARREGAMENTO, &qryCIDADES_MUNICIPIO_DESCARREGAMENTO}) {
        ds->setSql("SELECT * FROM CIDADES WHERE ID_CIDADES_UF = :ID_CIDADES_UF ORDER BY DESCRICAO");
    }
    // LEFT JOINs keep the company row even when its state or city is missing; UF_IBGE or CIDADE
    // then come back null. ID_EMPRESA is filled by the beforeOpen that definirRegras attaches.
    qryEMPRESA.setSql(
        "SELECT E.*, U.CODIBGE AS UF_IBGE, C.DESCRICAO AS CIDADE FROM EMPRESA E "
        "LEFT JOIN CIDADES_UF U ON U.ID_CIDADES_UF = E.ID_CIDADES_UF "
        "LEFT JOIN CIDADES C ON C.ID_CIDADES_IBGE = E.ID_CIDADES_IBGE "
        "WHERE E.ID_EMPRESA = :ID_EMPRESA");
    // The model is fixed at 58 in the text; only ID_EMPRESA is a parameter. The ordering makes the
    // first row the lowest ID_CERTIFICADOCONFIG.
    qryCERTIFICADO_CONFIG.setSql(
        "SELECT * FROM CERTIFICADO_CONFIG WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MODELO = 58 "
        "ORDER BY ID_CERTIFICADOCONFIG");

    // ---- editing sets ----
    tabMDFE.setSql("SELECT * FROM MDFE" + kPorManifesto);

    // One child set's wiring: an empty tabela means its SQL is set separately, and an empty ordem
    // means no ORDER BY. The references tie each entry to members of this module.
    struct Filho {
        DataSet& ds;
        const char* tabela;
        DataSet& mestre;
        std::vector<MasterLink> links;
        const char* ordem;
    };
    // The link list of children of the manifest itself: its three keys only.
    const std::vector<MasterLink> doMdfe = ligacao({});
    // This order becomes edicao_, the order children are opened in (each master before its
    // children) and, reversed, closed in. CT-e and NF-e hang on the unloading place and also link
    // on its state and municipality.
    const std::vector<Filho> tabs = {
        {tabMDFE_LOCAL_CARREGAMENTO, "MDFE_LOCAL_CARREGAMENTO", tabMDFE, doMdfe, "DTHR"},
        {tabMDFE_UF_PERCURSO, "MDFE_UF_PERCURSO", tabMDFE, doMdfe, "DTHR"},
        {tabMDFE_LOCAL_DESCARREGAMENTO, "MDFE_LOCAL_DESCARREGAMENTO", tabMDFE, doMdfe, ""},
        {tabMDFE_CIOT, "MDFE_CIOT", tabMDFE, doMdfe, ""},
        {tabMDFE_CONTRATANTES, "MDFE_CONTRATANTES", tabMDFE, doMdfe, ""},
        {tabMDFE_VALEPEDAGIO, "MDFE_VALEPEDAGIO", tabMDFE, doMdfe, ""},
        {tabMDFE_REBOQUE, "MDFE_REBOQUE", tabMDFE, doMdfe, ""},
        {tabMDFE_CONDUTORES, "MDFE_CONDUTORES", tabMDFE, doMdfe, ""},
        {tabMDFE_CTE, "MDFE_CTE", tabMDFE_LOCAL_DESCARREGAMENTO,
         ligacao({"ID_CIDADES_UF", "ID_CIDADES_IBGE"}), ""},
        {tabMDFE_CTE_UNIDTRANS, "MDFE_CTE_UNIDTRANS", tabMDFE_CTE, ligacao({"ID_CHAVE"}), ""},
        {tabMDFE_CTE_UNIDTRANS_LACRE, "MDFE_CTE_UNIDTRANS_LACRE", tabMDFE_CTE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {tabMDFE_CTE_CARGTRANS, "MDFE_CTE_CARGTRANS", tabMDFE_CTE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {tabMDFE_CTE_CARGTRANS_LACRE, "MDFE_CTE_CARGTRANS_LACRE", tabMDFE_CTE_CARGTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO", "ID_IDENTIFICADOR"}), ""},
        {tabMDFE_NFE, "MDFE_NFE", tabMDFE_LOCAL_DESCARREGAMENTO,
         ligacao({"ID_CIDADES_UF", "ID_CIDADES_IBGE"}), ""},
        {tabMDFE_NFE_UNIDTRANS, "MDFE_NFE_UNIDTRANS", tabMDFE_NFE, ligacao({"ID_CHAVE"}), ""},
        {tabMDFE_NFE_UNIDTRANS_LACRE, "MDFE_NFE_UNIDTRANS_LACRE", tabMDFE_NFE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {tabMDFE_NFE_CARGTRANS, "MDFE_NFE_CARGTRANS", tabMDFE_NFE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {tabMDFE_NFE_CARGTRANS_LACRE, "MDFE_NFE_CARGTRANS_LACRE", tabMDFE_NFE_CARGTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO", "ID_IDENTIFICADOR"}), ""},
        {tabMDFE_LACRE, "MDFE_LACRE", tabMDFE, doMdfe, "LACRE"},
        {tabMDFE_SEGUROS, "MDFE_SEGUROS", tabMDFE, doMdfe, ""},
        {tabMDFE_SEGUROS_AVERBACAO, "MDFE_SEGUROS_AVERBACAO", tabMDFE_SEGUROS,
         ligacao({"CNPJ", "APOLICE"}), ""},
        {tabMDFE_AUT_DOWNLOAD, "MDFE_AUT_DOWNLOAD", tabMDFE, doMdfe, ""},
        {tabMDFE_AQUA_TERMINAL_CARREG, "MDFE_AQUA_TERMINAL_CARREG", tabMDFE, doMdfe, ""},
        {tabMDFE_AQUA_TERMINAL_DESCARREG, "MDFE_AQUA_TERMINAL_DESCARREG", tabMDFE, doMdfe, ""},
        {tabMDFE_AQUA_COMBOIO, "MDFE_AQUA_COMBOIO", tabMDFE, doMdfe, ""},
        {tabMDFE_AQUA_UNID_CARGA, "MDFE_AQUA_UNID_CARGA", tabMDFE, doMdfe, ""},
        {tabMDFE_AQUA_UNID_TRANS, "MDFE_AQUA_UNID_TRANS", tabMDFE, doMdfe, ""},
        {tabMDFE_PAGAMENTO, "MDFE_PAGAMENTO", tabMDFE, doMdfe, "ID_PAGAMENTO"},
        {tabMDFE_PAGAMENTO_COMP, "MDFE_PAGAMENTO_COMP", tabMDFE_PAGAMENTO,
         ligacao({"ID_PAGAMENTO"}), "ID_PAGAMENTO, ID_COMP"},
        {tabMDFE_PAGAMENTO_PRAZO, "MDFE_PAGAMENTO_PRAZO", tabMDFE_PAGAMENTO,
         ligacao({"ID_PAGAMENTO"}), "ID_PAGAMENTO, PARCELA"},
    };
    // Every tab child reads its whole table for the manifest and is appended to edicao_ in the
    // list's order.
    for (const auto& f : tabs) {
        f.ds.setSql(todasAsColunas(f.tabela, f.ordem));
        f.ds.setMaster(&f.mestre, f.links);
        edicao_.push_back(&f.ds);
    }
    // The loading place keeps its city in ID_MUNICIPIO; the other three sets use ID_CIDADES_IBGE.
    cidade(tabMDFE_LOCAL_CARREGAMENTO, "ID_MUNICIPIO", qryCIDADES);
    cidade(tabMDFE_LOCAL_DESCARREGAMENTO, "ID_CIDADES_IBGE", qryCIDADES);
    cidade(tabMDFE_CTE, "ID_CIDADES_IBGE", qryCIDADES);
    cidade(tabMDFE_NFE, "ID_CIDADES_IBGE", qryCIDADES);

    // ---- reading sets ----
    qryMDFE.setSql("SELECT * FROM MDFE" + kPorManifesto);
    // The same tree for reading, except that qryMDFE_CTE and qryMDFE_NFE link to the unloading
    // place on ID_CIDADES_IBGE only, not on the state. An entry with an empty table name keeps the
    // SQL set just below.
    const std::vector<Filho> qrys = {
        {qryMDFE_LOCAL_CARREGAMENTO, "", qryMDFE, doMdfe, ""},
        {qryMDFE_UF_PERCURSO, "MDFE_UF_PERCURSO", qryMDFE, doMdfe, "DTHR"},
        {qryMDFE_LOCAL_DESCARREGAMENTO, "", qryMDFE, doMdfe, ""},
        {qryMDFE_CIOT, "", qryMDFE, doMdfe, ""},
        {qryMDFE_CONTRATANTES, "MDFE_CONTRATANTES", qryMDFE, doMdfe, ""},
        {qryMDFE_VALEPEDAGIO, "", qryMDFE, doMdfe, ""},
        {qryMDFE_REBOQUE, "", qryMDFE, doMdfe, ""},
        {qryMDFE_CONDUTORES, "", qryMDFE, doMdfe, ""},
        {qryMDFE_CTE, "MDFE_CTE", qryMDFE_LOCAL_DESCARREGAMENTO, ligacao({"ID_CIDADES_IBGE"}), ""},
        {qryMDFE_CTE_UNIDTRANS, "MDFE_CTE_UNIDTRANS", qryMDFE_CTE, ligacao({"ID_CHAVE"}), ""},
        {qryMDFE_CTE_UNIDTRANS_LACRE, "MDFE_CTE_UNIDTRANS_LACRE", qryMDFE_CTE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {qryMDFE_CTE_CARGTRANS, "MDFE_CTE_CARGTRANS", qryMDFE_CTE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {qryMDFE_CTE_CARGTRANS_LACRE, "MDFE_CTE_CARGTRANS_LACRE", qryMDFE_CTE_CARGTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO", "ID_IDENTIFICADOR"}), ""},
        {qryMDFE_NFE, "MDFE_NFE", qryMDFE_LOCAL_DESCARREGAMENTO, ligacao({"ID_CIDADES_IBGE"}), ""},
        {qryMDFE_NFE_UNIDTRANS, "MDFE_NFE_UNIDTRANS", qryMDFE_NFE, ligacao({"ID_CHAVE"}), ""},
        {qryMDFE_NFE_UNIDTRANS_LACRE, "MDFE_NFE_UNIDTRANS_LACRE", qryMDFE_NFE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {qryMDFE_NFE_CARGTRANS, "MDFE_NFE_CARGTRANS", qryMDFE_NFE_UNIDTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO"}), ""},
        {qryMDFE_NFE_CARGTRANS_LACRE, "MDFE_NFE_CARGTRANS_LACRE", qryMDFE_NFE_CARGTRANS,
         ligacao({"ID_CHAVE", "ID_IDENTIFICACAO", "ID_IDENTIFICADOR"}), ""},
        {qryMDFE_LACRE, "", qryMDFE, doMdfe, ""},
        {qryMDFE_SEGUROS, "MDFE_SEGUROS", qryMDFE, doMdfe, ""},
        {qryMDFE_SEGUROS_AVERBACAO, "", qryMDFE_SEGUROS, ligacao({"CNPJ", "APOLICE"}), ""},
        {qryMDFE_AUT_DOWNLOAD, "MDFE_AUT_DOWNLOAD", qryMDFE, doMdfe, ""},
        {qryMDFE_AQUA_TERMINAL_CARREG, "MDFE_AQUA_TERMINAL_CARREG", qryMDFE, doMdfe, ""},
        {qryMDFE_AQUA_TERMINAL_DESCARREG, "MDFE_AQUA_TERMINAL_DESCARREG", qryMDFE, doMdfe, ""},
        {qryMDFE_AQUA_COMBOIO, "MDFE_AQUA_COMBOIO", qryMDFE, doMdfe, ""},
        {qryMDFE_AQUA_UNID_CARGA, "MDFE_AQUA_UNID_CARGA", qryMDFE, doMdfe, ""},
        {qryMDFE_AQUA_UNID_TRANS, "MDFE_AQUA_UNID_TRANS", qryMDFE, doMdfe, ""},
        {qryMDFE_PAGAMENTO, "MDFE_PAGAMENTO", qryMDFE, doMdfe, "ID_PAGAMENTO"},
        {qryMDFE_PAGAMENTO_COMP, "MDFE_PAGAMENTO_COMP", qryMDFE_PAGAMENTO,
         ligacao({"ID_PAGAMENTO"}), "ID_PAGAMENTO, ID_COMP"},
        {qryMDFE_PAGAMENTO_PRAZO, "MDFE_PAGAMENTO_PRAZO", qryMDFE_PAGAMENTO,
         ligacao({"ID_PAGAMENTO"}), "ID_PAGAMENTO, PARCELA"},
    };
    // The sets whose columns differ from their table's (empty table name above).
    qryMDFE_LOCAL_CARREGAMENTO.setSql(
        "SELECT L.ID_EMPRESA, L.ID_MDFE, L.ID_SERIE, L.ID_MUNICIPIO, C.DESCRICAO AS MUNICIPIO "
        "FROM MDFE_LOCAL_CARREGAMENTO L "
        "LEFT JOIN CIDADES C ON C.ID_CIDADES_IBGE = L.ID_MUNICIPIO "
        "WHERE L.ID_EMPRESA = :ID_EMPRESA AND L.ID_MDFE = :ID_MDFE AND L.ID_SERIE = :ID_SERIE "
        "ORDER BY L.DTHR");
    // D.* carries ID_CIDADES_IBGE, which the CT-e and NF-e reading sets link on; CIDADE_NOME comes
    // back null when the city is not found.
    qryMDFE_LOCAL_DESCARREGAMENTO.setSql(
        "SELECT D.*, C.DESCRICAO AS CIDADE_NOME FROM MDFE_LOCAL_DESCARREGAMENTO D "
        "LEFT JOIN CIDADES C ON C.ID_CIDADES_IBGE = D.ID_CIDADES_IBGE "
        "WHERE D.ID_EMPRESA = :ID_EMPRESA AND D.ID_MDFE = :ID_MDFE AND D.ID_SERIE = :ID_SERIE");
    // Each of these reading sets has an empty table name in qrys, so the SQL set here is the one
    // it keeps.
    qryMDFE_CIOT.setSql(colunas("MDFE_CIOT", "CIOT, CNPJ"));
    qryMDFE_VALEPEDAGIO.setSql(colunas("MDFE_VALEPEDAGIO", "CNPJFORN, CNPJPG, NCOMPRA, VALOR"));
    qryMDFE_REBOQUE.setSql(
        colunas("MDFE_REBOQUE", "INTT, PLACA, ID_TIPO_RODADO, UF, CAPKG, CAPM3, TARA, RENAVAN"));
    qryMDFE_CONDUTORES.setSql(colunas("MDFE_CONDUTORES", "NOME, ID_CPF"));
    // Ordered by seal, as tabMDFE_LACRE is.
    qryMDFE_LACRE.setSql(colunas("MDFE_LACRE", "LACRE", "LACRE"));
    // The policy's insurer and number come along: the endorsements link to their policy on them.
    qryMDFE_SEGUROS_AVERBACAO.setSql(colunas("MDFE_SEGUROS_AVERBACAO", "CNPJ, APOLICE, NAVER"));

    // *f.tabela is the first character, '\0' for "", so an empty name skips setSql and leaves the
    // statement set above. For example, qryMDFE_CIOT keeps colunas("MDFE_CIOT", "CIOT, CNPJ").
    for (const auto& f : qrys) {
        if (*f.tabela) f.ds.setSql(todasAsColunas(f.tabela, f.ordem));
        f.ds.setMaster(&f.mestre, f.links);
        leitura_.push_back(&f.ds);
    }
    // leitura_ holds only the children; qryMDFE and the company, settings and city sets are not in
    // it, hence the second loop.
    for (DataSet* ds : leitura_) ds->setReadOnly(true);
    for (DataSet* ds : {&qryMDFE, &qryEMPRESA, &qryCERTIFICADO_CONFIG, &qryCIDADES, &qryCIDADES_UF,
                        &qryCIDADES_LOCAL_CARREGAMENTO, &qryCIDADES_MUNICIPIO_DESCARREGAMENTO}) {
        ds->setReadOnly(true);
    }

    // ---- opening and closing together ----
    tabMDFE.events.afterOpen = [this](DataSet&) {
        // Opens in edicao_ order, so each child's master is already open. The city lists open
        // after all children.
        for (DataSet* ds : edicao_) ds->open();
        qryCIDADES.open();
        qryCIDADES_UF.open();
    };
    tabMDFE.events.afterClose = [this](DataSet&) {
        // Reverse order closes every child before its master.
        for (auto it = edicao_.rbegin(); it != edicao_.rend(); ++it) (*it)->close();
        qryCIDADES.close();
        qryCIDADES_UF.close();
    };
    qryMDFE.events.afterOpen = [this](DataSet&) {
        // The company's settings and row open before the children; their beforeOpen takes
        // ID_EMPRESA from the current company, not from qryMDFE's row.
        qryCERTIFICADO_CONFIG.open();
        qryEMPRESA.open();
        for (DataSet* ds : leitura_) ds->open();
    };
    qryMDFE.events.afterClose = [this](DataSet&) {
        qryCERTIFICADO_CONFIG.close();
        qryEMPRESA.close();
        // Children close in reverse of their opening order, after the company sets.
        for (auto it = leitura_.rbegin(); it != leitura_.rend(); ++it) (*it)->close();
    };

    // ---- statements ----
    const std::string porChave =
        " WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE";
    // Keyed by the same three columns as the sets; parameter names equal the column names, so
    // callers set them by column.
    updChave.setSql("UPDATE MDFE SET XML_CHAVE = :XML_CHAVE, XML_STRING = :XML_STRING" + porChave);
    // The column names, XML_PROCOCOLO_DATAHORA included, are used as written, and the parameters
    // carry the same names.
    updEnviado.setSql(
        "UPDATE MDFE SET ID_SITUACAO = :ID_SITUACAO, XML_CHAVE = :XML_CHAVE, "
        "XML_PROTOCOLO = :XML_PROTOCOLO, XML_STRING_PROTOCOLO = :XML_STRING_PROTOCOLO, "
        "XML_PROCOCOLO_DATAHORA = :XML_PROCOCOLO_DATAHORA, XML_XMOTIVO = :XML_XMOTIVO, "
        "XML_STATUS_CODIGO = :XML_STATUS_CODIGO" + porChave);
    // Nothing here numbers the event: the caller sets every parameter, ID_MDFE_EVENTO and
    // SEQUENCIA included.
    updEvento.setSql(
        "INSERT INTO MDFE_EVENTO (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_MDFE_EVENTO, TIPO, DTHR_EVENTO, "
        "LOTE, DTHR_PROTOCOLO, NUMERO_PROTOCOLO, STATUS, MOTIVO, OBSERVACAO, XML, SEQUENCIA) "
        "VALUES (:ID_EMPRESA, :ID_MDFE, :ID_SERIE, :ID_MDFE_EVENTO, :TIPO, :DTHR_EVENTO, :LOTE, "
        ":DTHR_PROTOCOLO, :NUMERO_PROTOCOLO, :STATUS, :MOTIVO, :OBSERVACAO, :XML, :SEQUENCIA)");
}

} // namespace varmet::data
