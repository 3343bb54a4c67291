/*
 * Turns a manifest's payment rows into the layout's payment groups. Each row of pagamentos gives
 * one group, filled from its columns. Each group also gets one component and one instalment for
 * every row the two detail sets hold while that payment row is current. Yes/no columns count only
 * "S" as yes, and columns left unset keep the group's defaults.
 */
#include "lifecycle/detail/Pagamentos.h"

#include "data/DataSet.h"
#include "lifecycle/detail/Colunas.h"
#include "mdfe/CodigosMDFe.h"

namespace varmet::lifecycle::detail {

using namespace mdfe;

namespace {

// True only when Aparado gives exactly "S"; "s", "N" and empty all count as no.
bool Sim(const data::Field& f) { return Aparado(f) == "S"; }

} // namespace

void LerPagamentos(data::DataSet& pagamentos, data::DataSet& componentes, data::DataSet& parcelas,
                   TinfPagCollection& destino) {
    for (pagamentos.first(); !pagamentos.eof(); pagamentos.next()) {
        auto& pag = destino.New();
        pag.xNome = Aparado(pagamentos.field("NOME"));
        pag.idEstrangeiro = Aparado(pagamentos.field("ID_ESTRANGEIRO"));
        // The CNPJ/CPF is read only when there is no foreign id, so a group carries one or the
        // other.
        if (pag.idEstrangeiro.empty()) pag.CNPJCPF = Documento(Aparado(pagamentos.field("CNPJCPF")));
        // Both detail sets are rewound and walked whole for every payment row, so at this point
        // they must hold only that payment's rows.
        for (componentes.first(); !componentes.eof(); componentes.next()) {
            auto& comp = pag.Comp.New();
            Ordinal(componentes.field("ID_TIPO"), comp.tpComp, TComp::tcOutros);
            comp.vComp = componentes.field("VALOR").asDecimal();
            comp.xComp = Aparado(componentes.field("DESCRICAO"));
        }
        pag.vContrato = pagamentos.field("VALOR_CONTRATO").asDecimal();
        // Without "S" the indicator is not set to tiNao; it keeps the value New gave it.
        if (Sim(pagamentos.field("ALTO_DESEMPENHO"))) pag.indAltoDesemp = TIndicador::tiSim;
        Ordinal(pagamentos.field("ID_FORMA_PAGAMENTO"), pag.indPag, TIndPag::ipPrazo);
        pag.vAdiant = pagamentos.field("VALOR_ADIANTAMENTO").asDecimal();
        if (Sim(pagamentos.field("ANTECIPA_ADIANTAMENTO"))) pag.indAntecipaAdiant = TIndicador::tiSim;
        for (parcelas.first(); !parcelas.eof(); parcelas.next()) {
            auto& prazo = pag.infPrazo.New();
            prazo.nParcela = parcelas.field("PARCELA").asInteger();
            prazo.dVenc = parcelas.field("VENCIMENTO").asDateTime();
            prazo.vParcela = parcelas.field("VALOR").asDecimal();
        }
        // A null type leaves tpAntecip untouched; otherwise tipo starts at taNaoPermite before
        // Ordinal reads the column.
        const data::Field& antecipacao = pagamentos.field("ID_TIPO_ANTECIPACAO");
        if (!antecipacao.isNull()) {
            TTpAntecip tipo = TTpAntecip::taNaoPermite;
            Ordinal(antecipacao, tipo, TTpAntecip::taPermiteComConfirmacao);
            pag.tpAntecip = tipo;
        }
        pag.infBanc.CNPJIPEF = Documento(Aparado(pagamentos.field("CNPJ_IPEF")));
        pag.infBanc.PIX = Aparado(pagamentos.field("PIX"));
        pag.infBanc.codBanco = Aparado(pagamentos.field("BANCO"));
        pag.infBanc.codAgencia = Aparado(pagamentos.field("AGENCIA"));
    }
}

} // namespace varmet::lifecycle::detail
