// The names the operator reads in messages about the manifest's fields (the captions of the
// entry screens) and the widest text each field may take: its column, or the MDF-e layout's
// maximum where that is smaller.

#include "data/DtmMDFE.h"

#include <initializer_list>

namespace varmet::data {

namespace {

// One entry per field: the field name looked up in the data set, the caption the operator sees,
// and an optional length limit. Entries written with only two values keep maximo at 0.
struct Campo {
    const char* nome;
    const char* rotulo;
    int maximo = 0; // 0: the column's width
};

// Calls prepare before looking up any field. A name that is not found is skipped without error, so
// a renamed column silently keeps its old caption. The limit is set only when maximo > 0:
// {"VEICULO_PLACA", "Placa", 7} limits the field to 7, while {"VEICULO_TARA", "Tara(KG)"} leaves
// the column's width. When a name appears twice, the later label wins, and the later limit wins
// only if it is positive.
void definir(DataSet& ds, std::initializer_list<Campo> campos) {
    ds.prepare();
    for (const Campo& c : campos) {
        if (Field* f = ds.findField(c.nome)) {
            f->setDisplayLabel(c.rotulo);
            if (c.maximo > 0) f->setMaxLength(c.maximo);
        }
    }
}

// A CPF or CNPJ typed with its punctuation ("00.000.000/0000-00").
constexpr int kDocumento = 18;

} // namespace

// Each definir call touches only its own data set, so the calls can come in any order. Loops over
// pairs of pointers apply one list to data sets that share field names.
void TdtmMDFE::rotularCampos() {
    definir(tabMDFE,
            {{"ID_MDFE", "Número"},
             {"ID_SERIE", "Série"},
             {"DATAHORA_EMISSAO", "Data e Hora de emissão"},
             {"DATAHORA_INICIO_VIAGEM", "Data e Hora de Início de Viagem"},
             {"ID_UF_INICIAL", "UF de Carregamento"},
             {"ID_UF_FINAL", "UF de Descarregamento"},
             {"ID_TIPO_EMITENTE", "Tipo Emitente"},
             {"ID_TIPO_TRANSPORTADOR", "Tipo Transportador"},
             {"ID_MODALIDADE", "Modalidade"},
             {"ID_FORMA_EMISSAO", "Forma de Emissão"},
             {"VEICULO_RNTRC", "RNTRC", 8},
             {"VEICULO_COD_AGENDA_PORT", "Código de Agendamento do Porto", 16},
             {"VEICULO_CODIGO_INTERNO", "Código Interno do Veículo", 10},
             {"VEICULO_TIPO_CARROCERIA", "Tipo de Carroceria"},
             {"VEICULO_PLACA", "Placa", 7},
             {"VEICULO_TARA", "Tara(KG)"},
             {"VEICULO_UF", "UF do Veículo"},
             {"VEICULO_RENAVAN", "RENAVAM", 11},
             {"VEICULO_TIPO_RODADO", "Tipo Rodado"},
             {"VEICULO_CAPACIDADE_KG", "Capacidade(KG)"},
             {"VEICULO_CAPACIDADE_M3", "Capacidade(M3)"},
             {"EMI_N_PROP", "O proprietário não é o emitente"},
             {"EMI_N_PROP_TIPO", "Tipo de Proprietário"},
             {"EMI_N_PROP_UF", "UF do Proprietário"},
             {"EMI_N_PROP_RNTRC", "RNTRC do Proprietário", 8},
             {"EMI_N_PROP_CPF_CNPJ", "CPF ou CNPJ do Proprietário", kDocumento},
             {"EMI_N_PROP_RZSOCIAL", "Razão Social do Proprietário", 60},
             {"EMI_N_PROP_IE", "IE do Proprietário", 14},
             {"TOTF_VLR_TOT_MERCADORIA", "Valor total da mercadoria transportada"},
             {"TOTF_COD_UNIDADE", "Código da unidade de medida do Peso Bruto"},
             {"TOTF_PES_BRUTO", "Peso Bruto Total da Carga"},
             {"INF_ADIC_FISCO", "Informações adicionais de interesse do fisco", 2000},
             {"INF_ADIC_CONTRIBUINTE", "Informações adicionais de interesse do contribuinte",
              5000},
             {"AQUA_CNPJ", "CNPJ da Agência de Navegação", kDocumento},
             {"AQUA_EMBARCACAO_TIPO", "Código do tipo de embarcação"},
             {"AQUA_EMBARCACAO_CODIGO", "Código da embarcação"},
             {"AQUA_EMBARCACAO_VIAGEM_NUMERO", "Número da Viagem"},
             {"AQUA_EMBARCACAO_NOME", "Nome da embarcação"},
             {"AQUA_EMBARCACAO_CODPORTO_EMB", "Código do Porto de embarque"},
             {"AQUA_EMBARCACAO_CODPORTO_DEST", "Código do Porto de destino"},
             {"PRED_DESCRICAO", "Descrição do Produto"},
             {"PRED_CEAN", "CEAN", 14},
             {"PRED_NCM", "NCM"},
             {"PRED_TIPO_CARGA", "Tipo da Carga"},
             {"CEP_CARREGAMENTO", "CEP Carregamento"},
             {"CEP_DESCARREGAMENTO", "CEP Descarregamento"}});

    // Loading places get captions only, with no limits, so their fields keep the column widths.
    definir(tabMDFE_LOCAL_CARREGAMENTO,
            {{"ID_UF", "UF"}, {"ID_MUNICIPIO", "Município"}, {"DTHR", "Data e Hora"}});
    // The route's states take the same UF and date captions as the loading places.
    definir(tabMDFE_UF_PERCURSO, {{"ID_UF", "UF"}, {"DTHR", "Data e Hora"}});
    // The unloading table names its fields ID_CIDADES_UF and ID_CIDADES_IBGE, yet shows the same
    // UF and Município captions as the loading places.
    definir(tabMDFE_LOCAL_DESCARREGAMENTO,
            {{"ID_CIDADES_UF", "UF"}, {"ID_CIDADES_IBGE", "Município"}});
    // The seal number has no limit and keeps its column width.
    definir(tabMDFE_LACRE, {{"LACRE", "Nº Lacre"}});
    // The driver's name is limited to 60, the same limit as the other name fields below. The CPF
    // has no limit.
    definir(tabMDFE_CONDUTORES,
            {{"ID_CPF", "CPF do Condutor"}, {"NOME", "Nome do Condutor", 60}});
    // PLACA 7 and RENAVAN 11 match the limits of the main vehicle's plate and RENAVAM.
    definir(tabMDFE_REBOQUE, {{"INTT", "Código Interno do Veículo"},
                              {"PLACA", "Placa", 7},
                              {"ID_TIPO_RODADO", "Tipo de Carroceria"},
                              {"UF", "UF de licenciamento do Veículo"},
                              {"CAPKG", "Capacidade(KG)"},
                              {"CAPM3", "Capacidade(M3)"},
                              {"TARA", "Tara(KG)"},
                              {"RENAVAN", "RENAVAM", 11}});
    // Unlike most document fields here, the CIOT's CNPJ gets no kDocumento limit and keeps its
    // column width.
    definir(tabMDFE_CIOT,
            {{"CIOT", "CIOT"}, {"CNPJ", "Documento do responsável pela geração do CIOT"}});
    // The contractor's document takes kDocumento (18), which fits a punctuated CNPJ or CPF.
    definir(tabMDFE_CONTRATANTES, {{"CNPJ", "CPF ou CNPJ do Contratante", kDocumento},
                                   {"NOME", "Nome do Contratante", 60},
                                   {"CONTRATO_NUMERO", "Número do Contrato", 20},
                                   {"CONTRATO_VALOR", "Valor Global do Contrato"}});
    // The payment responsible's name and the PIX key are limited to 60, the bank code to 5 and the
    // agency to 10. The foreigner's identification is limited to 20.
    definir(tabMDFE_PAGAMENTO, {{"ID_PAGAMENTO", "Pagamento"},
                                {"NOME", "Nome do Responsável pelo Pagamento", 60},
                                {"CNPJCPF", "CPF ou CNPJ do Responsável pelo Pagamento", kDocumento},
                                {"ID_ESTRANGEIRO", "Identificação do Estrangeiro", 20},
                                {"VALOR_CONTRATO", "Valor do Contrato"},
                                {"ALTO_DESEMPENHO", "Transporte de Alto Desempenho"},
                                {"ID_FORMA_PAGAMENTO", "Forma de Pagamento"},
                                {"VALOR_ADIANTAMENTO", "Valor do Adiantamento"},
                                {"ANTECIPA_ADIANTAMENTO", "Permite antecipar o adiantamento"},
                                {"ID_TIPO_ANTECIPACAO", "Antecipação das Parcelas"},
                                {"BANCO", "Código do Banco", 5},
                                {"AGENCIA", "Código da Agência", 10},
                                {"CNPJ_IPEF", "CNPJ da Instituição de Pagamento Eletrônico",
                                 kDocumento},
                                {"PIX", "Chave PIX", 60}});
    // Only the component's description gets a limit (60); its type and value keep their column
    // widths.
    definir(tabMDFE_PAGAMENTO_COMP, {{"ID_COMP", "Componente"},
                                     {"ID_TIPO", "Tipo do Componente"},
                                     {"VALOR", "Valor do Componente"},
                                     {"DESCRICAO", "Descrição do Componente", 60}});
    // The instalment fields have captions only.
    definir(tabMDFE_PAGAMENTO_PRAZO, {{"PARCELA", "Número da Parcela"},
                                      {"VENCIMENTO", "Vencimento da Parcela"},
                                      {"VALOR", "Valor da Parcela"}});
    // Both documents of the toll voucher take kDocumento. The receipt number and the value keep
    // their column widths.
    definir(tabMDFE_VALEPEDAGIO,
            {{"CNPJFORN", "CNPJ da Empresa Fornecedora do Vale Pedágio", kDocumento},
             {"CNPJPG", "Documento do responsável pelo pagamento", kDocumento},
             {"NCOMPRA", "Número do Comprovante de Compra"},
             {"VALOR", "Valor do Vale Pedágio"}});
    // The insurer's name is limited to 30, half the 60 of the other name fields. Both the
    // responsible's document and the insurer's CNPJ take kDocumento.
    definir(tabMDFE_SEGUROS, {{"ID_RESPONSAVEL", "Responsável pelo Seguro"},
                              {"ID_CNPJCPF", "Documento do Responsável", kDocumento},
                              {"NOME", "Nome da Seguradora", 30},
                              {"CNPJ", "CNPJ da Seguradora", kDocumento},
                              {"APOLICE", "Número da Apólice"}});
    // The endorsement number is limited to 40.
    definir(tabMDFE_SEGUROS_AVERBACAO, {{"NAVER", "Número da Averbação", 40}});
    // Each CPF or CNPJ authorised to download takes kDocumento.
    definir(tabMDFE_AUT_DOWNLOAD, {{"N_DOC", "CPF ou CNPJ autorizado", kDocumento}});
    // The loop passes pointers because an initializer_list of references is not allowed; definir
    // gets the dereferenced data set.
    for (DataSet* ds : {&tabMDFE_AQUA_TERMINAL_CARREG, &tabMDFE_AQUA_TERMINAL_DESCARREG}) {
        definir(*ds, {{"ID_TERMINAL", "Código do Terminal"}, {"ID_NOME", "Nome do Terminal"}});
    }
    // The convoy's vessel code and barge have no limits.
    definir(tabMDFE_AQUA_COMBOIO,
            {{"ID_COMBOIO", "Código da Embarcação do Comboio"}, {"BALSA", "Balsa"}});
    // Cargo units and transport units share the same two captions.
    for (DataSet* ds : {&tabMDFE_AQUA_UNID_CARGA, &tabMDFE_AQUA_UNID_TRANS}) {
        definir(*ds, {{"ID_IDENTIFICACAO", "Identificação"}, {"ID_UNIDADE", "Tipo"}});
    }
    // Only these two tables limit the access key to 44 characters. The key tables below give
    // ID_CHAVE a caption only.
    for (DataSet* ds : {&tabMDFE_CTE, &tabMDFE_NFE}) {
        definir(*ds, {{"ID_CHAVE", "Chave de Acesso", 44},
                      {"ID_IND_REENTREGA", "Indicador de Reentrega"},
                      {"ID_CIDADES_UF", "UF"},
                      {"ID_CIDADES_IBGE", "Município de descarregamento"}});
    }
    // Here ID_TIPO is captioned before ID_IDENTIFICACAO, the reverse of the cargo-unit loop below.
    // Captions do not depend on entry order.
    for (DataSet* ds : {&tabMDFE_CTE_UNIDTRANS, &tabMDFE_NFE_UNIDTRANS}) {
        definir(*ds, {{"ID_CHAVE", "Chave de Acesso"},
                      {"ID_TIPO", "Tipo"},
                      {"ID_IDENTIFICACAO", "Identificação"},
                      {"QUANTIDADE", "Quantidade Rateada"}});
    }
    // The cargo-unit tables add ID_IDENTIFICADOR, so ID_IDENTIFICACAO is captioned as the
    // transport unit it belongs to.
    for (DataSet* ds : {&tabMDFE_CTE_CARGTRANS, &tabMDFE_NFE_CARGTRANS}) {
        definir(*ds, {{"ID_CHAVE", "Chave de Acesso"},
                      {"ID_IDENTIFICACAO", "Identificação da Unidade de Transporte"},
                      {"ID_TIPO", "Tipo"},
                      {"ID_IDENTIFICADOR", "Identificação"},
                      {"QUANTIDADE", "Quantidade Rateada"}});
    }
    // The four seal tables, for transport and cargo units of both document kinds, share one list:
    // key, both unit identifications and the seal number.
    for (DataSet* ds : {&tabMDFE_CTE_UNIDTRANS_LACRE, &tabMDFE_NFE_UNIDTRANS_LACRE,
                        &tabMDFE_CTE_CARGTRANS_LACRE, &tabMDFE_NFE_CARGTRANS_LACRE}) {
        definir(*ds, {{"ID_CHAVE", "Chave de Acesso"},
                      {"ID_IDENTIFICACAO", "Identificação da Unidade de Transporte"},
                      {"ID_IDENTIFICADOR", "Identificação da Unidade de Carga"},
                      {"ID_LACRE", "Nº Lacre"}});
    }
}

} // namespace varmet::data
