// Payment group of the freight contract (infPag), written and read.
#include "mdfe/InfPagXml.h"

#include "mdfe/CodigosMDFe.h"
#include "mdfe/LeituraCodigo.h"

namespace varmet::mdfe {

using enum TpcnTipoCampo;

namespace {

// The alert names the list's tag; the items are still all written before it.
void alertaOcorrencias(TGerador& g, std::string_view tag) {
    g.wAlerta("#", tag, "", "Número de ocorrências maior que o máximo permitido - Máximo 990");
}

} // namespace

// Writes the children in a fixed order. Some of them are optional and depend only on the item's
// values: indAltoDesemp, vAdiant, indAntecipaAdiant, the infPrazo list and tpAntecip. LerInfPag
// applies the same choices when reading.
void GerarInfPag(TGerador& g, const TinfPagCollectionItem& pag, bool alertasContagem,
                 bool comAltoDesempenho) {
    g.wGrupo("infPag", "#");
    g.wCampo(tcStr, "#", "xNome", 2, 60, 0, pag.xNome, "Razão Social ou Nome");
    // A foreign id replaces the CNPJ/CPF, so only one of them is written; LerInfPag reads CNPJCPF
    // only when idEstrangeiro is empty.
    if (!pag.idEstrangeiro.empty()) {
        g.wCampo(tcStr, "#", "idEstrangeiro", 5, 20, 0, pag.idEstrangeiro,
                 "Identificação do Estrangeiro");
    } else {
        g.wCampoCNPJCPF("#", "#", pag.CNPJCPF);
    }
    for (const auto& comp : pag.Comp) {
        g.wGrupo("Comp", "#");
        g.wCampo(tcStr, "#", "tpComp", 2, 2, 1, ToCode(comp.tpComp),
                 "Tipo de Componente de Pagamento do Frete");
        g.wCampo(tcDe2, "#", "vComp", 1, 15, 1, comp.vComp,
                 "Valor do Componente de Pagamento do Frete");
        g.wCampo(tcStr, "#", "xComp", 2, 60, 0, comp.xComp,
                 "Descrição do Componente de Pagamento do Frete (Outros)");
        g.wGrupo("/Comp");
    }
    // The count is checked after the list is written, so a list of 991 items is written whole and
    // then raises one alert, and only when alertasContagem is set.
    if (alertasContagem && pag.Comp.Count() > 990) {
        alertaOcorrencias(g, "Comp");
    }
    g.wCampo(tcDe2, "#", "vContrato", 1, 15, 1, pag.vContrato, "Valor do Contrato");
    // Only tiSim is ever written, and only when the caller is writing a manifest's payment; any
    // other value leaves the element out.
    if (comAltoDesempenho && pag.indAltoDesemp == TIndicador::tiSim) {
        g.wCampo(tcStr, "#", "indAltoDesemp", 1, 1, 0, ToCode(pag.indAltoDesemp),
                 "Indicador de operação de transporte de alto desempenho");
    }
    g.wCampo(tcStr, "#", "indPag", 1, 1, 1, ToCode(pag.indPag), "Indicador da forma de pagamento");
    // A zero advance is left out rather than written as zero.
    if (!pag.vAdiant.isZero()) {
        g.wCampo(tcDe2, "#", "vAdiant", 1, 15, 0, pag.vAdiant, "Valor do Adiantamento");
    }
    if (pag.indAntecipaAdiant == TIndicador::tiSim) {
        g.wCampo(tcStr, "#", "indAntecipaAdiant", 1, 1, 0, ToCode(pag.indAntecipaAdiant),
                 "Indicador para declarar concordância em antecipar o adiantamento");
    }
    // Instalments are written only for payment on term. Items in infPrazo are dropped without an
    // alert for any other indPag, and LerInfPag reads them under the same condition.
    if (pag.indPag == TIndPag::ipPrazo) {
        for (const auto& prazo : pag.infPrazo) {
            g.wGrupo("infPrazo", "#");
            // The layout requires the instalment's number, due date and a positive value.
            g.wCampo(tcInt, "#", "nParcela", 3, 3, 1, prazo.nParcela, "Numero da Parcela");
            g.wCampo(tcDat, "#", "dVenc", 10, 10, 1, prazo.dVenc, "Data de vencimento");
            g.wCampo(tcDe2, "#", "vParcela", 1, 15, 1, prazo.vParcela, "Valor da Parcela");
            // A zero instalment is still written, with an alert next to it.
            if (prazo.vParcela.isZero()) {
                g.wAlerta("#", "vParcela", "Valor da Parcela", "Nenhum valor informado");
            }
            g.wGrupo("/infPrazo");
        }
        if (alertasContagem && pag.infPrazo.Count() > 990) {
            alertaOcorrencias(g, "infPrazo");
        }
    }
    // tpAntecip is optional: nothing is written when it holds no value.
    if (pag.tpAntecip) {
        g.wCampo(tcStr, "#", "tpAntecip", 1, 1, 0, ToCode(*pag.tpAntecip),
                 "Tipo de Permissão em relação a antecipação das parcelas");
    }
    g.wGrupo("infBanc", "#");
    // One kind of bank data is written, in this precedence: the payment institution's CNPJ, then
    // the PIX key, then bank and agency. The infBanc group itself is always written, so with all
    // four fields empty it holds empty codBanco and codAgencia.
    if (!pag.infBanc.CNPJIPEF.empty()) {
        g.wCampo(tcStr, "#", "CNPJIPEF", 14, 14, 1, pag.infBanc.CNPJIPEF,
                 "CNPJ da Instituição de pagamento Eletrônico do Frete");
    } else if (!pag.infBanc.PIX.empty()) {
        g.wCampo(tcStr, "#", "PIX", 2, 60, 1, pag.infBanc.PIX, "Chave PIX");
    } else {
        g.wCampo(tcStr, "#", "codBanco", 3, 5, 1, pag.infBanc.codBanco, "Código do Banco");
        g.wCampo(tcStr, "#", "codAgencia", 1, 10, 1, pag.infBanc.codAgencia, "Código da Agência");
    }
    g.wGrupo("/infBanc");
    g.wGrupo("/infPag");
}

// Each rExtrai at nivel makes that infPag the current group, so the rTexto and rCampo calls below
// read inside it. The lists use nivel + 1, which reads the infPag level without disturbing the
// nivel - 1 text that the outer loop walks.
void LerInfPag(TLeitor& l, int nivel, TinfPagCollection& destino) {
    for (int i = 1; !l.rExtrai(nivel, "infPag", "", i).empty(); ++i) {
        auto& pag = destino.New();
        pag.xNome = l.rTexto("xNome");
        pag.idEstrangeiro = l.rTexto("idEstrangeiro");
        if (pag.idEstrangeiro.empty()) {
            pag.CNPJCPF = l.rCampoCNPJCPF();
        }
        // Every direct field is read before the Comp loop: each rExtrai replaces the current
        // group, and the loop ends with an empty group, so a field read after it would come back
        // empty.
        pag.vContrato = l.rCampo(tcDe2, "vContrato").asDecimal();
        LerCodigo(l, "indAltoDesemp", pag.indAltoDesemp);
        LerCodigo(l, "indPag", pag.indPag);
        pag.vAdiant = l.rCampo(tcDe2, "vAdiant").asDecimal();
        LerCodigo(l, "indAntecipaAdiant", pag.indAntecipaAdiant);
        LerCodigo(l, "tpAntecip", pag.tpAntecip);
        // The loop stops at the first item index that rExtrai cannot find; a failed call leaves
        // the current group empty.
        for (int j = 1; !l.rExtrai(nivel + 1, "Comp", "", j).empty(); ++j) {
            auto& comp = pag.Comp.New();
            LerCodigo(l, "tpComp", comp.tpComp);
            comp.vComp = l.rCampo(tcDe2, "vComp").asDecimal();
            comp.xComp = l.rTexto("xComp");
        }
        if (pag.indPag == TIndPag::ipPrazo) {
            for (int j = 1; !l.rExtrai(nivel + 1, "infPrazo", "", j).empty(); ++j) {
                auto& prazo = pag.infPrazo.New();
                // rInteiro gives a 64-bit number, and only its int part is kept.
                prazo.nParcela = static_cast<int>(l.rInteiro("nParcela"));
                prazo.dVenc = l.rCampo(tcDat, "dVenc").asDateTime();
                prazo.vParcela = l.rCampo(tcDe2, "vParcela").asDecimal();
            }
        }
        // The same precedence as the writer applies: PIX is read only without a CNPJIPEF, and bank
        // and agency only without either.
        if (!l.rExtrai(nivel + 1, "infBanc").empty()) {
            pag.infBanc.CNPJIPEF = l.rTexto("CNPJIPEF");
            if (pag.infBanc.CNPJIPEF.empty()) {
                pag.infBanc.PIX = l.rTexto("PIX");
            }
            if (pag.infBanc.CNPJIPEF.empty() && pag.infBanc.PIX.empty()) {
                pag.infBanc.codBanco = l.rTexto("codBanco");
                pag.infBanc.codAgencia = l.rTexto("codAgencia");
            }
        }
    }
}

} // namespace varmet::mdfe
