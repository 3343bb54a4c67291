/*
 * Writes and reads the NFF request and PAA groups through the shared generator and reader. Each
 * writer emits nothing when its group's key field is empty. Each reader fills the model only when
 * its group is found at the given level.
 */
#include "mdfe/NFFXml.h"

namespace varmet::mdfe {

using enum TpcnTipoCampo;

void GerarInfSolicNFF(TGerador& g, const TinfSolicNFF& solic) {
    if (solic.xSolic.empty()) {
        return;
    }
    g.wGrupo("infSolicNFF", "#");
    g.wCampo(tcStr, "#", "xSolic", 2, 8000, 1, solic.xSolic, "Solicitação do pedido da NFF");
    g.wGrupo("/infSolicNFF");
}

void GerarInfPAA(TGerador& g, const TinfPAA& paa) {
    if (paa.CNPJPAA.empty()) {
        return;
    }
    const auto& s = paa.PAASignature;
    g.wGrupo("infPAA", "#");
    g.wCampo(tcStr, "#", "CNPJPAA", 14, 14, 1, paa.CNPJPAA, "CNPJ da PAA");
    // Nesting: infPAA holds CNPJPAA and PAASignature, which holds SignatureValue and RSAKeyValue.
    // The groups close in reverse order.
    g.wGrupo("PAASignature", "#");
    g.wCampo(tcStr, "#", "SignatureValue", 1, 8000, 1, s.SignatureValue, "Assinatura da PAA");
    g.wGrupo("RSAKeyValue", "#");
    g.wCampo(tcStr, "#", "Modulus", 1, 8000, 1, s.RSAKeyValue.Modulus, "Módulo da chave da PAA");
    g.wCampo(tcStr, "#", "Exponent", 1, 100, 1, s.RSAKeyValue.Exponent,
             "Expoente da chave da PAA");
    g.wGrupo("/RSAKeyValue");
    g.wGrupo("/PAASignature");
    g.wGrupo("/infPAA");
}

void LerInfSolicNFF(TLeitor& l, int nivel, TinfSolicNFF& solic) {
    if (!l.rExtrai(nivel, "infSolicNFF").empty()) {
        solic.xSolic = l.rTexto("xSolic");
    }
}

void LerInfPAA(TLeitor& l, int nivel, TinfPAA& paa) {
    if (l.rExtrai(nivel, "infPAA").empty()) {
        return;
    }
    paa.CNPJPAA = l.rTexto("CNPJPAA");
    // PAASignature sits inside infPAA, so it is read one level deeper. Without it, only CNPJPAA is
    // kept.
    if (l.rExtrai(nivel + 1, "PAASignature").empty()) {
        return;
    }
    paa.PAASignature.SignatureValue = l.rTexto("SignatureValue");
    paa.PAASignature.RSAKeyValue.Modulus = l.rTexto("Modulus");
    paa.PAASignature.RSAKeyValue.Exponent = l.rTexto("Exponent");
}

} // namespace varmet::mdfe
