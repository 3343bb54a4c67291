// Documents carried, read by the MDF-e reader (infDoc): every list present in each unloading
// municipality, with transport units, seals and dangerous goods.
#include "mdfe/MDFeR.h"

#include "mdfe/CodigosComuns.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/LeituraCodigo.h"
#include "mdfe/TextoXml.h"

#include <charconv>

namespace varmet::mdfe {

using enum TpcnTipoCampo;

namespace {

// The rated quantity of a transport unit: the last qtdRat of its group when it comes after the
// last cargo unit; 0 otherwise.
Decimal quantidadeRateada(std::string_view grupo) {
    // Works on the raw text of one transport unit, using the last occurrence of each tag. Example:
    // "...<infUnidCarga>...<qtdRat>2</qtdRat></infUnidCarga><qtdRat>5</qtdRat>" gives 5. When the
    // only qtdRat lies inside a cargo unit, the last </infUnidCarga> comes after it and the result
    // is 0.
    const auto ultimaCarga = grupo.rfind("</infUnidCarga>");
    const auto abre = grupo.rfind("<qtdRat>");
    const auto fecha = grupo.rfind("</qtdRat>");
    // A missing tag, or a closing tag found before the last opening one, reads as 0 rather than
    // failing.
    if (abre == std::string_view::npos || fecha == std::string_view::npos || fecha < abre) {
        return Decimal();
    }
    if (ultimaCarga != std::string_view::npos && ultimaCarga > fecha) {
        return Decimal();
    }
    // Only more than 4 decimals need rounding; rescaling a whole number up to 4 places could
    // leave the exact range.
    const Decimal quantidade = TextToDecimal(grupo.substr(abre + 8, fecha - abre - 8));
    // Example: 0.123456 has scale 6 and is rounded to 4 places, while 12 and 12.5 pass unchanged.
    return quantidade.scale() > 4 ? quantidade.rounded(4) : quantidade;
}

} // namespace

// Appends one entry per infUnidTransp found at depth nivel, stopping at the first index rExtrai
// cannot find. Its seals and cargo units sit at nivel + 1 and the cargo units' seals at nivel + 2.
// Every document kind in lerInfDoc calls it with 4.
void TMDFeR::lerUnidadesTransporte(int nivel, TinfUnidTranspCTeCollection& unidades) {
    auto& l = Leitor;
    for (int i = 1; !l.rExtrai(nivel, "infUnidTransp", "", i).empty(); ++i) {
        auto& u = unidades.New();
        LerCodigo(l, "tpUnidTransp", u.tpUnidTransp);
        u.idUnidTransp = l.rTexto("idUnidTransp");
        // Read from the unit's own text before the inner loops select seals and cargo units; the
        // helper keeps a cargo unit's qtdRat from being taken as the unit's.
        u.qtdRat = quantidadeRateada(l.Grupo());
        for (int j = 1; !l.rExtrai(nivel + 1, "lacUnidTransp", "", j).empty(); ++j) {
            u.lacUnidTransp.New().nLacre = l.rTexto("nLacre");
        }
        for (int j = 1; !l.rExtrai(nivel + 1, "infUnidCarga", "", j).empty(); ++j) {
            auto& c = u.infUnidCarga.New();
            LerCodigo(l, "tpUnidCarga", c.tpUnidCarga);
            c.idUnidCarga = l.rTexto("idUnidCarga");
            // Here the current group is one cargo unit, so its own qtdRat is read by name.
            c.qtdRat = l.rCampo(tcDe2, "qtdRat").asDecimal();
            for (int k = 1; !l.rExtrai(nivel + 2, "lacUnidCarga", "", k).empty(); ++k) {
                c.lacUnidCarga.New().nLacre = l.rTexto("nLacre");
            }
        }
    }
}

// Dangerous-goods entries at depth nivel; the quantities are kept as text, not parsed.
void TMDFeR::lerPerigosos(int nivel, TPeriCTeCollection& peri) {
    auto& l = Leitor;
    for (int i = 1; !l.rExtrai(nivel, "peri", "", i).empty(); ++i) {
        auto& p = peri.New();
        p.nONU = l.rTexto("nONU");
        p.xNomeAE = l.rTexto("xNomeAE");
        p.xClaRisco = l.rTexto("xClaRisco");
        p.grEmb = l.rTexto("grEmb");
        p.qTotProd = l.rTexto("qTotProd");
        p.qVolTipo = l.rTexto("qVolTipo");
    }
}

// Without an infDoc group, the model's document lists stay as they were. Each municipality gets
// its lists in a fixed order: CT-e, CT, NF-e, NF, then transported MDF-e.
void TMDFeR::lerInfDoc() {
    auto& l = Leitor;
    if (l.rExtrai(1, "infDoc").empty()) {
        return;
    }
    // Example: versao_ 3.00 reads the redelivery indicator, dangerous goods and partial-delivery
    // data, while 1.00 leaves them at their defaults.
    const bool v3 = versao_ >= 3;
    for (int i = 1; !l.rExtrai(2, "infMunDescarga", "", i).empty(); ++i) {
        auto& mun = MDFe.infDoc.infMunDescarga.New();
        mun.cMunDescarga = static_cast<int>(l.rInteiro("cMunDescarga"));
        mun.xMunDescarga = l.rTexto("xMunDescarga");
        for (int j = 1; !l.rExtrai(3, "infCTe", "", j).empty(); ++j) {
            auto& cte = mun.infCTe.New();
            cte.chCTe = l.rTexto("chCTe");
            cte.SegCodBarra = l.rTexto("SegCodBarra");
            if (v3) {
                cte.indReentrega = l.rTexto("indReentrega");
            }
            lerUnidadesTransporte(4, cte.infUnidTransp);
            if (v3) {
                lerPerigosos(4, cte.peri);
                // Both quantities stay 0 when the partial-delivery group is absent.
                if (!l.rExtrai(4, "infEntregaParcial").empty()) {
                    cte.infEntregaParcial.qtdTotal = l.rCampo(tcDe4, "qtdTotal").asDecimal();
                    cte.infEntregaParcial.qtdParcial = l.rCampo(tcDe4, "qtdParcial").asDecimal();
                }
                for (int k = 1; !l.rExtrai(4, "infNFePrestParcial", "", k).empty(); ++k) {
                    cte.infNFePrestParcial.New().chNFe = l.rTexto("chNFe");
                }
                // The indicator stands after the CT-e's own groups.
                l.rExtrai(3, "infCTe", "", j);
                // The nested loops above left another group current; the re-selection on the
                // previous line makes the indicator come from this CT-e.
                LerCodigo(l, "indPrestacaoParcial", cte.indPrestacaoParcial);
            }
        }
        // Paper CT entries carry no layout-3.00 fields.
        for (int j = 1; !l.rExtrai(3, "infCT", "", j).empty(); ++j) {
            auto& ct = mun.infCT.New();
            ct.nCT = l.rTexto("nCT");
            ct.serie = static_cast<int>(l.rInteiro("serie"));
            ct.subser = static_cast<int>(l.rInteiro("subser"));
            ct.dEmi = l.rCampo(tcDat, "dEmi").asDateTime();
            ct.vCarga = l.rCampo(tcDe2, "vCarga").asDecimal();
            lerUnidadesTransporte(4, ct.infUnidTransp);
        }
        for (int j = 1; !l.rExtrai(3, "infNFe", "", j).empty(); ++j) {
            auto& nfe = mun.infNFe.New();
            nfe.chNFe = l.rTexto("chNFe");
            nfe.SegCodBarra = l.rTexto("SegCodBarra");
            if (v3) {
                nfe.indReentrega = l.rTexto("indReentrega");
            }
            lerUnidadesTransporte(4, nfe.infUnidTransp);
            if (v3) {
                lerPerigosos(4, nfe.peri);
            }
        }
        for (int j = 1; !l.rExtrai(3, "infNF", "", j).empty(); ++j) {
            auto& nf = mun.infNF.New();
            nf.CNPJ = l.rTexto("CNPJ");
            nf.UF = l.rTexto("UF");
            const std::string nNF = l.rTexto("nNF");
            // An empty nNF leaves nf.nNF at its default. Anything else must be fully consumed as a
            // number that fits the field, so "12a" or an overflowing value throws with the text in
            // the message.
            if (!nNF.empty()) {
                const auto r = std::from_chars(nNF.data(), nNF.data() + nNF.size(), nf.nNF);
                if (r.ec != std::errc() || r.ptr != nNF.data() + nNF.size()) {
                    throw ErroMDFe("Tag <NNF> com conteúdo inválido. " + nNF);
                }
            }
            nf.serie = static_cast<int>(l.rInteiro("serie"));
            nf.dEmi = l.rCampo(tcDat, "dEmi").asDateTime();
            nf.vNF = l.rCampo(tcDe2, "vNF").asDecimal();
            nf.PIN = static_cast<int>(l.rInteiro("PIN"));
            lerUnidadesTransporte(4, nf.infUnidTransp);
        }
        for (int j = 1; !l.rExtrai(3, "infMDFeTransp", "", j).empty(); ++j) {
            auto& m = mun.infMDFeTransp.New();
            m.chMDFe = l.rTexto("chMDFe");
            if (v3) {
                m.indReentrega = l.rTexto("indReentrega");
            }
            lerUnidadesTransporte(4, m.infUnidTransp);
            if (v3) {
                lerPerigosos(4, m.peri);
            }
        }
    }
}

} // namespace varmet::mdfe
