// The protocol and signature parts of the model: mdfeProc, protMDFe rebuilt from its fields and
// the Signature element, checked against the official schemas and xmlsec1.

#include "tests/support/FerramentasXml.h"

#include "mdfe/Leitor.h"
#include "mdfe/ProcMDFe.h"
#include "mdfe/Signature.h"
#include "mdfe/TimeZoneConf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace varmet::mdfe;
using varmet::testing::Aspas;
using varmet::testing::ErrosDeSchema;
using varmet::testing::Executar;
using varmet::testing::SchemaOficial;
using varmet::testing::TempDir;
using ::testing::HasSubstr;

namespace {

// The MDF-e namespace attribute, reused both to build the inputs and to build the expected
// outputs.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"";
// Used as the access key in Id attributes, in Reference URIs and in a file name.
const std::string kChave = "31210323259427000104580260000000051876827167";

// The state's offsets, whatever the machine's zone, while a test runs.
class FusoPorEstado {
public:
    // Saves the current global time-zone configuration by value before switching to detection by
    // state, so the destructor can put it back and later tests see the original setting.
    FusoPorEstado() : anterior_(TimeZoneConf()) {
        TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    }
    // Assigning to what TimeZoneConf() returns restores the saved configuration, even when the
    // test fails partway.
    ~FusoPorEstado() { TimeZoneConf() = anterior_; }

private:
    TTimeZoneConf anterior_;
};

// The texts include <, >, &, double quotes and apostrophes so that tests can check each one is
// escaped. dhRecbto carries no offset of its own; the offset is written from the time-zone
// configuration.
TProcMDFe protocoloAutorizado() {
    TProcMDFe p;
    p.tpAmb = TpcnTipoAmbiente::taHomologacao;
    p.verAplic = "MG<1>&2";
    p.chMDFe = kChave;
    p.dhRecbto = DateTime::fromParts(2021, 3, 10, 8, 5, 9);
    p.nProt = "931210000000123";
    p.digVal = "mJc7R3PxrrD5JvTbTLYQ8ooLGYo=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso do MDF-e \"ok\" & 'pronto'";
    p.Versao = "3.00";
    return p;
}

} // namespace

TEST(ProtocoloMDFe, RebuiltFromFieldsCarriesOffsetAndEscapedTexts) {
    FusoPorEstado fuso;
    TProcMDFe p = protocoloAutorizado();
    const std::string prot = p.XMLProtMDFe("versao=\"3.00\"");
    // Expected text: the offset -03:00 comes from the state-based mode, the test environment is
    // written as 2, double quotes become &quot; and apostrophes become &#39;.
    EXPECT_EQ(prot,
              "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb>"
              "<verAplic>MG&lt;1&gt;&amp;2</verAplic><chMDFe>" + kChave + "</chMDFe>"
              "<dhRecbto>2021-03-10T08:05:09-03:00</dhRecbto><nProt>931210000000123</nProt>"
              "<digVal>mJc7R3PxrrD5JvTbTLYQ8ooLGYo=</digVal><cStat>100</cStat>"
              "<xMotivo>Autorizado o uso do MDF-e &quot;ok&quot; &amp; &#39;pronto&#39;</xMotivo>"
              "</infProt></protMDFe>");

    // infFisco only with a message of the authority.
    p.xMsg = "a<b";
    // infFisco appears only once xMsg is set. cMsg, left unset here, is written as 0.
    EXPECT_THAT(p.XMLProtMDFe("versao=\"3.00\""),
                HasSubstr("</infProt><infFisco><cMsg>0</cMsg><xMsg>a&lt;b</xMsg></infFisco>"));

    // The rebuilt element is what the layout's protocol type accepts.
    TempDir dir;
    // The wrapper schema includes the official basic-types file and declares protMDFe with the
    // layout's TProtMDFe type, so only the protocol element is validated.
    const auto xsd = dir.write(
        "prot.xsd",
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" " + kNs +
            " targetNamespace=\"http://www.portalfiscal.inf.br/mdfe\" elementFormDefault=\"qualified\">"
            "<xs:include schemaLocation=\"" + SchemaOficial("mdfeTiposBasico_v3.00.xsd").string() +
            "\"/><xs:element name=\"protMDFe\" type=\"TProtMDFe\"/></xs:schema>");
    p.cMsg = 215;
    p.xMsg = "Mensagem do Fisco";
    std::string doc = p.XMLProtMDFe("versao=\"3.00\"");
    // XMLProtMDFe writes no namespace, but the schema's target namespace requires one. Inserting
    // it right after "<protMDFe " makes the element qualified.
    doc.insert(std::string("<protMDFe ").size(), kNs + " ");
    // An empty string from ErrosDeSchema means the document passed validation.
    EXPECT_EQ(ErrosDeSchema(doc, xsd), "");
}

