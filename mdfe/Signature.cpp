#include "mdfe/Signature.h"

#include "mdfe/ProcMDFe.h"

namespace varmet::mdfe {

namespace {

constexpr std::string_view kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

// A self-closing algorithm element. Written as text so that it neither changes the
// indentation level nor enters the generator's path of open groups.
void algorithm(TGerador& g, std::string_view element, std::string_view uri) {
    const bool indent = g.Opcoes.IdentarXML;
    std::string text;
    if (indent) {
        text.assign(static_cast<std::size_t>(g.NivelIdentacao() * g.Opcoes.TamanhoIdentacao),
                    ' ');
    }
    text.append("<").append(element).append(" Algorithm=\"").append(uri).append("\"/>");
    if (indent) {
        text += "\r\n";
    }
    g.wTexto(text);
}

} // namespace

bool TSignature::GerarXML() {
    // A fresh generator for each signature, keeping the options the caller set.
    TGeradorOpcoes opcoes = Gerador.Opcoes;
    // The three values are always written with start and end tag, even when empty.
    opcoes.TagVaziaNoFormatoResumido = false;
    Gerador = TGerador();
    Gerador.Opcoes = opcoes;
    auto& g = Gerador;

    g.wGrupo("Signature xmlns=\"" + std::string(kDsigNamespace) + "\"", "XS01");
    g.wGrupo("SignedInfo", "XS02");
    algorithm(g, "CanonicalizationMethod", kC14N);
    algorithm(g, "SignatureMethod", kRsaSha1);
    g.wGrupo("Reference URI=\"" + EscapeXml(URI) + "\"", "XS07");
    g.wGrupo("Transforms", "XS10");
    algorithm(g, "Transform", kEnveloped);
    algorithm(g, "Transform", kC14N);
    g.wGrupo("/Transforms");
    algorithm(g, "DigestMethod", kSha1);
    g.wCampo(TpcnTipoCampo::tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue);
    g.wGrupo("/Reference");
    g.wGrupo("/SignedInfo");
    g.wCampo(TpcnTipoCampo::tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue);
    g.wGrupo("KeyInfo", "XS19");
    g.wGrupo("X509Data", "XS20");
    // A certificate in Base64 is commonly 1,500 to 3,000 characters long.
    g.wCampo(TpcnTipoCampo::tcStr, "XS21", "X509Certificate", 0, 99999, 1, X509Certificate);
    g.wGrupo("/X509Data");
    g.wGrupo("/KeyInfo");
    g.wGrupo("/Signature");
    return g.ListaDeAlertas.empty();
}

void LerAssinatura(TLeitor& l, TSignature& s) {
    s.URI = l.rAtributo("URI", "Reference");
    s.DigestValue = l.rTexto("DigestValue");
    s.SignatureValue = l.rTexto("SignatureValue");
    s.X509Certificate = l.rTexto("X509Certificate");
}

} // namespace varmet::mdfe
