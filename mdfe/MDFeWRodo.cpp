// Road modal of the MDF-e writer: agency data (CIOT, contractors, toll vouchers, payments),
// vehicles, owners, drivers and seals.
#include "mdfe/MDFeW.h"

#include "mdfe/InfPagXml.h"
#include "mdfe/TextoXml.h"
#include "mdfe/UF.h"

namespace varmet::mdfe {

using enum TpcnTipoCampo;

namespace {

// Descriptions shared by the RNTRC and CIOT fields, which are written both directly under rodo and
// inside infANTT, so each text is defined once.
constexpr std::string_view kRNTRC = "Registro Nacional de Transportadores Rodoviários de Carga";
constexpr std::string_view kCIOT = "Código Identificador da Operação de Transporte";

} // namespace

// Writes the rodo group. Under v3() RNTRC and CIOT move into infANTT through gerarInfANTT, and the
// toll vouchers go with them. Otherwise both fields sit directly under rodo and valePed follows
// the trailers. The calls run in the order the group's children are emitted: agency data, traction
// vehicle, trailers, vouchers, codAgPorto, then seals. Reordering the calls would reorder the
// output.
void TMDFeW::gerarRodo() {
    auto& g = Gerador;
    const auto& rodo = MDFe.rodo;
    g.wGrupo("rodo", "#01");
    if (v3()) {
        gerarInfANTT();
    } else {
        g.wCampo(tcStr, "#02", "RNTRC", 8, 8, 0, DigitsOnly(rodo.RNTRC), kRNTRC);
        g.wCampo(tcStr, "#03", "CIOT", 12, 12, 0, rodo.CIOT, kCIOT);
    }
    gerarVeicTracao();
    gerarVeicReboque();
    if (!v3()) {
        gerarValePed(rodo.valePed);
    }
    g.wCampo(tcStr, "#45", "codAgPorto", 1, 16, 0, rodo.codAgPorto,
             "Código de Agendamento no Porto");
    if (v3()) {
        for (const auto& lacre : rodo.lacRodo) {
            g.wGrupo("lacRodo", "#57");
            g.wCampo(tcStr, "#58", "nLacre", 1, 20, 1, lacre.nLacre, "Número dos Lacres");
            g.wGrupo("/lacRodo");
        }
        // The count is checked only after every seal has been written, so an excess does not drop
        // anything. For example, 991 seals give 991 lacRodo groups followed by one
        // alertaOcorrencias call with the limit 990.
        if (rodo.lacRodo.Count() > 990) {
            alertaOcorrencias("#57", "lacRodo", 990);
        }
    }
    g.wGrupo("/rodo");
}

// Writes the agency group: RNTRC, one infCIOT per CIOT entry, the toll vouchers, one
// infContratante per contractor, then one infPag per payment. Each list gets the same
// after-the-fact 990 occurrence check.
void TMDFeW::gerarInfANTT() {
    auto& g = Gerador;
    const auto& antt = MDFe.rodo.infANTT;
    // Returns before opening the group when every part is empty, so a document with no agency data
    // gets no empty infANTT element. Any single filled part, for example only RNTRC, makes the
    // whole group appear.
    if (antt.RNTRC.empty() && antt.infCIOT.Empty() && antt.valePed.disp.Empty() &&
        antt.infContratante.Empty() && antt.infPag.Empty()) {
        return;
    }
    g.wGrupo("infANTT", "#02");
    g.wCampo(tcStr, "#02", "RNTRC", 8, 8, 0, DigitsOnly(antt.RNTRC), kRNTRC);
    for (const auto& ciot : antt.infCIOT) {
        g.wGrupo("infCIOT", "#04");
        g.wCampo(tcStr, "#05", "CIOT", 12, 12, 0, ciot.CIOT, kCIOT);
        g.wCampoCNPJCPF("#06", "#07", ciot.CNPJCPF);
        g.wGrupo("/infCIOT");
    }
    if (antt.infCIOT.Count() > 990) {
        alertaOcorrencias("#04", "infCIOT", 990);
    }
    // gerarValePed returns early when there are no dispositions, so valePed shows up here only
    // when at least one disp exists.
    gerarValePed(antt.valePed);
    for (const auto& c : antt.infContratante) {
        g.wGrupo("infContratante", "#15");
        g.wCampo(tcStr, "#", "xNome", 2, 60, 0, c.xNome, "Razão Social ou Nome");
        // A foreign identifier takes precedence: when idEstrangeiro is filled, CNPJCPF is not
        // written even if it also holds a value.
        if (!c.idEstrangeiro.empty()) {
            g.wCampo(tcStr, "#", "idEstrangeiro", 2, 20, 0, c.idEstrangeiro, "***");
        } else {
            g.wCampoCNPJCPF("#16", "#17", c.CNPJCPF);
        }
        // The contract group is written only when Informado() reports it filled. A zero global
        // value is still written, and a warning is added next to it.
        if (c.infContrato.Informado()) {
            g.wGrupo("infContrato", "#");
            g.wCampo(tcStr, "#", "NroContrato", 2, 20, 1, c.infContrato.NroContrato,
                     "Número do contrato");
            g.wCampo(tcDe2, "#", "vContratoGlobal", 1, 15, 1, c.infContrato.vContratoGlobal,
                     "Valor global do contrato");
            if (c.infContrato.vContratoGlobal.isZero()) {
                g.wAlerta("#", "vContratoGlobal", "Valor global do contrato",
                          "Nenhum valor informado");
            }
            g.wGrupo("/infContrato");
        }
        g.wGrupo("/infContratante");
    }
    if (antt.infContratante.Count() > 990) {
        alertaOcorrencias("#15", "infContratante", 990);
    }
    for (const auto& pag : antt.infPag) {
        gerarInfPag(pag);
    }
    if (antt.infPag.Count() > 990) {
        alertaOcorrencias("#", "infPag", 990);
    }
    g.wGrupo("/infANTT");
}

// Shared by both layouts. gerarRodo calls it with rodo.valePed outside v3, and gerarInfANTT calls
// it with infANTT.valePed under v3, so the v3() tests inside decide which extra fields appear.
// Nothing is written when disp is empty.
void TMDFeW::gerarValePed(const TvalePed& valePed) {
    auto& g = Gerador;
    if (valePed.disp.Empty()) {
        return;
    }
    constexpr std::string_view kPagador = "CNPJ do responsável pelo pagamento do Vale-Pedágio";
    g.wGrupo("valePed", "#23");
    for (const auto& disp : valePed.disp) {
        g.wGrupo("disp", "#24");
        g.wCampo(tcStr, "#25", "CNPJForn", 14, 14, 1, disp.CNPJForn,
                 "CNPJ da empresa fornecedora do Vale-Pedágio");
        // Under v3 the payer's element name follows the value's length: exactly 14 characters
        // gives CNPJPg, any other length gives CPFPg (an 11-digit CPF, for example). Before v3 the
        // value is written as CNPJPg whatever its length.
        if (!v3() || disp.CNPJPg.size() == 14) {
            g.wCampo(tcStr, "#26", "CNPJPg", 14, 14, 0, disp.CNPJPg, kPagador);
        } else {
            g.wCampo(tcStr, "#26", "CPFPg", 11, 11, 0, disp.CNPJPg, kPagador);
        }
        // The purchase number is optional in the layout.
        g.wCampo(tcStr, "#27", "nCompra", 1, 20, 0, disp.nCompra, "Número do comprovante de compra");
        if (v3()) {
            g.wCampo(tcDe2, "#20", "vValePed", 1, 15, 1, disp.vValePed, "Valor do Vale-Pedagio");
            // tpValePed is optional; it is written only when the optional holds a value.
            if (disp.tpValePed) {
                g.wCampo(tcStr, "#", "tpValePed", 2, 2, 0, ToCode(*disp.tpValePed),
                         "Tipo do Vale Pedagio");
            }
        }
        g.wGrupo("/disp");
    }
    if (valePed.disp.Count() > 990) {
        alertaOcorrencias("#24", "disp", 990);
    }
    // The vehicle combination category comes after all disp groups, still inside valePed, and only
    // under v3 when set.
    if (v3() && valePed.categCombVeic) {
        g.wCampo(tcStr, "#", "categCombVeic", 2, 2, 0, ToCode(*valePed.categCombVeic),
                 "Categoria de Combinação Veicular");
    }
    g.wGrupo("/valePed");
}

// Forwards each payment to the shared GerarInfPag writer with this object's Gerador.
void TMDFeW::gerarInfPag(const TinfPagCollectionItem& pag) { GerarInfPag(Gerador, pag, true, true); }

// Writes the owner of a vehicle. The reboque flag selects the trailer's or the traction vehicle's
// field numbers. The group is skipped when CNPJCPF, RNTRC and xNome are all empty; IE is not
// considered, so an owner with only an IE yields no prop group.
void TMDFeW::gerarProp(const Tprop& prop, bool reboque) {
    auto& g = Gerador;
    if (prop.CNPJCPF.empty() && prop.RNTRC.empty() && prop.xNome.empty()) {
        return;
    }
    // Field numbers of the owner of the traction vehicle and of a trailer.
    struct Ids {
        const char *grupo, *cnpj, *cpf, *rntrc, *nome, *ie, *uf, *tpProp;
    };
    // The same group has different numbers in the two vehicles: a trailer's owner is "#30" with
    // CNPJ "#31", while the traction vehicle's owner is "#32" with CNPJ "#11".
    const Ids ids = reboque ? Ids{"#30", "#31", "#32", "#33", "#34", "#35", "#36", "#37"}
                            : Ids{"#32", "#11", "#12", "#13", "#14", "#15", "#16", "#17"};
    g.wGrupo("prop", ids.grupo);
    g.wCampoCNPJCPF(ids.cnpj, ids.cpf, prop.CNPJCPF);
    g.wCampo(tcStr, ids.rntrc, "RNTRC", 8, 8, 1, DigitsOnly(prop.RNTRC), kRNTRC);
    g.wCampo(tcStr, ids.nome, "xNome", 2, 60, 1, prop.xNome, "Razão Social ou Nome");
    // IE takes one of four forms: the exact text "ISENTO" kept literally; a value starting with
    // "PR" written as "PR" plus DigitsOnly of the value; any other non-empty value passed through
    // DigitsOnly; and an empty value, which still writes an empty IE element.
    if (prop.IE == "ISENTO") {
        g.wCampo(tcStr, ids.ie, "IE", 0, 14, 1, "ISENTO", "Inscrição Estadual");
    } else if (prop.IE.starts_with("PR")) {
        // A rural producer of Paraná keeps the letters of its registration.
        g.wCampo(tcStr, ids.ie, "IE", 6, 10, 1, "PR" + DigitsOnly(prop.IE), "Inscrição Estadual");
    } else if (!prop.IE.empty()) {
        g.wCampo(tcStr, ids.ie, "IE", 2, 14, 1, DigitsOnly(prop.IE), "Inscrição Estadual");
    } else {
        g.wCampo(tcStr, ids.ie, "IE", 0, 14, 1, "", "Inscrição Estadual");
    }
    g.wCampo(tcStr, ids.uf, "UF", 2, 2, 1, prop.UF, "Código do UF (Unidade da Federação)");
    // UF is written before it is checked, so an invalid abbreviation still appears in the output
    // and only gains a warning.
    if (!IsValidStateAbbrev(prop.UF)) {
        g.wAlerta(ids.uf, "UF", "Sigla da UF", "Conteúdo inválido");
    }
    g.wCampo(tcStr, ids.tpProp, "tpProp", 1, 1, 1, ToCode(prop.tpProp), "Tipo de Proprietário");
    g.wGrupo("/prop");
}

// Writes the single traction vehicle, always present in rodo: identification and capacities, then
// the owner via gerarProp(false), the drivers, wheel type, body type and UF.
void TMDFeW::gerarVeicTracao() {
    auto& g = Gerador;
    const auto& v = MDFe.rodo.veicTracao;
    g.wGrupo("veicTracao", "#04");
    g.wCampo(tcStr, "#05", "cInt", 1, 10, 0, v.cInt, "Código interno do veículo");
    g.wCampo(tcStr, "#06", "placa", 1, 7, 1, v.placa, "Placa do Veículo");
    g.wCampo(tcStr, "#06a", "RENAVAM", 9, 11, 0, v.RENAVAM, "RENAVAM");
    g.wCampo(tcInt, "#07", "tara", 1, 6, 1, v.tara, "Tara em KG");
    g.wCampo(tcInt, "#08", "capKG", 1, 6, 0, v.capKG, "Capacidade em KG");
    g.wCampo(tcInt, "#09", "capM3", 1, 3, 0, v.capM3, "Capacidade em m3");
    gerarProp(v.prop, false);
    for (const auto& c : v.condutor) {
        g.wGrupo("condutor", "#18");
        g.wCampo(tcStr, "#19", "xNome", 2, 60, 1, c.xNome, "Razão Social ou Nome");
        g.wCampo(tcStr, "#20", "CPF", 11, 11, 1, c.CPF, "CPF");
        g.wGrupo("/condutor");
    }
    // Drivers past the tenth are still written; the check only reports the excess afterwards.
    if (v.condutor.Count() > 10) {
        alertaOcorrencias("#18", "condutor", 10);
    }
    // The wheel type is written first; under v3 trNaoAplicavel then adds a warning without
    // removing the field.
    g.wCampo(tcStr, "#21", "tpRod", 2, 2, 1, ToCode(v.tpRod), "Tipo de Rodado");
    // "Not applicable" is no wheel type of the 3.00 layout.
    if (v3() && v.tpRod == TpcteTipoRodado::trNaoAplicavel) {
        g.wAlerta("#21", "tpRod", "Tipo de Rodado", "Conteúdo inválido");
    }
    g.wCampo(tcStr, "#22", "tpCar", 2, 2, 1, ToCode(v.tpCar), "Tipo de Carroceria");
    // The vehicle's licensing state is optional in the 3.00a layout.
    g.wCampo(tcStr, "#23", "UF", 2, 2, v3() ? 0 : 1, v.UF, "Código do UF (Unidade da Federação)");
    g.wGrupo("/veicTracao");
}

// Writes one veicReboque group per trailer, and no group at all when the list is empty. Each
// trailer's owner uses the trailer field numbers. More than three trailers are all written before
// the occurrence alert.
void TMDFeW::gerarVeicReboque() {
    auto& g = Gerador;
    const auto& reboques = MDFe.rodo.veicReboque;
    for (const auto& r : reboques) {
        g.wGrupo("veicReboque", "#24");
        g.wCampo(tcStr, "#25", "cInt", 1, 10, 0, r.cInt, "Código interno do veículo");
        g.wCampo(tcStr, "#26", "placa", 1, 7, 1, r.placa, "Placa do Veículo");
        g.wCampo(tcStr, "#26a", "RENAVAM", 9, 11, 0, r.RENAVAM, "RENAVAM");
        g.wCampo(tcInt, "#27", "tara", 1, 6, 1, r.tara, "Tara em KG");
        g.wCampo(tcInt, "#28", "capKG", 1, 6, 1, r.capKG, "Capacidade em KG");
        g.wCampo(tcInt, "#29", "capM3", 1, 3, 0, r.capM3, "Capacidade em m3");
        gerarProp(r.prop, true);
        g.wCampo(tcStr, "#38", "tpCar", 2, 2, 1, ToCode(r.tpCar), "Tipo de Carroceria");
        g.wCampo(tcStr, "#39", "UF", 2, 2, v3() ? 0 : 1, r.UF,
                 "Código do UF (Unidade da Federação)");
        g.wGrupo("/veicReboque");
    }
    if (reboques.Count() > 3) {
        alertaOcorrencias("#15", "veicReboque", 3);
    }
}

} // namespace varmet::mdfe
