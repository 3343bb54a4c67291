/*
 * Writes the enviMDFe batch text and reads the retEnviMDFe answer into TretEnvMDFe, whose reader
 * holds the answer's text between the two LerXml overloads.
 */
#include "engine/EnviMDFe.h"

#include "engine/LeituraMensagem.h"
#include "mdfe/ProcMDFe.h"
#include "mdfe/ServicosMDFe.h"

#include <utility>

namespace varmet::engine {

using mdfe::TpcnTipoCampo;

std::string GerarEnviMDFe(std::string_view versao, std::string_view idLote,
                          const std::vector<std::string>& xmlsAssinados) {
    std::string x;
    x.append("<enviMDFe xmlns=\"").append(mdfe::kNamespaceMDFe).append("\" versao=\"");
    x.append(versao).append("\">");
    x.append("<idLote>").append(idLote).append("</idLote>");
    for (const auto& xml : xmlsAssinados) {
        x.append(mdfe::ExtractMDFeElement(xml));
    }
    x.append("</enviMDFe>");
    return x;
}

bool TretEnvMDFe::LerXml(std::string texto) {
    Leitor.setArquivo(std::move(texto));
    return LerXml();
}

bool TretEnvMDFe::LerXml() {
    // Nothing of an earlier answer survives a new reading.
    mdfe::TLeitor leitor = std::move(Leitor);
    *this = TretEnvMDFe();
    Leitor = std::move(leitor);
    return detail::LerComSeguranca([&] {
        auto& l = Leitor;
        // Without a retEnviMDFe element the reading is false and every field keeps its default.
        if (l.rExtrai(1, "retEnviMDFe").empty()) {
            return false;
        }
        versao = l.rAtributo("versao");
        // Cut before "<infRec", so the fields read next come from the root's own part.
        detail::SomenteCabecalho(l, {"<infRec"});
        tpAmb = detail::LerAmbiente(l);
        cUF = detail::LerInteiro(l, "cUF");
        verAplic = l.rTexto("verAplic");
        cStat = detail::LerInteiro(l, "cStat");
        xMotivo = l.rTexto("xMotivo");
        // infRec may be absent; its fields then stay empty and zero.
        if (!l.rExtrai(2, "infRec").empty()) {
            infRec.nRec = l.rTexto("nRec");
            infRec.dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRecbto").asDateTime();
            infRec.tMed = detail::LerInteiro(l, "tMed");
        }
        return true;
    });
}

} // namespace varmet::engine
