/*
 * Writes the service-status request and reads its answer. The request's root name and namespace
 * come from tagGrupoMsg and NameSpace, and the answer's root name comes from sufixo_. LerXml
 * rebuilds the object with the same suffix, keeps the reader, and reads flat fields only.
 */
#include "engine/ConsStatServ.h"

#include "engine/LeituraMensagem.h"

#include <utility>

namespace varmet::engine {

using mdfe::TpcnTipoCampo;

bool TConsStatServ::GerarXML() {
    auto& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    const std::string root = "consStatServ" + tagGrupoMsg;
    g.wGrupo(root + " xmlns=\"" + NameSpace + "\" versao=\"" + Versao + "\"");
    g.wCampo(TpcnTipoCampo::tcStr, "FP03", "tpAmb", 1, 1, 1, mdfe::ToCode(tpAmb));
    // cUF goes out only when GerarcUF is set, which it is not by default.
    if (GerarcUF) {
        // As tcInt with a length of 2, a state code such as 35 fills the field exactly.
        g.wCampo(TpcnTipoCampo::tcInt, "FP04", "cUF", 2, 2, 1, cUF);
    }
    g.wCampo(TpcnTipoCampo::tcStr, "FP05", "xServ", 6, 6, 1, "STATUS");
    g.wGrupo("/" + root);
    return g.ListaDeAlertas.empty();
}

bool TRetConsStatServ::LerXml(std::string texto) {
    Leitor.setArquivo(std::move(texto));
    return LerXml();
}

bool TRetConsStatServ::LerXml() {
    // Nothing of an earlier answer survives a new reading.
    mdfe::TLeitor leitor = std::move(Leitor);
    *this = TRetConsStatServ(sufixo_);
    Leitor = std::move(leitor);
    return detail::LerComSeguranca([&] {
        auto& l = Leitor;
        // With the default suffix the root is "retConsStatServMDFe".
        if (l.rExtrai(1, "retConsStatServ" + sufixo_).empty()) {
            return false;
        }
        versao = l.rAtributo("versao");
        tpAmb = detail::LerAmbiente(l);
        verAplic = l.rTexto("verAplic");
        cStat = detail::LerInteiro(l, "cStat");
        xMotivo = l.rTexto("xMotivo");
        cUF = detail::LerInteiro(l, "cUF");
        dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRecbto").asDateTime();
        // tMed reads as 0 when absent, like the other integer fields left at their defaults.
        tMed = detail::LerInteiro(l, "tMed");
        dhRetorno = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRetorno").asDateTime();
        xObs = l.rTexto("xObs");
        return true;
    });
}

} // namespace varmet::engine
