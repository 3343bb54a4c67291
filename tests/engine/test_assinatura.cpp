/*
 * Exercises signing and verification of an MDF-e sample. Documents are signed with AssinarXmlSec
 * using the test company's PFX and options that name MDFe as the document element and infMDFe as
 * the signed one. The results are checked by VerificarAssinaturaXmlSec, by the external xmlsec1
 * command and against the MDF-e schema. Signed texts are then altered with plain string edits to
 * show which changes break the signature, which keep it valid but no longer covering infMDFe, and
 * that the direct check and the xmlsec path reach the same verdict. The schema validator's text
 * and tree inputs and its error messages are tested too.
 */
#include "engine/EMotorDFeException.h"
#include "engine/ElementosXml.h"
#include "engine/ssl/AssinaturaXml.h"
#include "engine/ssl/ValidadorXsd.h"
#include "engine/ssl/detail/VerificacaoAssinatura.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

using namespace varmet::engine;
using varmet::testing::Certificados;
using varmet::testing::ReadFile;
using varmet::testing::TempProgramFolder;

namespace {

// Rereads the sample file on every call, so each test can edit its own copy freely.
std::string Exemplo() {
    return ReadFile(std::string(VARMET_TEST_SOURCE_DIR) + "/tests/engine/dados/mdfe-exemplo.xml");
}

// The function-local static parses the PFX once, on first use, and every test then signs with that
// same certificate object.
const CertificadoX509& Empresa() {
    static const CertificadoX509 c =
        CertificadoX509::DePFX(ReadFile(Certificados().empresaPfx), Certificados().senha);
    return c;
}

// infElement names the element whose Id becomes the Reference URI; SHA-1 is the default digest
// unless a test passes another.
OpcoesAssinatura OpcoesMDFe(TSSLDgst dgst = TSSLDgst::dgstSHA1) {
    OpcoesAssinatura o;
    o.docElement = "MDFe";
    o.infElement = "infMDFe";
    o.dgst = dgst;
    return o;
}

// The independent check: the xmlsec1 command, trusting only the test CA.
bool XmlSec1Aceita(const std::string& xml) {
    TempProgramFolder tmp;
    const auto arquivo = tmp.path() / "assinado.xml";
    std::ofstream(arquivo, std::ios::binary) << xml;
    // --id-attr:Id infMDFe declares infMDFe's Id attribute as an XML ID, so the "#..." reference
    // can be resolved. All output is discarded and only a zero exit status counts as acceptance.
    const std::string cmd = "xmlsec1 --verify --trusted-pem '" + Certificados().ca.string() +
                            "' --id-attr:Id infMDFe '" + arquivo.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::size_t Contar(const std::string& s, const std::string& trecho) {
    std::size_t n = 0;
    // The next search starts one character after the last hit, so overlapping matches count: "aa"
    // occurs 3 times in "aaaa".
    for (auto p = s.find(trecho); p != std::string::npos; p = s.find(trecho, p + 1)) {
        ++n;
    }
    return n;
}

} // namespace

// A text without a signature gets a template that is signed without xmlsec's node sets; the
// bytes must be the ones xmlsec writes for the same template, for each digest and for texts
// with comments, character references and namespace declarations around the signed element.
TEST(AssinaturaXml, TemplateInseridoAssinadoComoOXmlsec) {
    std::string comentado = Exemplo();
    comentado.insert(comentado.find("<ide>"), "<!-- comentário -->");
    std::string escapado = Exemplo();
    // The +7 skips the "<xNome>" tag itself, so the entities and quotes are inserted at the start
    // of the name's text.
    escapado.replace(escapado.find("<xNome>") + 7, 0, "A &amp; B &#233; &lt;C&gt; \"D\" ");
    std::string prefixos = Exemplo();
    // Exactly the six characters "<MDFe " are replaced, which keeps the root's other attributes
    // and adds one namespace declaration.
    prefixos.replace(prefixos.find("<MDFe "), 6,
                     "<MDFe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ");
    // C14N 1.0 passes xml: attributes down to the signed element and to SignedInfo.
    std::string idioma = Exemplo();
    idioma.replace(idioma.find("<MDFe "), 6, "<MDFe xml:lang=\"pt-BR\" ");
    // Each of the five texts is tried with each of the three digests, giving 15 pairs of
    // signatures that must match byte for byte.
    for (const auto& xml : {Exemplo(), comentado, escapado, prefixos, idioma}) {
        for (const auto dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
            const auto opcoes = OpcoesMDFe(dgst);
            // A signature made from the bare text must equal one made from the text after
            // InserirTemplateAssinatura has already added the template.
            const std::string direto = AssinarXmlSec(xml, opcoes, Empresa());
            EXPECT_EQ(direto, AssinarXmlSec(InserirTemplateAssinatura(xml, opcoes, true), opcoes,
                                            Empresa()));
            EXPECT_TRUE(VerificarAssinaturaXmlSec(direto, "", ReadFile(Certificados().ca)).valida);
        }
    }
    // The external check runs once, on the text whose root carries an extra namespace declaration.
    EXPECT_TRUE(XmlSec1Aceita(AssinarXmlSec(prefixos, OpcoesMDFe(), Empresa())));
}

TEST(AssinaturaXml, MDFeAssinadoVerificaEValidaNoSchema) {
    const std::string assinado = AssinarXmlSec(Exemplo(), OpcoesMDFe(), Empresa());
    EXPECT_TRUE(XmlSec1Aceita(assinado));
    // The signed output has no line breaks at all.
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    // The reference is "#" followed by the Id of infMDFe.
    EXPECT_NE(assinado.find("<Reference URI=\"#MDFe35240311222333000181580010000001231100000010\">"),
              std::string::npos);
    // The signature is the last child of MDFe, after infMDFeSupl.
    EXPECT_LT(assinado.find("</infMDFeSupl>"), assinado.find("<Signature xmlns="));
    EXPECT_TRUE(assinado.ends_with("</Signature></MDFe>"));
    EXPECT_EQ(Contar(assinado, "<X509Certificate>"), 1u); // the holder's only, not the CA's

    ValidadorXsd validador;
    std::string erro;
    const std::string schema = std::string(VARMET_TEST_SCHEMAS_DIR) + "/mdfe_v3.00.xsd";
    // The sample without a signature fails the schema, and the error names the missing Signature
    // element.
    EXPECT_FALSE(validador.Validar(Exemplo(), schema, erro)); // the signature is mandatory
    EXPECT_NE(erro.find("Signature"), std::string::npos) << erro;
    EXPECT_TRUE(validador.Validar(assinado, schema, erro)) << erro;

    const auto r = VerificarAssinaturaXmlSec(assinado, "", ReadFile(Certificados().ca));
    EXPECT_TRUE(r.valida) << r.erro;
    // The signer returned by the verification is the test company, identified by its serial
    // number.
    EXPECT_EQ(r.signatario.NumeroSerie(), Certificados().serieEmpresa);
}

TEST(AssinaturaXml, AssinarDuasVezesNaoDuplicaTemplate) {
    const std::string uma = AssinarXmlSec(Exemplo(), OpcoesMDFe(), Empresa());
    // Signing an already signed text must replace the old signature, so exactly one Signature and
    // one certificate remain.
    const std::string duas = AssinarXmlSec(uma, OpcoesMDFe(), Empresa());
    EXPECT_EQ(Contar(duas, "<Signature "), 1u);
    EXPECT_EQ(Contar(duas, "<X509Certificate>"), 1u);
    EXPECT_TRUE(XmlSec1Aceita(duas));
}

TEST(AssinaturaXml, DigestsSha256ESha512) {
    for (const auto dgst : {TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
        const std::string assinado = AssinarXmlSec(Exemplo(), OpcoesMDFe(dgst), Empresa());
        EXPECT_TRUE(XmlSec1Aceita(assinado)) << static_cast<int>(dgst);
        // DigestDaAssinatura reads the digest back from the signed text, so it must return the
        // same algorithm that was asked for.
        EXPECT_EQ(DigestDaAssinatura(assinado), dgst);
    }
}

TEST(AssinaturaXml, LinhasQuebradasNaoInvalidamAAssinatura) {
    std::string xml = Exemplo();
    // A CRLF and two spaces are inserted before ide; the signed output still contains no '\n' and
    // still passes xmlsec1.
    xml.insert(xml.find("<ide>"), "\r\n  ");
    const std::string assinado = AssinarXmlSec(xml, OpcoesMDFe(), Empresa());
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_TRUE(XmlSec1Aceita(assinado));
}

TEST(AssinaturaXml, TemplateSemEspacosEErrosDoTexto) {
    // The template has no whitespace between elements and leaves DigestValue, SignatureValue and
    // X509Certificate empty for the signer to fill in.
    EXPECT_EQ(TemplateAssinatura("#X", TSSLDgst::dgstSHA1, "", true),
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
              "<Reference URI=\"#X\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");

    struct Caso {
        std::string xml;
        const char* erro;
    };
    // Each malformed text must raise EMotorDFeException with that exact message: a missing root
    // end tag, an unquoted Id, and an Id with no closing quote.
    const Caso casos[] = {
        {"<MDFe><infMDFe Id=\"MDFe1\"></infMDFe>", "Não encontrei final do elemento: </MDFe>"},
        {"<MDFe><infMDFe Id=MDFe1></infMDFe></MDFe>", "Não encontrei inicio do URI: aspas inicial"},
        {"<MDFe><infMDFe Id=\"MDFe1></infMDFe></MDFe>", "Não encontrei inicio do URI: aspas final"},
    };
    for (const auto& caso : casos) {
        try {
            InserirTemplateAssinatura(caso.xml, OpcoesMDFe(), true);
            // This is reached only when no exception was thrown, which makes the case fail.
            ADD_FAILURE() << caso.xml;
        } catch (const EMotorDFeException& e) {
            EXPECT_STREQ(e.what(), caso.erro);
        }
    }
    // No Id attribute: an empty reference.
    EXPECT_NE(InserirTemplateAssinatura("<MDFe><infMDFe></infMDFe></MDFe>", OpcoesMDFe(), true)
                  .find("<Reference URI=\"\">"),
              std::string::npos);
}

TEST(AssinaturaXml, AjustesDepoisDeAssinar) {
    // An ISO-8859-1 declaration and the CR/LF characters are removed, while a UTF-8 declaration is
    // kept unchanged.
    EXPECT_EQ(AjustarXmlAssinado("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>\n</a>"), "<a></a>");
    EXPECT_EQ(AjustarXmlAssinado("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
    // Blanks inside SignatureValue and the certificate are dropped, and only the last of two
    // X509Certificate elements survives: " no vo " becomes "novo".
    EXPECT_EQ(AjustarXmlAssinado("<S><SignatureValue> AB CD </SignatureValue><KeyInfo><X509Data>"
                                 "<X509Certificate>velho</X509Certificate>"
                                 "<X509Certificate> no vo </X509Certificate></X509Data></KeyInfo></S>"),
              "<S><SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data>"
              "<X509Certificate>novo</X509Certificate></X509Data></KeyInfo></S>");
}

TEST(AssinaturaXml, VerificacaoRecusaAlteracaoEAlgoritmoDesconhecido) {
    const std::string assinado = AssinarXmlSec(Exemplo(), OpcoesMDFe(), Empresa());
    std::string alterado = assinado;
    // "1500.00" and "9500.00" are both 7 characters long, so only the value changes and no other
    // part of the text moves.
    alterado.replace(alterado.find("1500.00"), 7, "9500.00");
    const auto r = VerificarAssinaturaXmlSec(alterado);
    EXPECT_FALSE(r.valida);
    EXPECT_FALSE(r.erro.empty());

    // Another CA: the chain check fails, the signature alone still holds.
    EXPECT_FALSE(VerificarAssinaturaXmlSec(assinado, "", ReadFile(Certificados().servidorPem)).valida);
    EXPECT_TRUE(VerificarAssinaturaXmlSec(assinado).valida);

    std::string outro = assinado;
    // 16 is the length of "xmldsig#rsa-sha1"; the unknown algorithm is reported by its short name.
    outro.replace(outro.find("xmldsig#rsa-sha1"), 16, "xmldsig#dsa-sha1");
    EXPECT_EQ(VerificarAssinaturaXmlSec(outro).erro, "Digest Algorithm, \"dsa-sha1\" não suportado");
    // The unsigned sample has no algorithm to read, which gives a different message.
    EXPECT_EQ(VerificarAssinaturaXmlSec(Exemplo()).erro,
              "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
}

// A valid signature vouches for the document only when it covers the element a reader takes:
// one over another element, or over a copy of the signed infMDFe moved elsewhere, leaves the
// infMDFe that is read open to change.
TEST(AssinaturaXml, VerificacaoExigeQueAAssinaturaCubraOElementoInformado) {
    const std::string assinado = AssinarXmlSec(Exemplo(), OpcoesMDFe(), Empresa());
    // The fourth argument names the element that the signature must cover.
    EXPECT_TRUE(VerificarAssinaturaXmlSec(assinado, "", "", "infMDFe").valida);

    std::string comOutro = Exemplo();
    comOutro.insert(comOutro.rfind("</MDFe>"), "<outro Id=\"X1\">x</outro>");
    OpcoesAssinatura sobreOutro = OpcoesMDFe();
    sobreOutro.infElement = "outro";
    // Here the signature covers only the added outro element, so the later change to infMDFe does
    // not touch any signed bytes.
    std::string outroAlterado = AssinarXmlSec(comOutro, sobreOutro, Empresa());
    outroAlterado.replace(outroAlterado.find("1500.00"), 7, "9500.00");

    // The signed infMDFe copied after the real one, whose Id and content were changed.
    const auto ini = assinado.find("<infMDFe ");
    // 10 is the length of "</infMDFe>", so the substring runs through the end tag.
    const auto fim = assinado.find("</infMDFe>") + 10;
    std::string embrulhado = assinado;
    // The copy keeps the signed Id, so the reference resolves to it, while the first infMDFe, the
    // one a reader takes, is the one altered.
    embrulhado.insert(embrulhado.find("<Signature "), assinado.substr(ini, fim - ini));
    embrulhado.replace(embrulhado.find("1500.00"), 7, "9500.00");
    embrulhado.replace(embrulhado.find("0010\">"), 6, "0019\">");

    for (const auto* xml : {&outroAlterado, &embrulhado}) {
        EXPECT_TRUE(VerificarAssinaturaXmlSec(*xml).valida); // the signature itself holds
        const auto r = VerificarAssinaturaXmlSec(*xml, "", "", "infMDFe");
        EXPECT_FALSE(r.valida);
        EXPECT_EQ(r.erro, "A assinatura não se refere ao elemento infMDFe do documento");
    }
}

// The usual signature is checked directly, without xmlsec; everything else, and every failure,
// goes to xmlsec. So whatever the document, the verdict and its message must be the ones xmlsec
// alone gives, and the direct check must confirm only signatures that xmlsec accepts.
TEST(AssinaturaXml, VerificacaoDiretaDecideComoOXmlsec) {
    const std::string assinado = AssinarXmlSec(Exemplo(), OpcoesMDFe(), Empresa());
    // trocar edits only the first match and fails the test when the text is absent, returning the
    // input unchanged.
    const auto trocar = [](std::string x, const std::string& de, const std::string& para) {
        const auto p = x.find(de);
        EXPECT_NE(p, std::string::npos) << de;
        return p == std::string::npos ? x : x.replace(p, de.size(), para);
    };
    // entre returns the text between the first abre and the next fecha after it.
    const auto entre = [](const std::string& x, const std::string& abre, const std::string& fecha) {
        const auto ini = x.find(abre) + abre.size();
        return x.substr(ini, x.find(fecha, ini) - ini);
    };
    const std::string valorAssinatura = entre(assinado, "<SignatureValue>", "</SignatureValue>");
    const std::string certificado = entre(assinado, "<X509Certificate>", "</X509Certificate>");
    // The server PEM's base64 body, newlines included, stands in for a certificate of a different
    // key.
    const std::string outroCertificado =
        entre(ReadFile(Certificados().servidorPem), "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----");
    const std::string infMDFe = assinado.substr(assinado.find("<infMDFe "),
                                                assinado.find("</infMDFe>") + 10 - assinado.find("<infMDFe "));
    std::string prefixos = Exemplo();
    prefixos.replace(prefixos.find("<MDFe "), 6, "<MDFe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ");
    std::string comentado = Exemplo();
    comentado.insert(comentado.find("<ide>"), "<!-- comentário -->");

    struct Caso {
        const char* nome;
        std::function<std::string()> fazer;
        // direta is true only where the direct check must confirm on its own; in every case the
        // final verdict must still match xmlsec's.
        bool direta; // the direct check confirms it
    };
    const std::vector<Caso> casos = {
        {"assinado", [&] { return assinado; }, true},
        {"SHA-256", [&] { return AssinarXmlSec(Exemplo(), OpcoesMDFe(TSSLDgst::dgstSHA256), Empresa()); }, true},
        {"SHA-512", [&] { return AssinarXmlSec(Exemplo(), OpcoesMDFe(TSSLDgst::dgstSHA512), Empresa()); }, true},
        {"declaração de namespace na raiz", [&] { return AssinarXmlSec(prefixos, OpcoesMDFe(), Empresa()); }, true},
        {"comentário no elemento assinado", [&] { return AssinarXmlSec(comentado, OpcoesMDFe(), Empresa()); }, true},
        {"xml:lang na raiz",
         [&] {
             std::string x = Exemplo();
             return AssinarXmlSec(x.replace(x.find("<MDFe "), 6, "<MDFe xml:lang=\"pt-BR\" "), OpcoesMDFe(), Empresa());
         },
         true},
        {"certificado vencido",
         [&] {
             return AssinarXmlSec(Exemplo(), OpcoesMDFe(),
                                  CertificadoX509::DePFX(ReadFile(Certificados().vencidoPfx), Certificados().senha));
         },
         true},
        {"Base64 em linhas e brancos entre as partes da assinatura",
         [&] {
             // Splitting the base64 at character 64 and adding blanks between SignedInfo and
             // SignatureValue keep the signature valid.
             std::string x = trocar(assinado, valorAssinatura,
                                    valorAssinatura.substr(0, 64) + "\n" + valorAssinatura.substr(64));
             return trocar(x, "</SignedInfo><SignatureValue>", "</SignedInfo>\n  <SignatureValue>");
         },
         true},
        {"conteúdo alterado", [&] { return trocar(assinado, "1500.00", "9500.00"); }, false},
        {"valor da assinatura alterado",
         [&] { return trocar(assinado, valorAssinatura, std::string(valorAssinatura).replace(10, 4, "AAAA")); },
         false},
        {"valor da assinatura cortado",
         [&] { return trocar(assinado, valorAssinatura, valorAssinatura.substr(4)); }, false},
        {"brancos dentro de SignedInfo", [&] { return trocar(assinado, "<SignatureMethod", "\n<SignatureMethod"); },
         false},
        {"certificado de outra chave", [&] { return trocar(assinado, certificado, outroCertificado); }, false},
        {"dois certificados",
         [&] {
             return trocar(assinado, "<X509Certificate>",
                           "<X509Certificate>" + outroCertificado + "</X509Certificate><X509Certificate>");
         },
         false},
        {"KeyValue além do certificado", [&] { return trocar(assinado, "<X509Data>", "<KeyName>k</KeyName><X509Data>"); },
         false},
        {"Object depois de KeyInfo", [&] { return trocar(assinado, "</KeyInfo>", "</KeyInfo><Object>o</Object>"); },
         false},
        {"assinatura movida para dentro do elemento assinado",
         [&] {
             const auto ini = assinado.find("<Signature ");
             const std::string assinatura = assinado.substr(ini, assinado.find("</Signature>") + 12 - ini);
             std::string x = assinado;
             x.erase(ini, assinatura.size());
             return trocar(x, "</infMDFe>", assinatura + "</infMDFe>");
         },
         false},
        {"cópia forjada com o mesmo Id antes do elemento assinado",
         [&] {
             // A forged infMDFe with the same Id is placed before the signed one, inside an
             // mdfeProc wrapper.
             return "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">" +
                    trocar(infMDFe, "1500.00", "9500.00") + assinado + "</mdfeProc>";
         },
         false},
        {"referência ao documento inteiro", [&] { return trocar(assinado, "URI=\"#MDFe", "URI=\"\" X=\"#MDFe"); },
         false},
        {"canonização com comentários",
         [&] { return trocar(assinado, "xml-c14n-20010315\"/><SignatureMethod", "xml-c14n-20010315#WithComments\"/><SignatureMethod"); },
         false},
        {"outro digest declarado",
         [&] { return trocar(assinado, "xmldsig#sha1\"", "\" xmlns:x=\"http://www.w3.org/2001/04/xmlenc#sha256\""); },
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string xml = c.fazer();
        // The second argument is an empty string in every case.
        EXPECT_EQ(detail::AssinaturaUsualConfere(xml, ""), c.direta);
        for (const std::string inf : {"", "infMDFe"}) {
            // The result with false as the first argument is treated by this test as the
            // xmlsec-only verdict; verdict, message and signer must all match it.
            const auto soXmlsec = detail::VerificarAssinaturaComo(false, xml, "", "", inf, nullptr);
            const auto r = VerificarAssinaturaXmlSec(xml, "", "", inf);
            EXPECT_EQ(r.valida, soXmlsec.valida) << inf;
            EXPECT_EQ(r.erro, soXmlsec.erro) << inf;
            // Signers are compared by DER, and an empty signer compares as an empty string.
            EXPECT_EQ(r.signatario.Vazio() ? "" : r.signatario.Der(),
                      soXmlsec.signatario.Vazio() ? "" : soXmlsec.signatario.Der());
            if (c.direta) {
                EXPECT_TRUE(r.valida) << r.erro;
            }
        }
    }
}

// Validating the tree already parsed from a text says what validating the text says, word for
// word: signed and unsigned, with a wrong value, a missing group and a prefix.
TEST(ValidadorXsd, ArvoreLidaValidaComoOTexto) {
    const std::string exemplo = Exemplo();
    const std::string assinado = AssinarXmlSec(exemplo, OpcoesMDFe(), Empresa());
    std::string trocado = assinado;
    // The first two characters of cUF's value become "XX", which the schema must reject.
    trocado.replace(trocado.find("<cUF>"), 7, "<cUF>XX");
    std::string semEmit = assinado;
    // +7 is the length of "</emit>", so the whole emit group is removed.
    semEmit.erase(semEmit.find("<emit>"), semEmit.find("</emit>") + 7 - semEmit.find("<emit>"));
    std::string prefixado = assinado;
    // Everything before the first '>' becomes a root start tag with the m prefix bound to the
    // MDF-e namespace, and the last closing tag is renamed to match.
    prefixado.replace(0, prefixado.find('>'), "<m:MDFe xmlns:m=\"http://www.portalfiscal.inf.br/mdfe\"");
    prefixado.replace(prefixado.rfind("</MDFe>"), 7, "</m:MDFe>");
    const std::string schema = std::string(VARMET_TEST_SCHEMAS_DIR) + "/mdfe_v3.00.xsd";
    for (const std::string* xml : std::initializer_list<const std::string*>{&assinado, &exemplo, &trocado, &semEmit, &prefixado}) {
        ValidadorXsd validador;
        std::string erroTexto;
        std::string erroArvore;
        const bool texto = validador.Validar(*xml, schema, erroTexto);
        const DocumentoXml doc(*xml);
        // Only well-formed inputs are parsed into a tree, so the comparison below always has a
        // tree to validate.
        ASSERT_TRUE(doc.Valido());
        EXPECT_EQ(validador.Validar(doc, schema, erroArvore), texto);
        // The error text must match exactly, not just the pass or fail outcome.
        EXPECT_EQ(erroArvore, erroTexto);
    }
    ValidadorXsd validador;
    std::string erro;
    EXPECT_TRUE(validador.Validar(DocumentoXml(assinado), schema, erro)) << erro;
}

TEST(ValidadorXsd, MensagensDeArquivoEDeDocumento) {
    ValidadorXsd validador;
    std::string erro;
    EXPECT_THROW(
        {
            try {
                validador.Validar("<a/>", "", erro);
            } catch (const EMotorDFeException& e) {
                EXPECT_STREQ(e.what(), "Arquivo de Schema não especificado");
                // Rethrowing lets EXPECT_THROW also check the exception type after the message has
                // been checked.
                throw;
            }
        },
        EMotorDFeException);
    try {
        validador.Validar("<a/>", "/nao/existe.xsd", erro);
        FAIL();
    } catch (const EMotorDFeException& e) {
        // The missing path is reported between CRLF pairs.
        EXPECT_STREQ(e.what(), "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");
    }
    const std::string schema = std::string(VARMET_TEST_SCHEMAS_DIR) + "/mdfe_v3.00.xsd";
    EXPECT_FALSE(validador.Validar("<MDFe>\n<infMDFe></MDFe>", schema, erro));
    EXPECT_EQ(erro.rfind("Não foi possível carregar o arquivo.\r\nErr: 76, Lin: 2, Pos: ", 0), 0u) << erro;
}