TEST(ProtocoloMDFe, WrapsTheSignedManifestOnce) {
    // The Signature element is an empty placeholder, because only the wrapping is under test.
    const std::string mdfe = "<MDFe " + kNs + "><infMDFe Id=\"MDFe" + kChave +
                             "\" versao=\"3.00\"/><Signature/></MDFe>";
    const std::string prot = "<protMDFe versao=\"3.00\"><infProt><cStat>100</cStat></infProt></protMDFe>";
    const std::string esperado = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" " +
                                 kNs + ">" + mdfe + prot + "</mdfeProc>";
    // The three inputs are a bare element, one with an XML declaration and CRLF, and an already
    // wrapped mdfeProc. All three must give the same output with one declaration and one mdfeProc,
    // and the old protMDFe is replaced by XML_Prot.
    const std::string entradas[] = {
        mdfe,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + mdfe,
        // An already wrapped manifest gives only its MDFe element.
        "<?xml version=\"1.0\"?><mdfeProc versao=\"3.00\" " + kNs + ">" + mdfe +
            "<protMDFe versao=\"3.00\"><infProt/></protMDFe></mdfeProc>",
    };
    for (const auto& entrada : entradas) {
        TProcMDFe p;
        p.Versao = "3.00";
        p.XML_MDFe = entrada;
        p.XML_Prot = prot;
        // ASSERT stops at the first failing input and prints that input.
        ASSERT_TRUE(p.GerarXML()) << entrada;
        EXPECT_EQ(p.Gerador.ArquivoFormatoXML, esperado) << entrada;
    }
}

TEST(ProtocoloMDFe, FromFileAndFieldsOrAlerts) {
    FusoPorEstado fuso;
    TempDir dir;
    const std::string mdfe = "<MDFe " + kNs + "><infMDFe/></MDFe>";
    TProcMDFe p = protocoloAutorizado();
    // With XML_MDFe left empty, the manifest is read from PathMDFe. With XML_Prot left empty, the
    // protocol is rebuilt from the fields, which is why the expected tail is XMLProtMDFe's output.
    p.PathMDFe = dir.write(kChave + "-mdfe.xml", mdfe).string();
    ASSERT_TRUE(p.GerarXML());
    EXPECT_THAT(p.Gerador.ArquivoFormatoXML,
                HasSubstr(mdfe + p.XMLProtMDFe("versao=\"3.00\"") + "</mdfeProc>"));

    TProcMDFe vazio;
    vazio.PathMDFe = (dir.path() / "nao-existe.xml").string();
    // A missing file makes generation fail with empty output and exactly two alerts in order: file
    // not found (XR04), then no value given (XR01).
    EXPECT_FALSE(vazio.GerarXML());
    EXPECT_EQ(vazio.Gerador.ArquivoFormatoXML, "");
    ASSERT_EQ(vazio.Gerador.ListaDeAlertas.size(), 2u);
    EXPECT_THAT(vazio.Gerador.ListaDeAlertas[0], HasSubstr("XR04"));
    EXPECT_THAT(vazio.Gerador.ListaDeAlertas[0], HasSubstr("Arquivo não encontrado"));
    EXPECT_THAT(vazio.Gerador.ListaDeAlertas[1], HasSubstr("XR01"));
    EXPECT_THAT(vazio.Gerador.ListaDeAlertas[1], HasSubstr("Nenhum valor informado"));

    TProcMDFe semProtocolo;
    semProtocolo.XML_MDFe = mdfe;
    // A manifest with neither protocol text nor protocol fields also fails, and its first alert is
    // XR01.
    EXPECT_FALSE(semProtocolo.GerarXML());
    EXPECT_THAT(semProtocolo.Gerador.ListaDeAlertas.at(0), HasSubstr("XR01"));
}

TEST(Assinatura, ElementTextAndEmptyValues) {
    TSignature s;
    s.URI = "#MDFe" + kChave;
    // Only URI is set. The digest, signature and certificate elements are written empty, while the
    // algorithms are fixed to inclusive c14n, enveloped-signature, rsa-sha1 and sha1.
    ASSERT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
              "<Reference URI=\"#MDFe" + kChave + "\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
              "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
    // Regenerating does not append to the previous text.
    s.DigestValue = "abc=";
    ASSERT_TRUE(s.GerarXML());
    EXPECT_THAT(s.Gerador.ArquivoFormatoXML, ::testing::StartsWith("<Signature "));
    EXPECT_THAT(s.Gerador.ArquivoFormatoXML, HasSubstr("<DigestValue>abc=</DigestValue>"));
    // Searching from index 1 finds no second opening tag, so a second GerarXML replaces the
    // previous text instead of appending to it.
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML.find("<Signature ", 1), std::string::npos);

    // With indentation the element stays well formed and balanced.
    s.Gerador.Opcoes.IdentarXML = true;
    ASSERT_TRUE(s.GerarXML());
    // Indentation level 0 after generation shows that every opened element was closed. The
    // indented text must still validate against the xmldsig schema.
    EXPECT_EQ(s.Gerador.NivelIdentacao(), 0);
    EXPECT_EQ(ErrosDeSchema(s.Gerador.ArquivoFormatoXML,
                            SchemaOficial("xmldsig-core-schema_v1.01.xsd")), "");
}

