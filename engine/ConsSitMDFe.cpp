/*
 * Writes the status request for one access key and reads its answer. The answer gives the header,
 * the authorisation protocol when the status carries one, and every event process. GerarXML
 * normalises the key and checks it, and an invalid key adds an alert after the field is written.
 * LerXml resets everything but the reader. Each event is then parsed by its own TRetEventoMDFe,
 * whose reader is handed the element text.
 */
#include "engine/ConsSitMDFe.h"

#include "engine/LeituraMensagem.h"
#include "mdfe/ChaveAcesso.h"

#include <algorithm>

#include <utility>

namespace varmet::engine {

using mdfe::TpcnTipoCampo;

bool TConsSitMDFe::GerarXML() {
    auto& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.wGrupo("consSitMDFe xmlns=\"" + std::string(mdfe::kNamespaceMDFe) + "\" versao=\"" + Versao +
             "\"");
    g.wCampo(TpcnTipoCampo::tcStr, "CP03", "tpAmb", 1, 1, 1, mdfe::ToCode(tpAmb));
    g.wCampo(TpcnTipoCampo::tcStr, "CP04", "xServ", 9, 9, 1, "CONSULTAR");
    // Digits, and the letters an alphanumeric CNPJ brings into the key.
    const std::string chave = mdfe::NormalizeAccessKey(chMDFe);
    // After normalisation any character above '9' is a letter. Such a key is written as plain
    // text, while an all-digit key uses tcEsp.
    const bool letras = std::any_of(chave.begin(), chave.end(), [](char c) { return c > '9'; });
    // The key must be exactly 44 characters long.
    g.wCampo(letras ? TpcnTipoCampo::tcStr : TpcnTipoCampo::tcEsp, "CP05", "chMDFe", 44, 44, 1,
             chave);
    // The request is still closed when the key is invalid, so the text is complete but GerarXML
    // returns false.
    if (!mdfe::IsValidAccessKey(chave)) {
        g.wAlerta("CP05", "chMDFe", "", "Chave do MDFe inválida");
    }
    g.wGrupo("/consSitMDFe");
    return g.ListaDeAlertas.empty();
}

bool TRetConsSitMDFe::LerXml(std::string texto) {
    Leitor.setArquivo(std::move(texto));
    return LerXml();
}

bool TRetConsSitMDFe::LerXml() {
    // Nothing of an earlier answer survives a new reading.
    mdfe::TLeitor leitor = std::move(Leitor);
    *this = TRetConsSitMDFe();
    Leitor = std::move(leitor);
    return detail::LerComSeguranca([&] {
        auto& l = Leitor;
        if (l.rExtrai(1, "retConsSitMDFe").empty()) {
            return false;
        }
        versao = l.rAtributo("versao");
        detail::SomenteCabecalho(l, {"<protMDFe", "<procEventoMDFe"});
        tpAmb = detail::LerAmbiente(l);
        verAplic = l.rTexto("verAplic");
        cStat = detail::LerInteiro(l, "cStat");
        xMotivo = l.rTexto("xMotivo");
        cUF = detail::LerInteiro(l, "cUF");

        // The authorisation protocol comes with an authorised (100, or 150 late), cancelled or
        // closed manifest.
        if (cStat == 100 || cStat == 150 || cStat == 101 || cStat == 132) {
            // The protocol text is kept even without infProt, and protMDFe then stays at its
            // defaults.
            XMLprotMDFe = l.rExtrai(2, "protMDFe");
            if (!XMLprotMDFe.empty() && !l.rExtrai(3, "infProt").empty()) {
                auto& p = protMDFe;
                p.tpAmb = detail::LerAmbiente(l);
                p.verAplic = l.rTexto("verAplic");
                p.chMDFe = l.rTexto("chMDFe");
                p.dhRecbto = l.rCampo(TpcnTipoCampo::tcDatHor, "dhRecbto").asDateTime();
                p.nProt = l.rTexto("nProt");
                p.digVal = l.rTexto("digVal");
                p.cStat = detail::LerInteiro(l, "cStat");
                p.xMotivo = l.rTexto("xMotivo");
                p.cMsg = detail::LerInteiro(l, "cMsg");
                p.xMsg = l.rTexto("xMsg");
                // The layout puts the authority's message beside infProt, in infFisco.
                if (!l.rExtrai(3, "infFisco").empty()) {
                    p.cMsg = detail::LerInteiro(l, "cMsg");
                    p.xMsg = l.rTexto("xMsg");
                }
                // The top-level chMDFe comes only from the protocol, so other statuses leave it
                // empty.
                chMDFe = p.chMDFe;
            }
        }

        // Events are read whatever cStat says, so a cancelled or closed manifest lists them
        // alongside its protocol.
        procEventoMDFe.Clear();
        for (int n = 1;; ++n) {
            const std::string_view evento = l.rExtrai(2, "procEventoMDFe", "", n);
            if (evento.empty()) {
                break;
            }
            auto& item = procEventoMDFe.New();
            item.XML = evento;
            // The nested answer reads only the event's text, not the whole query answer.
            item.RetEventoMDFe.Leitor.setArquivo(evento);
            // The item is kept whatever this reading returns, so its XML is there even when its
            // fields could not be read.
            item.RetEventoMDFe.LerXml();
        }
        return true;
    });
}

} // namespace varmet::engine
