/*
 * Carries out the manifest entry rules directly on the data modules' datasets. ConferirMDFE reads
 * tabMDFE and its child lists and throws at the first missing item. NumeroDefinitivoMDFE asks
 * dtmDefault for the highest number in the series. AplicarRegistroDefault uses dtmDefault.qryTmp
 * to read the default manifest one table at a time and copies fields by name into dtm's datasets.
 * The helpers share that one scratch query and reopen it for each table. FecharConsulta closes it
 * at the end, whatever happens.
 */
#include "data/CadastroMDFE.h"

#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/RegrasPagamento.h"
#include "data/EmitenteClass.h"

#include <cstdint>
#include <stdexcept>

namespace varmet::data {

namespace {

bool vazio(const Field& f) {
    // Null text and whitespace-only text both count as not informed, so a field holding "  " fails
    // the checks.
    return f.isNull() || f.asString().find_first_not_of(" \t\r\n") == std::string::npos;
}

void exigir(bool condicao, const char* mensagem) {
    if (!condicao)
        throw std::runtime_error(mensagem);
}

// Closes the scratch query when the copy leaves, also on an error.
struct FecharConsulta {
    DataSet& ds;
    // A destructor must not throw, above all while another exception is unwinding, so errors from
    // close are swallowed.
    ~FecharConsulta() {
        try {
            ds.close();
        } catch (...) {
            // Closing a read-only query writes nothing; nothing to report.
        }
    }
};

// Opens qryTmp on the default manifest's rows of a table (the company id is ours, an integer).
bool abrirDefault(DataSet& qry, const char* tabela, int empresa) {
    // The query is shared between calls, so the previous table's result is closed first. The SQL
    // has no parameters, which is why clearParams is called.
    qry.close();
    qry.setSql(std::string("SELECT * FROM ") + tabela + " WHERE ID_EMPRESA = " +
               std::to_string(empresa) + " AND ID_MDFE = 1 AND ID_SERIE = 10000");
    qry.clearParams();
    qry.open();
    return !qry.isEmpty();
}

void copiar(const DataSet& de, DataSet& para, std::initializer_list<const char*> campos) {
    for (const char* c : campos)
        para.field(c).setValue(de.field(c).value());
}

// Appends one row to a list of the new manifest (its link fills the keys) with the values of
// the default row; a failed post leaves nothing behind.
void linha(const DataSet& de, DataSet& lista, std::initializer_list<const char*> campos) {
    // Only the query's current row, the first one after open, is copied, so each default list adds
    // at most one row.
    lista.append();
    try {
        copiar(de, lista, campos);
        lista.post();
    } catch (...) {
        // cancel drops the half-filled appended row before the error is passed on.
        lista.cancel();
        throw;
    }
}

} // namespace

void ConferirMDFE(TdtmMDFE& dtm) {
    DataSet& m = dtm.tabMDFE;
    const bool proprietario = m.field("EMI_N_PROP").asString() == "S";
    // The required flags are set before any check can throw, so they stay in force even when a
    // check fails.
    for (const char* c :
         {"EMI_N_PROP_RNTRC", "EMI_N_PROP_TIPO", "EMI_N_PROP_UF", "EMI_N_PROP_RZSOCIAL"}) {
        m.field(c).setRequired(proprietario);
    }
    exigir(!dtm.tabMDFE_LOCAL_CARREGAMENTO.isEmpty(),
           "Favor informar ao menos 1 local de carregamento.");
    exigir(!vazio(m.field("ID_UF_FINAL")), "Favor informar o local de descarregamento.");
    // A null issuer type is neither kind, so neither the CT-e rule nor the NF-e rule applies to
    // it.
    const bool prestador =
        !m.field("ID_TIPO_EMITENTE").isNull() && m.field("ID_TIPO_EMITENTE").asInt64() == 0;
    const bool naoPrestador =
        !m.field("ID_TIPO_EMITENTE").isNull() && m.field("ID_TIPO_EMITENTE").asInt64() == 1;
    // Modality 0 is the road mode, which needs the vehicle and driver data.
    if (!m.field("ID_MODALIDADE").isNull() && m.field("ID_MODALIDADE").asInt64() == 0) {
        exigir(!vazio(m.field("VEICULO_TIPO_CARROCERIA")),
               "Favor informar o tipo de carroceria do veículo.");
        exigir(!vazio(m.field("VEICULO_PLACA")), "Favor informar o tipo a Placa do veículo.");
        exigir(!vazio(m.field("VEICULO_TARA")), "Favor informar o tipo a Tara do veículo.");
        exigir(!vazio(m.field("VEICULO_UF")), "Favor informar a UF do veículo.");
        // The layout's wheel types are 01 to 06: "not applicable" (0) is no wheel type.
        exigir(!vazio(m.field("VEICULO_TIPO_RODADO")) && m.field("VEICULO_TIPO_RODADO").asInt64() != 0,
               "Favor informar o tipo rodado do veículo.");
        exigir(!dtm.tabMDFE_CONDUTORES.isEmpty(), "Favor informar ao menos 1 condutor.");
        if (prestador)
            exigir(!dtm.tabMDFE_CIOT.isEmpty(), "Favor informar ao menos 1 CIOT.");
    }
    if (prestador) {
        exigir(!dtm.tabMDFE_CTE.isEmpty(), "Favor informar ao menos um CT-e.");
        exigir(!dtm.tabMDFE_SEGUROS.isEmpty(), "Favor informar os dados do Seguro.");
    } else if (naoPrestador) {
        exigir(!dtm.tabMDFE_NFE.isEmpty(), "Favor informar ao menos uma NF-e.");
    }
    DataSet& pagamentos = dtm.tabMDFE_PAGAMENTO;
    // Each payment row is made current and checked in turn, and the first one that fails throws.
    for (pagamentos.first(); !pagamentos.eof(); pagamentos.next()) {
        ConferirPagamento(pagamentos, dtm.tabMDFE_PAGAMENTO_COMP, dtm.tabMDFE_PAGAMENTO_PRAZO);
    }
}

int NumeroDefinitivoMDFE(TdtmDefault& dtmDefault, int idAtual) {
    const TEmitenteClass& e = dtmDefault.emitente();
    const std::int64_t maximo = dtmDefault.ConsultarNumero(
        "SELECT MAX(ID_MDFE) FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA AND ID_SERIE = :ID_SERIE "
        "AND ID_MDFE <> :ID_MDFE",
        {{"ID_EMPRESA", Value(std::int64_t{e.ID})},
         {"ID_SERIE", Value(std::int64_t{e.MDFE_ID_SERIE})},
         {"ID_MDFE", Value(std::int64_t{idAtual})}});
    // Example: a maximum of 41 gives 42, and a maximum of 0 gives 1. A sum that is not above 0 or
    // goes beyond INT32_MAX also gives 1.
    const std::int64_t proximo = maximo + 1;
    return proximo > 0 && proximo <= INT32_MAX ? static_cast<int>(proximo) : 1;
}

void AplicarRegistroDefault(TdtmDefault& dtmDefault, TdtmMDFE& dtm) {
    DataSet& q = dtmDefault.qryTmp;
    // Declared before q is first used, so the query is closed on every way out, including an
    // exception from a copy or a post.
    FecharConsulta fechar{q};
    const int empresa = dtmDefault.emitente().ID;
    if (abrirDefault(q, "MDFE", empresa)) {
        DataSet& m = dtm.tabMDFE;
        // edit() is called only when the set is not already editing, then the copied row is
        // posted.
        if (!m.editing())
            m.edit();
        copiar(q, m,
               {"ID_UF_INICIAL",
                "ID_TIPO_EMITENTE",
                "ID_TIPO_TRANSPORTADOR",
                "ID_MODALIDADE",
                "ID_FORMA_EMISSAO",
                "ID_UF_FINAL",
                "EMI_N_PROP",
                "EMI_N_PROP_CPF_CNPJ",
                "EMI_N_PROP_IE",
                "EMI_N_PROP_RZSOCIAL",
                "EMI_N_PROP_RNTRC",
                "EMI_N_PROP_UF",
                "EMI_N_PROP_TIPO",
                "VEICULO_RNTRC",
                "VEICULO_COD_AGENDA_PORT",
                "VEICULO_CODIGO_INTERNO",
                "VEICULO_TIPO_CARROCERIA",
                "VEICULO_PLACA",
                "VEICULO_TARA",
                "VEICULO_UF",
                "VEICULO_TIPO_RODADO",
                "VEICULO_CAPACIDADE_KG",
                "VEICULO_CAPACIDADE_M3",
                "VEICULO_RENAVAN"});
        // The main row is posted before any list rows are appended.
        m.post();
    }
    if (abrirDefault(q, "MDFE_LOCAL_CARREGAMENTO", empresa)) {
        linha(q, dtm.tabMDFE_LOCAL_CARREGAMENTO, {"ID_UF", "ID_MUNICIPIO", "DTHR"});
    }
    if (abrirDefault(q, "MDFE_UF_PERCURSO", empresa)) {
        linha(q, dtm.tabMDFE_UF_PERCURSO, {"ID_UF", "DTHR"});
    }
    if (abrirDefault(q, "MDFE_LOCAL_DESCARREGAMENTO", empresa)) {
        linha(q, dtm.tabMDFE_LOCAL_DESCARREGAMENTO, {"ID_CIDADES_UF", "ID_CIDADES_IBGE"});
    }
    if (abrirDefault(q, "MDFE_CONDUTORES", empresa)) {
        linha(q, dtm.tabMDFE_CONDUTORES, {"ID_CPF", "NOME"});
    }
}

std::string FormatarValorMilhar(const mdfe::Decimal& valor) {
    std::string texto = valor.toString(2); // "-1234.50"
    const bool negativo = !texto.empty() && texto[0] == '-';
    if (negativo)
        texto.erase(0, 1);
    const std::size_t ponto = texto.find('.');
    std::string inteiro = texto.substr(0, ponto);
    const std::string decimais = ponto == std::string::npos ? "00" : texto.substr(ponto + 1);
    std::string agrupado;
    for (std::size_t i = 0; i < inteiro.size(); ++i) {
        // A dot goes before each digit that has a multiple of three digits from it to the end:
        // "1234" gives "1.234", and "123456" gives "123.456".
        if (i > 0 && (inteiro.size() - i) % 3 == 0)
            agrupado += '.';
        agrupado += inteiro[i];
    }
    // Example: "-1234.50" gives the sign "-", the integer "1234" and the decimals "50", so the
    // result is "-1.234,50". Text without a point gets "00" as decimals.
    return (negativo ? "-" : "") + agrupado + "," + decimais;
}

} // namespace varmet::data