// A document signed by xmlsec1, read back into the four values and regenerated from them,
// still verifies: the element written from the model is the one that was signed.
TEST(Assinatura, RegeneratedSignatureStillVerifies) {
    TempDir dir;
    const auto key = dir.path() / "key.pem";
    const auto cert = dir.path() / "cert.pem";
    // Runs the external openssl command to create a self-signed 2048-bit RSA certificate. -nodes
    // leaves the key unencrypted so xmlsec1 can read it without a password.
    const auto gen = Executar("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=Teste"
                              " -keyout " + Aspas(key) + " -out " + Aspas(cert));
    ASSERT_EQ(gen.status, 0) << gen.saida;

    TSignature modelo;
    modelo.URI = "#MDFe" + kChave;
    ASSERT_TRUE(modelo.GerarXML());
    // The same body is used in both the signed and the regenerated documents, so the Signature
    // element is the only thing that differs.
    const std::string corpo = "<infMDFe Id=\"MDFe" + kChave + "\" versao=\"3.00\"><ide><cUF>31</cUF>"
                              "<xNome>Transportes &amp; Cia</xNome></ide></infMDFe>";
    const auto modeloXml =
        dir.write("modelo.xml", "<MDFe " + kNs + ">" + corpo + modelo.Gerador.ArquivoFormatoXML +
                                    "</MDFe>");
    const auto assinado = dir.path() / "assinado.xml";
    // --id-attr:Id infMDFe makes xmlsec1 treat Id as an ID attribute, so the URI "#MDFe…" resolves
    // to infMDFe. xmlsec1 fills in the empty digest, signature and certificate of the generated
    // template.
    const auto sign = Executar("xmlsec1 --sign --privkey-pem " + Aspas(key) + "," + Aspas(cert) +
                               " --id-attr:Id infMDFe --output " + Aspas(assinado) + " " +
                               Aspas(modeloXml));
    ASSERT_EQ(sign.status, 0) << sign.saida;

    TLeitor leitor;
    ASSERT_TRUE(leitor.CarregarArquivo(assinado));
    ASSERT_FALSE(leitor.rExtrai(1, "Signature").empty());
    TSignature lida;
    // The four values are read back from the xmlsec1 output and fed to a fresh TSignature, which
    // regenerates the element from the model alone.
    lida.URI = leitor.rAtributo("URI", "Reference");
    lida.DigestValue = leitor.rTexto("DigestValue");
    lida.SignatureValue = leitor.rTexto("SignatureValue");
    lida.X509Certificate = leitor.rTexto("X509Certificate");
    ASSERT_FALSE(lida.DigestValue.empty());
    ASSERT_FALSE(lida.SignatureValue.empty());
    ASSERT_FALSE(lida.X509Certificate.empty());
    EXPECT_EQ(lida.URI, modelo.URI);
    ASSERT_TRUE(lida.GerarXML()) << ::testing::PrintToString(lida.Gerador.ListaDeAlertas);

    const std::string regenerado =
        "<MDFe " + kNs + ">" + corpo + lida.Gerador.ArquivoFormatoXML + "</MDFe>";
    const auto arquivo = dir.write("regenerado.xml", regenerado);
    const auto verify = Executar("xmlsec1 --verify --trusted-pem " + Aspas(cert) +
                                 " --id-attr:Id infMDFe " + Aspas(arquivo));
    // Status 0 means xmlsec1 verified the signature, using the self-signed certificate as the
    // trusted one.
    EXPECT_EQ(verify.status, 0) << verify.saida << "\n" << regenerado;

    // And a changed value is caught, so the check above means something.
    const std::string adulterado = std::string(regenerado).replace(regenerado.find("31</cUF>"), 2, "35");
    const auto falha = Executar("xmlsec1 --verify --trusted-pem " + Aspas(cert) +
                                " --id-attr:Id infMDFe " + Aspas(dir.write("x.xml", adulterado)));
    EXPECT_NE(falha.status, 0);
}
