// Air, water and rail modals of the MDF-e writer.
#include "mdfe/MDFeW.h"

namespace varmet::mdfe {

using enum TpcnTipoCampo;

// Writes the air modal as one fixed sequence that is the same in both layouts. Only dVoo is
// optional. nVoo must be 5 to 9 characters and both aerodrome codes 3 to 4.
void TMDFeW::gerarAereo() {
    auto& g = Gerador;
    const auto& a = MDFe.aereo;
    g.wGrupo("aereo", "#01");
    g.wCampo(tcStr, "#02", "nac", 1, 4, 1, a.nac, "Marca da Nacionalidade da Aeronave");
    g.wCampo(tcStr, "#03", "matr", 1, 6, 1, a.matr, "Marca da Matricula da Aeronave");
    g.wCampo(tcStr, "#04", "nVoo", 5, 9, 1, a.nVoo, "Número do Vôo");
    g.wCampo(tcStr, "#05", "cAerEmb", 3, 4, 1, a.cAerEmb, "Aeródromo de Embarque");
    g.wCampo(tcStr, "#06", "cAerDes", 3, 4, 1, a.cAerDes, "Aeródromo de Destino");
    g.wCampo(tcDat, "#07", "dVoo", 10, 10, 0, a.dVoo, "Data do Vôo");
    g.wGrupo("/aereo");
}

// Writes the water modal, and the layout picks several fields. Layout 1.00 writes CNPJAgeNav,
// while 3.00 writes irin in its place. prtTrans, tpNav, xBalsa, the empty transport units and MMSI
// appear only in 3.00. Each list is written in full before its count is compared with the limit,
// so an excess only raises an alert.
void TMDFeW::gerarAquav() {
    auto& g = Gerador;
    const auto& a = MDFe.aquav;
    g.wGrupo("aquav", "#01");
    if (!v3()) {
        g.wCampo(tcStr, "#02", "CNPJAgeNav", 14, 14, 1, a.CNPJAgeNav, "CNPJ da Agência de Navegação");
    } else {
        g.wCampo(tcStr, "#03", "irin", 1, 10, 1, a.irin, "Irin do navio sempre deverá ser informado");
    }
    g.wCampo(tcStr, "#04", "tpEmb", 2, 2, 1, a.tpEmb, "Tipo de Embarcação");
    g.wCampo(tcStr, "#05", "cEmbar", 1, 10, 1, a.cEmbar, "Código da Embarcação");
    g.wCampo(tcStr, "#06", "xEmbar", 1, 60, 1, a.xEmbar, "Nome da Embarcação");
    g.wCampo(tcStr, "#07", "nViag", 1, 10, 1, a.nViagem, "Número da Viagem");
    g.wCampo(tcStr, "#08", "cPrtEmb", 1, 5, 1, a.cPrtEmb, "Código do Porto de Embarque");
    g.wCampo(tcStr, "#09", "cPrtDest", 1, 5, 1, a.cPrtDest, "Código do Porto de Destino");
    if (v3()) {
        g.wCampo(tcStr, "#10", "prtTrans", 1, 60, 0, a.prtTrans, "Porto de Transbordo");
        g.wCampo(tcStr, "#11", "tpNav", 1, 1, 0, ToCode(a.tpNav), "Tipo de Navegação");
    }
    for (const auto& t : a.infTermCarreg) {
        g.wGrupo("infTermCarreg", "#12");
        g.wCampo(tcStr, "#13", "cTermCarreg", 1, 8, 1, t.cTermCarreg,
                 "Código do Terminal de Carregamento");
        g.wCampo(tcStr, "#13", "xTermCarreg", 1, 60, 1, t.xTermCarreg,
                 "Nome do Terminal de Carregamento");
        g.wGrupo("/infTermCarreg");
    }
    // The terminal lists are limited to 5 each and the convoy list to 30. Going over still writes
    // every item.
    if (a.infTermCarreg.Count() > 5) {
        alertaOcorrencias("#12", "infTermCarreg", 5);
    }
    for (const auto& t : a.infTermDescarreg) {
        g.wGrupo("infTermDescarreg", "#14");
        g.wCampo(tcStr, "#15", "cTermDescarreg", 1, 8, 1, t.cTermDescarreg,
                 "Código do Terminal de Descarregamento");
        g.wCampo(tcStr, "#15", "xTermDescarreg", 1, 60, 1, t.xTermDescarreg,
                 "Nome do Terminal de Descarregamento");
        g.wGrupo("/infTermDescarreg");
    }
    if (a.infTermDescarreg.Count() > 5) {
        alertaOcorrencias("#14", "infTermDescarreg", 5);
    }
    for (const auto& e : a.infEmbComb) {
        g.wGrupo("infEmbComb", "#16");
        g.wCampo(tcStr, "#17", "cEmbComb", 1, 10, 1, e.cEmbComb, "Código da Embarcação do comboio");
        if (v3()) {
            g.wCampo(tcStr, "#18", "xBalsa", 1, 60, 1, e.xBalsa, "Identificador da Balsa");
        }
        g.wGrupo("/infEmbComb");
    }
    if (a.infEmbComb.Count() > 30) {
        alertaOcorrencias("#16", "infEmbComb", 30);
    }
    for (const auto& u : a.infUnidCargaVazia) {
        g.wGrupo("infUnidCargaVazia", "#019");
        g.wCampo(tcStr, "#020", "idUnidCargaVazia", 1, 20, 1, u.idUnidCargaVazia,
                 "Identificação da Unidade de Carga");
        g.wCampo(tcStr, "#021", "tpUnidCargaVazia", 1, 1, 1, ToCode(u.tpUnidCargaVazia),
                 "Tipo de Unidade de Carga");
        g.wGrupo("/infUnidCargaVazia");
    }
    // ">= 1000" against a maximum of 999 means 999 items pass and the 1000th triggers the alert.
    if (a.infUnidCargaVazia.Count() >= 1000) {
        alertaOcorrencias("#19", "infUnidCargaVazia", 999);
    }
    if (v3()) {
        for (const auto& u : a.infUnidTranspVazia) {
            g.wGrupo("infUnidTranspVazia", "#022");
            g.wCampo(tcStr, "#023", "idUnidTranspVazia", 1, 20, 1, u.idUnidTranspVazia,
                     "Identificação da Unidade de Transporte");
            g.wCampo(tcStr, "#024", "tpUnidTranspVazia", 1, 1, 1, ToCode(u.tpUnidTranspVazia),
                     "Tipo de Unidade de Transporte");
            // Empty transport units are road tractors or trailers only.
            if (u.tpUnidTranspVazia != TpcnUnidTransp::utRodoTracao &&
                u.tpUnidTranspVazia != TpcnUnidTransp::utRodoReboque) {
                // The unit is still written with its code; the alert is the only effect of a code
                // that is neither tractor nor trailer.
                g.wAlerta("#024", "tpUnidTranspVazia", "Tipo de Unidade de Transporte",
                          "Conteúdo inválido");
            }
            g.wGrupo("/infUnidTranspVazia");
        }
        if (a.infUnidTranspVazia.Count() >= 1000) {
            alertaOcorrencias("#22", "infUnidTranspVazia", 999);
        }
        // Optional, but when present it must be exactly 9 characters.
        g.wCampo(tcStr, "#", "MMSI", 9, 9, 0, a.MMSI, "Maritime Mobile Service Identify");
    }
    g.wGrupo("/aquav");
}

// Writes the rail modal: first the trem group with the train's data, then one vag group per wagon.
// qVag is written as given and is never compared with the number of vag items.
void TMDFeW::gerarFerrov() {
    auto& g = Gerador;
    const auto& f = MDFe.ferrov;
    g.wGrupo("ferrov", "#01");
    g.wGrupo("trem", "#02");
    g.wCampo(tcStr, "#03", "xPref", 1, 10, 1, f.xPref, "Prefixo do Trem");
    if (v3()) {
        // Optional in the 3.00a layout.
        if (f.dhTrem.milliseconds() > 0) {
            // In 3.00 the release time goes out as text with its time zone, fixed at 25
            // characters. It is written only when milliseconds() is above zero, so an unset value
            // leaves the field out.
            g.wCampo(tcStr, "#04", "dhTrem", 25, 25, 0, dataHoraComFuso(f.dhTrem),
                     "Data e Hora de liberação do Trem na origem");
        }
    } else {
        // Layout 1.00 always passes dhTrem, as a 19-character tcDatHor field with occurrence 0.
        g.wCampo(tcDatHor, "#04", "dhTrem", 19, 19, 0, f.dhTrem,
                 "Data e Hora de liberação do Trem na origem");
    }
    g.wCampo(tcStr, "#05", "xOri", 1, 3, 1, f.xOri, "Origem do Trem");
    g.wCampo(tcStr, "#06", "xDest", 1, 3, 1, f.xDest, "Destino do Trem");
    g.wCampo(tcInt, "#07", "qVag", 1, 3, 1, f.qVag, "Quantidade de vagões carregados");
    g.wGrupo("/trem");
    for (const auto& v : f.vag) {
        g.wGrupo("vag", "#08");
        // These three fields depend on MDFe.infMDFe.versao of the model, not on VersaoDF like the
        // rest of the writer. So they follow whatever version number the document carries.
        if (MDFe.infMDFe.versao >= 3) {
            g.wCampo(tcDe3, "#09", "pesoBC", 1, 7, 1, v.pesoBC, "****");
            g.wCampo(tcDe3, "#10", "pesoR", 1, 7, 1, v.pesoR, "****");
            g.wCampo(tcStr, "#11", "tpVag", 1, 3, 0, v.tpVag, "****");
        }
        g.wCampo(tcStr, "#12", "serie", 3, 3, 1, v.serie, "Número de série");
        g.wCampo(tcInt, "#13", "nVag", 1, 8, 1, v.nVag, "Número de Identificação do vagão");
        g.wCampo(tcInt, "#14", "nSeq", 1, 3, 0, v.nSeq, "Sequência do vagão na composição");
        g.wCampo(tcDe3, "#15", "TU", 1, 7, 1, v.TU, "Tonelada Útil");
        g.wGrupo("/vag");
    }
    // Limit of 990 wagons, checked after all of them have been written.
    if (f.vag.Count() > 990) {
        alertaOcorrencias("#08", "vag", 990);
    }
    g.wGrupo("/ferrov");
}

} // namespace varmet::mdfe
