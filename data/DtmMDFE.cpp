// The rules of the manifest tables, in the events of the manifest data module's sets.

#include "data/DtmMDFE.h"

#include "data/EmitenteClass.h"
#include "data/Regras.h"
#include "data/DtmDefault.h"
#include "data/MDFEclass.h"
#include "data/ProtecaoSegredos.h"
#include "data/RegrasPagamento.h"
#include "mdfe/CodigosMDFe.h"

#include <stdexcept>

namespace varmet::data {

namespace {

constexpr int kSerieDefault = 10000;

std::string aparado(const std::string& s) {
    const auto ini = s.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) return {};
    const auto fim = s.find_last_not_of(" \t\r\n");
    return s.substr(ini, fim - ini + 1);
}

// Characters (not bytes) of a UTF-8 text.
std::size_t caracteres(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// CIOT and its responsible party's document: 12 characters; a CPF (fewer than 12 digits) or a
// CNPJ (numeric or alphanumeric).
void validarCIOT(DataSet& ds) {
    if (caracteres(aparado(ds.field("CIOT").asString())) != 12) {
        throw std::runtime_error("Número do CIOT não é válido");
    }
    const std::string documento = aparado(ds.field("CNPJ").asString());
    if (documento.empty()) throw std::runtime_error("Documento do Responsável inválido");
    const std::string numeros = SomenteNumerosCNPJ(documento);
    const std::string erro = numeros.size() < 12 ? ErroCPF(numeros) : ErroCNPJ(numeros);
    if (!erro.empty()) throw std::runtime_error(erro);
}

// The document's key, kept without surrounding blanks; empty is left to the required-field
// check.
void validarChave(DataSet& ds, const char* modelo, const char* documento) {
    Field& chave = ds.field("ID_CHAVE");
    if (chave.isNull()) return;
    const std::string texto = aparado(chave.asString());
    if (texto.empty()) return;
    if (texto != chave.asString()) chave.setString(texto);
    const std::string erro = ErroChaveAcessoDocumento(texto, modelo, documento);
    if (!erro.empty()) {
        ds.focusField(chave);
        throw std::runtime_error("\r\n" + erro);
    }
}

} // namespace

TdtmMDFE::TdtmMDFE(TdtmDefault& dtmDefault, TMDFEclass& mdfeClass, const FabricaDAMDFe& fabricaDAMDFe)
    : dtmDefault_(dtmDefault), emitente_(dtmDefault.emitente()), mdfeClass_(mdfeClass),
      cnx_(dtmDefault.cnx_BD) {
    definirConjuntos();
    rotularCampos();
    definirRegras();
    prepararMotor();
    if (fabricaDAMDFe) {
        damdfe_ = fabricaDAMDFe();
    }
    if (damdfe_) {
        // The program's DAMDFE: PDFs in the engine's folder layout, 6 mm margins, portrait A4
        // with the totals and the document list.
        auto& d = *damdfe_;
        d.UsaSeparadorPathPDF = true;
        d.MargemInferior = d.MargemSuperior = d.MargemEsquerda = d.MargemDireita = 6;
        d.TipoDAMDFe = engine::TpcnTipoImpressao::tiRetrato;
        d.TamanhoPapel = engine::TpcnTamanhoPapel::tpA4;
        d.ImprimeDadosExtras = {engine::TDadoExtraMDFe::deValorTotal, engine::TDadoExtraMDFe::deRelacaoDFe};
        d.Sistema = kSistemaDAMDFe;
        d.Site = kSiteDAMDFe;
        d.SetMotorMDFe(&MotorMDFe);
    }
    mdfeClass_.Vincular(&dtmDefault_);
}

TdtmMDFE::~TdtmMDFE() { mdfeClass_.Vincular(nullptr); }

void TdtmMDFE::antesDeAbrirMDFE(DataSet& ds) {
    if (emitente_.MDFE_ID_SERIE < 0) {
        throw std::runtime_error(
            "Erro com o número de série do MDF-e, favor conferir no cadastro do Emitente.");
    }
    ds.setParam("ID_EMPRESA", emitente_.ID);
    ds.setParam("ID_SERIE", serieEdicao_.value_or(emitente_.MDFE_ID_SERIE));
    if (operacao_ == TOperacao::TRegistroDefault) ds.setParam("ID_SERIE", kSerieDefault);
}

void TdtmMDFE::novoMDFE(DataSet& ds) {
    ds.field("ID_EMPRESA").setInteger(emitente_.ID);
    if (operacao_ == TOperacao::TRegistroDefault) {
        ds.field("ID_MDFE").setInteger(1);
        ds.field("ID_SERIE").setInteger(kSerieDefault);
    } else {
        ds.field("ID_MDFE").setInteger(mdfeClass_.GetNEW_ID_MDFE());
        ds.field("ID_SERIE").setInteger(emitente_.MDFE_ID_SERIE);
    }
    const mdfe::DateTime agora = Agora();
    ds.field("DATAHORA_EMISSAO").setDateTime(agora);
    ds.field("DATAHORA_INICIO_VIAGEM").setDateTime(agora);
    ds.field("ID_UF_INICIAL").setString(emitente_.ID_UF());
    ds.field("ID_TIPO_EMITENTE").setInteger(0);
    ds.field("ID_MODALIDADE").setInteger(0);
    ds.field("ID_FORMA_EMISSAO").setInteger(0);
    ds.field("ID_SITUACAO").setString("A");
    ds.field("EMI_N_PROP").setString("N");
    ds.field("TOTF_VLR_TOT_MERCADORIA").setInteger(0);
    ds.field("TOTF_PES_BRUTO").setInteger(0);
    ds.field("TOTF_COD_UNIDADE").setInteger(0);
}

void TdtmMDFE::definirRegras() {
    // Parameters filled before opening.
    const auto daEmpresa = [this](DataSet& ds) { ds.setParam("ID_EMPRESA", emitente_.ID); };
    qryCERTIFICADO_CONFIG.events.beforeOpen = daEmpresa;
    qryEMPRESA.events.beforeOpen = daEmpresa;
    qryMDFE.events.beforeOpen = daEmpresa;
    tabMDFE.events.beforeOpen = [this](DataSet& ds) { antesDeAbrirMDFE(ds); };
    // The settings' passwords are stored protected; the engine set-up reads them in clear.
    ProtegerColunasSecretas(qryCERTIFICADO_CONFIG, dtmDefault_.segredos());

    // New rows.
    tabMDFE.events.onNewRecord = [this](DataSet& ds) { novoMDFE(ds); };
    for (DataSet* ds : {&tabMDFE_CTE, &tabMDFE_NFE}) {
        ds->events.onNewRecord = [](DataSet& d) { d.field("ID_IND_REENTREGA").setString("N"); };
    }
    tabMDFE_VALEPEDAGIO.events.onNewRecord = [](DataSet& d) { d.field("VALOR").setInteger(0); };

    // Before posting: the required-field check, except on the NF-e unit and seal sets.
    std::vector<DataSet*> tabs = {&tabMDFE};
    tabs.insert(tabs.end(), edicao_.begin(), edicao_.end());
    for (DataSet* ds : tabs) {
        const bool semVerificacao = ds == &tabMDFE_NFE_UNIDTRANS || ds == &tabMDFE_NFE_UNIDTRANS_LACRE ||
                                    ds == &tabMDFE_NFE_CARGTRANS || ds == &tabMDFE_NFE_CARGTRANS_LACRE;
        if (!semVerificacao) ds->events.beforePost = [](DataSet& d) { ValidarCamposObrigatorios(d); };
        // A database error while writing a row is shown translated; the row stays in edit.
        ds->events.onUpdateError = [this](DataSet&, const DatabaseError& e) {
            dtmDefault_.TratarErro(e);
        };
    }
    // A document's key is the 44 characters of a valid key of its model.
    tabMDFE_CTE.events.beforePost = [](DataSet& d) {
        validarChave(d, "57", "CT-e");
        ValidarCamposObrigatorios(d);
    };
    // An NF-e belongs to the unloading municipality being shown.
    tabMDFE_NFE.events.beforePost = [this](DataSet& d) {
        d.field("ID_CIDADES_UF").setValue(tabMDFE_LOCAL_DESCARREGAMENTO.field("ID_CIDADES_UF").value());
        d.field("ID_CIDADES_IBGE").setValue(tabMDFE_LOCAL_DESCARREGAMENTO.field("ID_CIDADES_IBGE").value());
        validarChave(d, "55", "NF-e");
        ValidarCamposObrigatorios(d);
    };
    // A convoy vessel is described with its barge.
    tabMDFE_AQUA_COMBOIO.field("BALSA").setRequired(true);
    tabMDFE_CIOT.events.beforePost = [](DataSet& d) {
        validarCIOT(d);
        ValidarCamposObrigatorios(d);
    };

    // A new or removed endorsement changes its policy: the policy row goes into edit so that the
    // screen posts it with the rest.
    const auto apoliceAlterada = [this](DataSet&) {
        if (tabMDFE_SEGUROS.state() == DataSetState::Browse) tabMDFE_SEGUROS.edit();
    };
    tabMDFE_SEGUROS_AVERBACAO.events.afterPost = apoliceAlterada;
    tabMDFE_SEGUROS_AVERBACAO.events.afterDelete = apoliceAlterada;
    definirRegrasPagamento();
}

void TdtmMDFE::definirRegrasPagamento() {
    tabMDFE_CONTRATANTES.events.beforePost = [](DataSet& d) {
        ConferirContratoContratante(d);
        ValidarCamposObrigatorios(d);
    };
    tabMDFE_PAGAMENTO.events.onNewRecord = [](DataSet& d) {
        d.field("ID_FORMA_PAGAMENTO").setInteger(kFormaPagamentoAVista);
        d.field("ALTO_DESEMPENHO").setString("N");
        d.field("ANTECIPA_ADIANTAMENTO").setString("N");
    };
    // Numbers within the manifest (payments) or the payment (components, instalments): the
    // highest stored + 1; the rows posted before are in the pending transaction.
    const auto numerar = [this](DataSet& d, const char* coluna, const std::string& tabela,
                                bool doPagamento) {
        Field& f = d.field(coluna);
        if (!f.isNull() && f.asInt64() > 0) return;
        std::vector<std::pair<std::string, Value>> params;
        std::string sql = std::string("SELECT MAX(") + coluna + ") FROM " + tabela +
                          " WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND "
                          "ID_SERIE = :ID_SERIE";
        for (const char* c : {"ID_EMPRESA", "ID_MDFE", "ID_SERIE"}) {
            params.emplace_back(c, d.field(c).value());
        }
        if (doPagamento) {
            sql += " AND ID_PAGAMENTO = :ID_PAGAMENTO";
            params.emplace_back("ID_PAGAMENTO", d.field("ID_PAGAMENTO").value());
        }
        f.setInteger(static_cast<int>(dtmDefault_.ConsultarNumero(sql, params) + 1));
    };
    tabMDFE_PAGAMENTO.events.beforePost = [numerar](DataSet& d) {
        ConferirLinhaPagamento(d);
        ValidarCamposObrigatorios(d);
        numerar(d, "ID_PAGAMENTO", "MDFE_PAGAMENTO", false);
    };
    tabMDFE_PAGAMENTO_COMP.events.beforePost = [numerar](DataSet& d) {
        ValidarCamposObrigatorios(d);
        ConferirComponentePagamento(d);
        numerar(d, "ID_COMP", "MDFE_PAGAMENTO_COMP", true);
    };
    tabMDFE_PAGAMENTO_PRAZO.events.beforePost = [this, numerar](DataSet& d) {
        numerar(d, "PARCELA", "MDFE_PAGAMENTO_PRAZO", true);
        ConferirParcelaPagamento(d, tabMDFE_PAGAMENTO);
        ValidarCamposObrigatorios(d);
    };
    // The lists show the codes' texts.
    tabMDFE_PAGAMENTO_COMP.field("ID_TIPO").onGetText = [](const Field& f) -> std::string {
        if (f.isNull() || f.asInt64() < 0 || f.asInt64() > kComponenteOutros) return {};
        return mdfe::Descricao(static_cast<mdfe::TComp>(f.asInt64()));
    };
    tabMDFE_PAGAMENTO.field("ID_FORMA_PAGAMENTO").onGetText = [](const Field& f) -> std::string {
        if (f.isNull()) return {};
        return f.asInt64() == kFormaPagamentoAPrazo ? "A prazo" : "À vista";
    };
    // Key columns are filled by the rules, not typed.
    for (auto [ds, campo] : {std::pair{&tabMDFE_PAGAMENTO, "ID_PAGAMENTO"},
                             std::pair{&tabMDFE_PAGAMENTO_COMP, "ID_COMP"},
                             std::pair{&tabMDFE_PAGAMENTO_PRAZO, "PARCELA"}}) {
        ds->field(campo).setRequired(false);
    }
}

} // namespace varmet::data
