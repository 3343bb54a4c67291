// Modal groups of the MDF-e reader: road (agency data, vehicles, owners, drivers, seals, toll
// vouchers), air, water and rail.
#include "mdfe/MDFeR.h"

#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/InfPagXml.h"
#include "mdfe/LeituraCodigo.h"
#include "mdfe/TextoXml.h"

namespace varmet::mdfe {

using enum TpcnTipoCampo;

// Each modal group is checked on its own, so a document carrying several of them fills each
// matching part of the model. An absent infModal leaves all four untouched.
void TMDFeR::lerInfModal() {
    auto& l = Leitor;
    if (l.rExtrai(1, "infModal").empty()) {
        return;
    }
    if (!l.rExtrai(2, "rodo").empty()) {
        lerRodo();
    }
    if (!l.rExtrai(2, "aereo").empty()) {
        lerAereo();
    }
    if (!l.rExtrai(2, "aquav").empty()) {
        lerAquav();
    }
    if (!l.rExtrai(2, "ferrov").empty()) {
        lerFerrov();
    }
}

void TMDFeR::lerRodo() {
    auto& l = Leitor;
    auto& rodo = MDFe.rodo;
    // The stop tag keeps an owner's RNTRC out.
    rodo.RNTRC = l.rTexto("RNTRC", "prop");
    rodo.CIOT = l.rTexto("CIOT");
    rodo.codAgPorto = l.rTexto("codAgPorto");
    // Seals, the 3.00 agency group and the vehicles are located by depth: 3 for rodo's children,
    // and 4 and 5 for what infANTT nests.
    for (int i = 1; !l.rExtrai(3, "lacRodo", "", i).empty(); ++i) {
        rodo.lacRodo.New().nLacre = l.rTexto("nLacre");
    }
    // Read only for layout 3.00 or later; a 1.00 document keeps its RNTRC and CIOT on rodo itself.
    if (versao_ >= 3 && !l.rExtrai(3, "infANTT").empty()) {
        auto& antt = rodo.infANTT;
        antt.RNTRC = l.rTexto("RNTRC");
        for (int i = 1; !l.rExtrai(4, "infCIOT", "", i).empty(); ++i) {
            auto& ciot = antt.infCIOT.New();
            ciot.CIOT = l.rTexto("CIOT");
            ciot.CNPJCPF = l.rCampoCNPJCPF();
        }
        if (!l.rExtrai(4, "valePed").empty()) {
            for (int i = 1; !l.rExtrai(5, "disp", "", i).empty(); ++i) {
                auto& disp = antt.valePed.disp.New();
                disp.CNPJForn = l.rTexto("CNPJForn");
                disp.CNPJPg = l.rTexto("CNPJPg");
                // The payer may be a company or a person. A CPF lands in the same field when
                // CNPJPg is absent, and the field's length then tells them apart.
                if (disp.CNPJPg.empty()) {
                    disp.CNPJPg = l.rTexto("CPFPg");
                }
                disp.nCompra = l.rTexto("nCompra");
                disp.vValePed = l.rCampo(tcDe2, "vValePed").asDecimal();
                LerCodigo(l, "tpValePed", disp.tpValePed);
            }
            // After the vouchers: the group's own field.
            l.rExtrai(4, "valePed");
            // The voucher loop leaves a disp group selected; the re-selection on the previous line
            // brings categCombVeic back into reach.
            LerCodigo(l, "categCombVeic", antt.valePed.categCombVeic);
        }
        for (int i = 1; !l.rExtrai(4, "infContratante", "", i).empty(); ++i) {
            auto& c = antt.infContratante.New();
            c.xNome = l.rTexto("xNome");
            c.idEstrangeiro = l.rTexto("idEstrangeiro");
            // A foreign contracting party is identified by idEstrangeiro alone; CNPJCPF is read
            // only when that is empty.
            if (c.idEstrangeiro.empty()) {
                c.CNPJCPF = l.rCampoCNPJCPF();
            }
            // An absent contract group leaves the number empty and the global value 0.
            if (!l.rExtrai(5, "infContrato").empty()) {
                c.infContrato.NroContrato = l.rTexto("NroContrato");
                c.infContrato.vContratoGlobal = l.rCampo(tcDe2, "vContratoGlobal").asDecimal();
            }
        }
        // Payments use the shared reader, given the depth of infPag.
        LerInfPag(l, 4, antt.infPag);
    }
    lerVeiculo(false);
    lerVeiculo(true);
    // Layout 1.00 keeps the toll vouchers directly under rodo (depth 3) and reads only supplier,
    // payer and purchase number; value and type stay unset.
    if (versao_ < 3 && !l.rExtrai(3, "valePed").empty()) {
        for (int i = 1; !l.rExtrai(4, "disp", "", i).empty(); ++i) {
            auto& disp = rodo.valePed.disp.New();
            disp.CNPJForn = l.rTexto("CNPJForn");
            disp.CNPJPg = l.rTexto("CNPJPg");
            disp.nCompra = l.rTexto("nCompra");
        }
    }
}

namespace {

// The vehicle's own UF. When an owner group comes first, its UF precedes the vehicle's, which is
// the first UF element after the body type.
std::string ufDoVeiculo(TLeitor& l) {
    // Without an owner group, the first UF in the vehicle group is the vehicle's. Example:
    // "...<prop>...<UF>PR</UF></prop>...<tpCar>02</tpCar><UF>SC</UF>" gives SC, whereas the first
    // UF in the text is the owner's PR.
    const std::string_view grupo = l.Grupo();
    if (grupo.find("<prop>") == std::string::npos) {
        return l.rTexto("UF");
    }
    const auto tpCar = grupo.find("</tpCar>");
    // With no body type closed in the text, or no UF after it, the UF stays empty.
    if (tpCar == std::string::npos) {
        return {};
    }
    const auto abre = grupo.find("<UF>", tpCar);
    // fecha is set to npos when abre is, so the single check below covers both missing tags.
    const auto fecha = abre == std::string::npos ? abre : grupo.find("</UF>", abre);
    if (fecha == std::string::npos) {
        return {};
    }
    // The offset 4 is the length of "<UF>"; entity references in the content are decoded.
    return DecodeXmlText(std::string_view(grupo).substr(abre + 4, fecha - abre - 4));
}

} // namespace

// Reads from the prop group the caller has just selected; it is called only after rExtrai found
// one.
void TMDFeR::lerProp(Tprop& prop) {
    auto& l = Leitor;
    prop.CNPJCPF = l.rCampoCNPJCPF();
    prop.RNTRC = l.rTexto("RNTRC");
    prop.xNome = l.rTexto("xNome");
    prop.IE = l.rTexto("IE");
    prop.UF = l.rTexto("UF");
    LerCodigo(l, "tpProp", prop.tpProp);
}

// reboque selects the path: true appends every veicReboque, and false fills the single traction
// vehicle.
void TMDFeR::lerVeiculo(bool reboque) {
    auto& l = Leitor;
    if (reboque) {
        for (int i = 1; !l.rExtrai(3, "veicReboque", "", i).empty(); ++i) {
            auto& r = MDFe.rodo.veicReboque.New();
            r.cInt = l.rTexto("cInt");
            r.placa = l.rTexto("placa");
            r.RENAVAM = l.rTexto("RENAVAM");
            r.tara = static_cast<int>(l.rInteiro("tara"));
            r.capKG = static_cast<int>(l.rInteiro("capKG"));
            r.capM3 = static_cast<int>(l.rInteiro("capM3"));
            LerCodigo(l, "tpCar", r.tpCar);
            // The UF is taken before prop is selected, while the vehicle is still the current
            // group.
            r.UF = ufDoVeiculo(l);
            if (!l.rExtrai(4, "prop").empty()) {
                lerProp(r.prop);
            }
        }
        return;
    }
    // A traction vehicle under either tag name fills veicTracao. veicPrincipal is looked for only
    // when veicTracao is absent, and with neither the method returns without change.
    if (l.rExtrai(3, "veicTracao").empty() && l.rExtrai(3, "veicPrincipal").empty()) {
        return;
    }
    auto& v = MDFe.rodo.veicTracao;
    v.cInt = l.rTexto("cInt");
    v.placa = l.rTexto("placa");
    v.RENAVAM = l.rTexto("RENAVAM");
    v.tara = static_cast<int>(l.rInteiro("tara"));
    v.capKG = static_cast<int>(l.rInteiro("capKG"));
    v.capM3 = static_cast<int>(l.rInteiro("capM3"));
    // tpRod exists only for the traction vehicle; trailers have a body type alone.
    LerCodigo(l, "tpRod", v.tpRod);
    LerCodigo(l, "tpCar", v.tpCar);
    v.UF = ufDoVeiculo(l);
    if (!l.rExtrai(4, "prop").empty()) {
        lerProp(v.prop);
    }
    for (int i = 1; !l.rExtrai(4, "condutor", "", i).empty(); ++i) {
        auto& c = v.condutor.New();
        c.xNome = l.rTexto("xNome");
        c.CPF = l.rTexto("CPF");
    }
}

void TMDFeR::lerAereo() {
    auto& l = Leitor;
    auto& a = MDFe.aereo;
    a.nac = l.rTexto("nac");
    a.matr = l.rTexto("matr");
    a.nVoo = l.rTexto("nVoo");
    a.cAerEmb = l.rTexto("cAerEmb");
    a.cAerDes = l.rTexto("cAerDes");
    a.dVoo = l.rCampo(tcDat, "dVoo").asDateTime();
}

void TMDFeR::lerAquav() {
    auto& l = Leitor;
    auto& a = MDFe.aquav;
    a.CNPJAgeNav = l.rTexto("CNPJAgeNav");
    a.irin = l.rTexto("irin");
    a.tpEmb = l.rTexto("tpEmb");
    a.cEmbar = l.rTexto("cEmbar");
    a.xEmbar = l.rTexto("xEmbar");
    // The model field nViagem is read from the tag nViag.
    a.nViagem = l.rTexto("nViag");
    a.cPrtEmb = l.rTexto("cPrtEmb");
    a.cPrtDest = l.rTexto("cPrtDest");
    a.prtTrans = l.rTexto("prtTrans");
    LerCodigo(l, "tpNav", a.tpNav);
    for (int i = 1; !l.rExtrai(3, "infTermCarreg", "", i).empty(); ++i) {
        auto& t = a.infTermCarreg.New();
        t.cTermCarreg = l.rTexto("cTermCarreg");
        t.xTermCarreg = l.rTexto("xTermCarreg");
    }
    for (int i = 1; !l.rExtrai(3, "infTermDescarreg", "", i).empty(); ++i) {
        auto& t = a.infTermDescarreg.New();
        t.cTermDescarreg = l.rTexto("cTermDescarreg");
        t.xTermDescarreg = l.rTexto("xTermDescarreg");
    }
    for (int i = 1; !l.rExtrai(3, "infEmbComb", "", i).empty(); ++i) {
        auto& e = a.infEmbComb.New();
        e.cEmbComb = l.rTexto("cEmbComb");
        e.xBalsa = l.rTexto("xBalsa");
    }
    for (int i = 1; !l.rExtrai(3, "infUnidCargaVazia", "", i).empty(); ++i) {
        auto& u = a.infUnidCargaVazia.New();
        u.idUnidCargaVazia = l.rTexto("idUnidCargaVazia");
        LerCodigo(l, "tpUnidCargaVazia", u.tpUnidCargaVazia);
    }
    for (int i = 1; !l.rExtrai(3, "infUnidTranspVazia", "", i).empty(); ++i) {
        auto& u = a.infUnidTranspVazia.New();
        u.idUnidTranspVazia = l.rTexto("idUnidTranspVazia");
        LerCodigo(l, "tpUnidTranspVazia", u.tpUnidTranspVazia);
    }
    // The lists above leave their last group selected; re-selecting aquav lets MMSI, which follows
    // them, be read.
    l.rExtrai(2, "aquav");
    a.MMSI = l.rTexto("MMSI");
}

void TMDFeR::lerFerrov() {
    auto& l = Leitor;
    auto& f = MDFe.ferrov;
    // Train data is optional: without the trem group its fields keep their defaults, while the
    // wagons are still read.
    if (!l.rExtrai(3, "trem").empty()) {
        f.xPref = l.rTexto("xPref");
        f.dhTrem = l.rCampo(tcDatHor, "dhTrem").asDateTime();
        f.xOri = l.rTexto("xOri");
        f.xDest = l.rTexto("xDest");
        f.qVag = static_cast<int>(l.rInteiro("qVag"));
    }
    for (int i = 1; !l.rExtrai(3, "vag", "", i).empty(); ++i) {
        auto& v = f.vag.New();
        // Weights and TU are three-decimal fields.
        v.pesoBC = l.rCampo(tcDe3, "pesoBC").asDecimal();
        v.pesoR = l.rCampo(tcDe3, "pesoR").asDecimal();
        v.tpVag = l.rTexto("tpVag");
        v.serie = l.rTexto("serie");
        v.nVag = static_cast<int>(l.rInteiro("nVag"));
        v.nSeq = static_cast<int>(l.rInteiro("nSeq"));
        v.TU = l.rCampo(tcDe3, "TU").asDecimal();
    }
}

} // namespace varmet::mdfe
