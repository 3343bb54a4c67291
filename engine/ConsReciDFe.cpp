/*
 * Writes the receipt request and reads the batch answer with its protocols. Both sides name their
 * roots from a suffix, "MDFe" by default: tagGrupoMsg for the request, sufixo_ for the answer.
 * LerXml resets the object but keeps the reader and the suffix. The header is read first, and
 * per-document protocols only on status 104.
 */
#include "engine/ConsReciDFe.h"

#include "engine/LeituraMensagem.h"

#include <utility>

namespace varmet::engine {

using mdfe::TpcnTipoCampo;

bool TConsReciDFe::GerarXML() {
    auto& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    // With the default tagGrupoMsg the root is "consReciMDFe". The closing tag reuses the same
    // string, so the two always match.
    const std::string root = "consReci" + tagGrupoMsg;
    g.wGrupo(root + " xmlns=\"" + NameSpace + "\" versao=\"" + Versao + "\"");
    g.wCampo(TpcnTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, mdfe::ToCode(tpAmb));
    // nRec must be exactly 15 characters; a shorter or longer receipt raises an alert and the
    // result is false.
    g.wCampo(TpcnTipoCampo::tcEsp, "BP04", "nRec", 15, 15, 1, nRec);
    g.wGrupo("/" + root);
    return g.ListaDeAlertas.empty();
}

bool TRetConsReciDFe::LerXml(std::string texto) {
    Leitor.setArquivo(std::move(texto));
    return LerXml();
}

bool TRetConsReciDFe::LerXml() {
    // Nothing of an earlier answer survives a new reading.
    mdfe::TLeitor leitor = std::move(Leitor);
    *this = TRetConsReciDFe(sufixo_);
    Leitor = std::move(leitor);
    return detail::LerComSeguranca([&] {
        auto& l = Leitor;
        // With the default suffix this looks for "retConsReciMDFe".
        if (l.rExtrai(1, "retConsReci" + sufixo_).empty()) {
            return false;
        }
        versao = l.rAtributo("versao");
        detail::SomenteCabecalho(l, {"<prot" + sufixo_});
        tpAmb = detail::LerAmbiente(l);
        verAplic = l.rTexto("verAplic");
        nRec = l.rTexto("nRec");
        cStat = detail::LerInteiro(l, "cStat");
        xMotivo = l.rTexto("xMotivo");
        cUF = detail::LerInteiro(l, "cUF");
        cMsg = detail::LerInteiro(l, "cMsg");
        xMsg = l.rTexto("xMsg");

        ProtDFe.Clear();
        // Any other status still counts as a successful reading, with ProtDFe left empty.
        if (cStat != 104) {
            return true;
        }
        for (int n = 1;; ++n) {
            // The element name follows the suffix, e.g. "protMDFe"; the loop ends at the first n
            // with no such element.
            const std::string_view prot = l.rExtrai(2, "prot" + sufixo_, "", n);
            if (prot.empty()) {
                break;
            }
            auto& item = ProtDFe.New();
            // The item is added before infProt is checked, so a protocol without infProt keeps
            // only its text and default fields.
            item.XMLprotDFe = prot;
            if (l.rExtrai(3, "infProt").empty()) {
                continue;
            }
            item.Id = l.rAtributo("Id");
            item.tpAmb = detail::LerAmbiente(l);
            item.verAplic = l.rTexto("verAplic");
            // The key tag follows the suffix as well, e.g. "chMDFe".
            item.chDFe = l.rTexto("ch" + sufixo_);
            item.dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRecbto").asDateTime();
            item.nProt = l.rTexto("nProt");
            item.digVal = l.rTexto("digVal");
            item.cStat = detail::LerInteiro(l, "cStat");
            item.xMotivo = l.rTexto("xMotivo");
            item.cMsg = detail::LerInteiro(l, "cMsg");
            item.xMsg = l.rTexto("xMsg");
            // The layout puts the authority's message beside infProt, in infFisco.
            if (!l.rExtrai(3, "infFisco").empty()) {
                // Values found in infFisco replace the cMsg and xMsg just read from infProt.
                item.cMsg = detail::LerInteiro(l, "cMsg");
                item.xMsg = l.rTexto("xMsg");
            }
        }
        return true;
    });
}

} // namespace varmet::engine
