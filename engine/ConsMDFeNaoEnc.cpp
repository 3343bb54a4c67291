/*
 * Writes the open-manifests request through Gerador and reads its answer through Leitor. GerarXML
 * empties the generator's text and alerts first, so its result reflects this call alone. LerXml
 * resets every field except the reader, reads the header fields, then adds one item per infMDFe
 * element.
 */
#include "engine/ConsMDFeNaoEnc.h"

#include "engine/LeituraMensagem.h"
#include "mdfe/ServicosMDFe.h"

#include <utility>

namespace varmet::engine {

using mdfe::TpcnTipoCampo;

bool TConsMDFeNaoEnc::GerarXML() {
    auto& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.Opcoes.RetirarAcentos = false;
    g.wGrupo("consMDFeNaoEnc xmlns=\"" + std::string(mdfe::kNamespaceMDFe) + "\" versao=\"" +
             Versao + "\"");
    // The minimum and maximum of 24 fix the service text's length; the accent setting above keeps
    // it as written.
    g.wCampo(TpcnTipoCampo::tcStr, "CP03", "tpAmb", 1, 1, 1, mdfe::ToCode(tpAmb));
    g.wCampo(TpcnTipoCampo::tcStr, "CP04", "xServ", 24, 24, 1, "CONSULTAR NÃO ENCERRADOS");
    g.wCampoCNPJCPF("CP05", "CP05a", CNPJCPF);
    g.wGrupo("/consMDFeNaoEnc");
    return g.ListaDeAlertas.empty();
}

bool TRetConsMDFeNaoEnc::LerXml(std::string texto) {
    Leitor.setArquivo(std::move(texto));
    return LerXml();
}

bool TRetConsMDFeNaoEnc::LerXml() {
    // Nothing of an earlier answer survives a new reading.
    mdfe::TLeitor leitor = std::move(Leitor);
    *this = TRetConsMDFeNaoEnc();
    // The reader is moved aside and back because assigning a fresh object would otherwise drop the
    // text about to be read.
    Leitor = std::move(leitor);
    return detail::LerComSeguranca([&] {
        auto& l = Leitor;
        // Without the root, false comes back and every field stays at its default.
        if (l.rExtrai(1, "retConsMDFeNaoEnc").empty()) {
            return false;
        }
        versao = l.rAtributo("versao");
        detail::SomenteCabecalho(l, {"<infMDFe"});
        tpAmb = detail::LerAmbiente(l);
        verAplic = l.rTexto("verAplic");
        cStat = detail::LerInteiro(l, "cStat");
        xMotivo = l.rTexto("xMotivo");
        cUF = detail::LerInteiro(l, "cUF");

        InfMDFe.Clear();
        // n starts at 1 and stops at the first missing occurrence, so an answer with no infMDFe
        // leaves the collection empty.
        for (int n = 1; !l.rExtrai(2, "infMDFe", "", n).empty(); ++n) {
            auto& item = InfMDFe.New();
            item.chMDFe = l.rTexto("chMDFe");
            item.nProt = l.rTexto("nProt");
        }
        return true;
    });
}

} // namespace varmet::engine
