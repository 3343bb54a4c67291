/*
 * Escapes text for XML, cuts the MDFe element out of a document, rebuilds protMDFe from the
 * protocol fields, and wraps manifest and protocol in mdfeProc through the object's generator.
 * GerarXML takes XML_MDFe and XML_Prot as given. When both are empty, it reads the manifest from
 * PathMDFe and rebuilds the protocol with XMLProtMDFe.
 */
#include "mdfe/ProcMDFe.h"

#include "mdfe/ArquivoTexto.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/TimeZoneConf.h"
#include "mdfe/UF.h"

#include <fstream>
#include <sstream>

namespace varmet::mdfe {

std::string EscapeXml(std::string_view text) {
    std::string out;
    // The output is at least as long as the input, and longer only when something is escaped.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string_view ExtractMDFeElement(std::string_view xml) {
    // Searches in order of preference: when "<MDFe xmlns" is present, an earlier plain "<MDFe>" is
    // not chosen.
    std::size_t start = xml.find("<MDFe xmlns");
    if (start == std::string_view::npos) {
        // Tolerate a manifest whose namespace is not its first attribute.
        start = xml.find("<MDFe ");
        if (start == std::string_view::npos) {
            start = xml.find("<MDFe>");
        }
    }
    if (start == std::string_view::npos) {
        return {};
    }
    constexpr std::string_view kEnd = "</MDFe>";
    // The first end tag after the start is taken. The returned view points into xml, so xml must
    // outlive it.
    const std::size_t end = xml.find(kEnd, start);
    if (end == std::string_view::npos) {
        return {};
    }
    return xml.substr(start, end + kEnd.size() - start);
}

std::string TProcMDFe::XMLProtMDFe(std::string_view versaoAtributo) const {
    // The state comes from the access key's state code and decides the UTC offset written in
    // dhRecbto.
    const std::string uf = StateOfCodeExtended(KeyStateCode(chMDFe));
    std::string x;
    x.reserve(512);
    x.append("<protMDFe ").append(versaoAtributo).append(">");
    x.append(Id.empty() ? "<infProt>" : "<infProt Id=\"" + EscapeXml(Id) + "\">");
    x.append("<tpAmb>").append(ToCode(tpAmb)).append("</tpAmb>");
    x.append("<verAplic>").append(EscapeXml(verAplic)).append("</verAplic>");
    x.append("<chMDFe>").append(EscapeXml(chMDFe)).append("</chMDFe>");
    // The layout's date-time of the protocol requires the UTC offset.
    x.append("<dhRecbto>").append(DateTimeWithOffset(dhRecbto, uf)).append("</dhRecbto>");
    x.append("<nProt>").append(EscapeXml(nProt)).append("</nProt>");
    x.append("<digVal>").append(EscapeXml(digVal)).append("</digVal>");
    x.append("<cStat>").append(std::to_string(cStat)).append("</cStat>");
    x.append("<xMotivo>").append(EscapeXml(xMotivo)).append("</xMotivo>");
    x.append("</infProt>");
    // infFisco is written only when a message code or text is set.
    if (cMsg > 0 || !xMsg.empty()) {
        x.append("<infFisco>");
        x.append("<cMsg>").append(std::to_string(cMsg)).append("</cMsg>");
        x.append("<xMsg>").append(EscapeXml(xMsg)).append("</xMsg>");
        x.append("</infFisco>");
    }
    if (!signature.DigestValue.empty()) {
        // A copy is used because GerarXML rewrites the signature's generator and this method is
        // const.
        TSignature s = signature;
        s.GerarXML();
        x.append(s.Gerador.ArquivoFormatoXML);
    }
    x.append("</protMDFe>");
    return x;
}

std::string TProcMDFe::AtributosConexao() const {
    std::string a;
    for (const auto& [nome, valor] : {std::pair<const char*, const std::string*>{"ipTransmissor", &ipTransmissor},
                                      {"nPortaCon", &nPortaCon},
                                      {"dhConexao", &dhConexao}}) {
        // Empty values are skipped. With only nPortaCon set to "443", the result is
        // nPortaCon="443" with its leading blank.
        if (!valor->empty()) {
            a.append(" ").append(nome).append("=\"").append(EscapeXml(*valor)).append("\"");
        }
    }
    return a;
}

bool TProcMDFe::GerarXML() {
    // Keeps the caller's options across the reset, so a repeated call starts from an empty output.
    TGeradorOpcoes opcoes = Gerador.Opcoes;
    Gerador = TGerador();
    Gerador.Opcoes = opcoes;
    auto& g = Gerador;

    std::string xmlMDFe = XML_MDFe;
    std::string xmlProt = XML_Prot;
    // The file and the protocol fields are used only when neither text is set. A text given alone
    // is used as it is.
    if (xmlMDFe.empty() && xmlProt.empty()) {
        // Built from a manifest file and the protocol fields.
        std::error_code erro;
        if (PathMDFe.empty() || !std::filesystem::is_regular_file(PathMDFe, erro)) {
            g.wAlerta("XR04", "MDFe", "MDFe", "Arquivo não encontrado");
        } else {
            xmlMDFe = LerArquivoTexto(PathMDFe);
        }
        if (chMDFe.empty() || nProt.empty()) {
            g.wAlerta("XR01", "protMDFe/nProt", "Número do Protocolo", "Nenhum valor informado");
        } else {
            xmlProt = XMLProtMDFe("versao=\"" + Versao + "\"");
        }
    }
    const std::string_view mdfe = ExtractMDFeElement(xmlMDFe);
    // These checks run only when there are no earlier alerts, so a missing file is not reported a
    // second time as a missing manifest.
    if (g.ListaDeAlertas.empty()) {
        if (mdfe.empty()) {
            g.wAlerta("XR04", "MDFe", "MDFe", "MDF-e não encontrado no XML");
        }
        if (xmlProt.empty()) {
            g.wAlerta("XR01", "protMDFe", "Protocolo", "Nenhum valor informado");
        }
    }
    if (!g.ListaDeAlertas.empty()) {
        return false;
    }
    // Writes the declaration, then mdfeProc with the service version and namespace, then the
    // manifest element and the protocol as raw text.
    g.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    g.wGrupo("mdfeProc versao=\"" + Versao + "\" xmlns=\"" + std::string(kNamespaceMDFe) + "\"");
    g.wTexto(mdfe);
    g.wTexto(xmlProt);
    g.wGrupo("/mdfeProc");
    return true;
}

} // namespace varmet::mdfe
