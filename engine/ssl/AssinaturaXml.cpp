#include "engine/ssl/AssinaturaXml.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/detail/LibXml.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "engine/ssl/detail/VerificacaoAssinatura.h"

#include "mdfe/ErroMDFe.h"
#include "mdfe/MarcacaoXml.h"
#include "mdfe/TextoXml.h"

#include <libxml/c14n.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <vector>

namespace varmet::engine {

using namespace detail;

namespace {

constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kMensagemDoctype = "O documento traz uma declaração DOCTYPE, que não é aceita.";

bool TemDoctype(xmlDocPtr doc) { return doc->intSubset != nullptr || doc->extSubset != nullptr; }

std::string Minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, XmlDeleter<xmlSecDSigCtxDestroy>>;
using KeyPtr = std::unique_ptr<xmlSecKey, XmlDeleter<xmlSecKeyDestroy>>;
using KeysMngrPtr = std::unique_ptr<xmlSecKeysMngr, XmlDeleter<xmlSecKeysMngrDestroy>>;

// Registers the attribute as an identifier on every element that carries it, so that
// "#value" references resolve without a schema.
void RegistrarIds(xmlDocPtr doc, xmlNodePtr no, const xmlChar* atributo) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (xmlAttrPtr a = xmlHasProp(no, atributo); a != nullptr) {
            xmlChar* valor = xmlNodeListGetString(doc, a->children, 1);
            if (valor != nullptr) {
                if (xmlGetID(doc, valor) == nullptr) {
                    xmlAddID(nullptr, doc, valor, a);
                }
                xmlFree(valor);
            }
        }
        RegistrarIds(doc, no->children, atributo);
    }
}

std::string Serializar(xmlDocPtr doc, std::size_t tamanhoPrevisto = 0) {
    std::string s;
    s.reserve(tamanhoPrevisto);
    xmlSaveCtxtPtr save = xmlSaveToIO(
        [](void* destino, const char* bytes, int n) {
            static_cast<std::string*>(destino)->append(bytes, static_cast<std::size_t>(n));
            return n;
        },
        nullptr, &s, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    return s;
}

// The namespace declarations of a SelectionNamespaces text: xmlns:prefix="uri" ...
void RegistrarPrefixos(xmlXPathContextPtr ctx, const std::string& declaracoes) {
    static const std::regex re(R"re(xmlns:([A-Za-z_][\w.-]*)\s*=\s*["']([^"']*)["'])re");
    for (std::sregex_iterator it(declaracoes.begin(), declaracoes.end(), re), fim; it != fim; ++it) {
        xmlXPathRegisterNs(ctx, BAD_CAST(*it)[1].str().c_str(), BAD_CAST(*it)[2].str().c_str());
    }
}

KeyPtr ChaveDeAssinatura(const CertificadoX509& cert) {
    KeyPtr chave(xmlSecKeyCreate());
    EVP_PKEY_up_ref(cert.Chave());
    xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(cert.Chave());
    if (!chave || valor == nullptr) {
        if (valor == nullptr) {
            EVP_PKEY_free(cert.Chave());
        }
        throw EMotorDFeException("Erro ao criar a chave do CSP.");
    }
    if (xmlSecKeySetValue(chave.get(), valor) < 0) {
        xmlSecKeyDataDestroy(valor);
        throw EMotorDFeException("Erro ao criar a chave do CSP.");
    }
    // Only the holder's certificate: KeyInfo must carry exactly one X509Certificate.
    // It is adopted twice: as the key's certificate, and in the list that KeyInfo is written from.
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(chave.get(), xmlSecOpenSSLKeyDataX509Id);
    for (auto adotar : {xmlSecOpenSSLKeyDataX509AdoptKeyCert, xmlSecOpenSSLKeyDataX509AdoptCert}) {
        X509_up_ref(cert.x509());
        if (x509 == nullptr || adotar(x509, cert.x509()) < 0) {
            X509_free(cert.x509());
            throw EMotorDFeException("Erro ao criar a chave do CSP.");
        }
    }
    return chave;
}

// The first element (in document order) of the given local name, or none.
xmlNodePtr PrimeiroElemento(xmlNodePtr no, const xmlChar* nome) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (xmlStrEqual(no->name, nome)) {
            return no;
        }
        if (xmlNodePtr achado = PrimeiroElemento(no->children, nome)) {
            return achado;
        }
    }
    return nullptr;
}

// The last XML-DSig element of the given local name in document order (searched from the end).
xmlNodePtr UltimoElementoDSig(xmlNodePtr no, const xmlChar* nome) {
    for (; no != nullptr; no = no->prev) {
        if (no->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (xmlNodePtr achado = UltimoElementoDSig(no->last, nome)) {
            return achado;
        }
        if (xmlSecCheckNodeName(no, nome, xmlSecDSigNs)) {
            return no;
        }
    }
    return nullptr;
}

// The first infElement of the document as the text reader finds it: the first element of that
// local name, written without a prefix (the reader knows no prefixes). Null when there is none
// or the first one carries a prefix.
xmlNodePtr ElementoLido(xmlDocPtr doc, const std::string& infElement) {
    xmlNodePtr inf = PrimeiroElemento(xmlDocGetRootElement(doc), BAD_CAST infElement.c_str());
    if (inf == nullptr || (inf->ns != nullptr && inf->ns->prefix != nullptr)) {
        return nullptr;
    }
    return inf;
}

// Whether the signature's references are exactly one, to the idAttr of the first infElement,
// and that identifier resolves to that very element.
bool ReferenciaCobre(xmlDocPtr doc, xmlNodePtr assinatura, const std::string& infElement,
                     const std::string& idAttr) {
    xmlNodePtr inf = ElementoLido(doc, infElement);
    if (inf == nullptr) {
        return false;
    }
    xmlChar* valor = xmlGetProp(inf, BAD_CAST idAttr.c_str());
    if (valor == nullptr) {
        return false;
    }
    const std::string id = reinterpret_cast<const char*>(valor);
    const xmlAttrPtr registrado = xmlGetID(doc, valor);
    xmlFree(valor);
    if (id.empty() || registrado == nullptr || registrado->parent != inf) {
        return false;
    }
    xmlNodePtr signedInfo = xmlSecFindChild(assinatura, xmlSecNodeSignedInfo, xmlSecDSigNs);
    int referencias = 0;
    for (xmlNodePtr r = signedInfo != nullptr ? signedInfo->children : nullptr; r != nullptr; r = r->next) {
        if (r->type != XML_ELEMENT_NODE || !xmlSecCheckNodeName(r, xmlSecNodeReference, xmlSecDSigNs)) {
            continue;
        }
        ++referencias;
        xmlChar* uri = xmlGetProp(r, BAD_CAST "URI");
        const bool igual = uri != nullptr && "#" + id == reinterpret_cast<const char*>(uri);
        xmlFree(uri);
        if (!igual) {
            return false;
        }
    }
    return referencias == 1;
}

// The PEM certificates of a bundle, each on its own.
std::vector<std::string> CertificadosPem(const std::string& pem) {
    static constexpr std::string_view kInicio = "-----BEGIN CERTIFICATE-----";
    static constexpr std::string_view kFim = "-----END CERTIFICATE-----";
    std::vector<std::string> lista;
    for (auto ini = pem.find(kInicio); ini != std::string::npos; ini = pem.find(kInicio, ini + 1)) {
        const auto fim = pem.find(kFim, ini);
        if (fim == std::string::npos) {
            break;
        }
        lista.push_back(pem.substr(ini, fim + kFim.size() - ini));
    }
    return lista;
}

// The text of an element decoded from Base64; false when it is not Base64.
bool ConteudoBase64(xmlNodePtr no, std::string& bytes) {
    xmlChar* texto = xmlNodeGetContent(no);
    const bool ok = texto != nullptr && DecodificarBase64(reinterpret_cast<const char*>(texto), bytes);
    xmlFree(texto);
    return ok;
}

// The certificate an X509Certificate element carries; empty when it does not decode.
CertificadoX509 CertificadoDoElemento(xmlNodePtr x509Certificate) {
    std::string der;
    try {
        return ConteudoBase64(x509Certificate, der) ? CertificadoX509::DeDER(der) : CertificadoX509();
    } catch (const EMotorDFeException&) {
        return {};
    }
}

// The certificate KeyInfo carries (the last X509Certificate of the signature, the holder's);
// empty when there is none or it does not decode.
CertificadoX509 CertificadoDaAssinatura(xmlNodePtr assinatura) {
    xmlNodePtr ultimo = nullptr;
    std::vector<xmlNodePtr> pilha{assinatura};
    while (!pilha.empty()) {
        xmlNodePtr n = pilha.back();
        pilha.pop_back();
        for (xmlNodePtr f = n->last; f != nullptr; f = f->prev) {
            if (f->type == XML_ELEMENT_NODE) {
                pilha.push_back(f);
            }
        }
        if (xmlSecCheckNodeName(n, xmlSecNodeX509Certificate, xmlSecDSigNs)) {
            ultimo = n;
        }
    }
    if (ultimo == nullptr) {
        return {};
    }
    return CertificadoDoElemento(ultimo);
}

// Inclusive canonical form (without comments) of an element and everything inside it, with the
// namespaces in scope: the form the signature's digest is computed over.
int DentroDe(void* raiz, xmlNodePtr no, xmlNodePtr pai) {
    for (xmlNodePtr n = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no; n != nullptr; n = n->parent) {
        if (n == raiz) {
            return 1;
        }
    }
    return 0;
}

std::string Canonico(xmlDocPtr doc, xmlNodePtr elemento) {
    std::unique_ptr<xmlOutputBuffer, XmlDeleter<xmlOutputBufferClose>> saida(xmlAllocOutputBuffer(nullptr));
    if (!saida || xmlC14NExecute(doc, DentroDe, elemento, XML_C14N_1_0, nullptr, 0, saida.get()) < 0) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(xmlOutputBufferGetContent(saida.get())),
                       xmlOutputBufferGetSize(saida.get()));
}

// The canonical form of a small element of a large document (SignedInfo), as Canonico gives it:
// C14N walks the whole document, asking of every node whether it lies inside the element, so
// the element is canonicalised as the root of a document of its own, a copy carrying every
// namespace declaration in scope at the original. C14N 1.0 also passes the xml: attributes of
// the ancestors down to the element: with any of them, the whole document is walked.
std::string CanonicoAParte(xmlDocPtr doc, xmlNodePtr elemento) {
    for (xmlNodePtr a = elemento->parent; a != nullptr && a->type == XML_ELEMENT_NODE; a = a->parent) {
        for (xmlAttrPtr atributo = a->properties; atributo != nullptr; atributo = atributo->next) {
            if (atributo->ns != nullptr && xmlStrEqual(atributo->ns->href, XML_XML_NAMESPACE)) {
                return Canonico(doc, elemento);
            }
        }
    }
    XmlDocPtr aparte(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr copia = aparte ? xmlDocCopyNode(elemento, aparte.get(), 1) : nullptr;
    if (copia == nullptr) {
        return {};
    }
    xmlDocSetRootElement(aparte.get(), copia);
    const auto liberar = [](xmlNsPtr* lista) { xmlFree(lista); };
    std::unique_ptr<xmlNsPtr, decltype(liberar)> emEscopo(xmlGetNsList(doc, elemento), liberar);
    for (xmlNsPtr* ns = emEscopo.get(); ns != nullptr && *ns != nullptr; ++ns) {
        bool declarado = false;
        for (xmlNsPtr d = copia->nsDef; d != nullptr && !declarado; d = d->next) {
            declarado = xmlStrEqual(d->prefix, (*ns)->prefix);
        }
        if (!declarado && xmlNewNs(copia, (*ns)->href, (*ns)->prefix) == nullptr) {
            return {};
        }
    }
    return Canonico(aparte.get(), copia);
}

// Whether the reading form of a text that loads whole loads into a tree that verifies as the
// text's own tree. The reading form drops comments and processing instructions, which a
// canonical form may carry, and turns CDATA sections into text, which canonical forms, node
// contents and identifiers see alike; everything else it changes (empty-element tags, blanks
// and quotes in tags, line ends, escapes) a parser reads alike. An xml:id attribute is
// registered as an identifier while parsing, which a tree taken back to no identifiers lacks.
bool MesmaArvoreDaLeitura(std::string_view xml) {
    if (xml.starts_with("\xEF\xBB\xBF")) {
        xml.remove_prefix(3);
    }
    // The XML declaration, not an instruction whose name starts with "xml".
    if (xml.starts_with("<?xml") && xml.size() > 5 && std::isspace(static_cast<unsigned char>(xml[5]))) {
        const auto fim = xml.find("?>");
        if (fim == std::string_view::npos) {
            return false;
        }
        xml.remove_prefix(fim + 2);
    }
    for (auto p = xml.find('<'); p != std::string_view::npos; p = xml.find('<', p + 1)) {
        if (p + 1 < xml.size() && (xml[p + 1] == '?' || (xml[p + 1] == '!' && !xml.substr(p).starts_with("<![CDATA[")))) {
            return false;
        }
    }
    return xml.find("xml:id") == std::string_view::npos;
}

// Empty when the text reader, which reads the document in its reading form (TextoParaLeitura),
// reads the signed element exactly as signed; otherwise why not. leituraQueCarrega: that
// reading form, already known to load whole (VerificarAssinaturaXmlSec).
std::string ConferirLeitura(xmlDocPtr doc, const std::string& xml, const std::string& infElement,
                            const std::string* leituraQueCarrega) {
    constexpr const char* kDifere = "O conteúdo lido do documento difere do conteúdo assinado";
    std::string propria;
    if (leituraQueCarrega == nullptr) {
        try {
            propria = mdfe::TextoParaLeitura(xml);
        } catch (const mdfe::ErroMDFe& e) {
            return e.what();
        }
    }
    const std::string& leitura = leituraQueCarrega != nullptr ? *leituraQueCarrega : propria;
    xmlNodePtr assinado = ElementoLido(doc, infElement);
    if (assinado == nullptr) {
        return kDifere;
    }
    // The usual case: the text, up to the end of the element the reader takes, already is in
    // its reading form (a signer's own output differs at most after it, in the spelling of the
    // Signature's empty elements). Both texts then give that element, and the start tags of
    // the elements around it, the same bytes, so the same canonical form: the reading form
    // only has to load as a whole, which is checked without building its tree.
    const std::string_view lidoNaLeitura = mdfe::PrimeiroElemento(leitura, infElement);
    if (!lidoNaLeitura.empty()) {
        const std::size_t fim = static_cast<std::size_t>(lidoNaLeitura.data() - leitura.data()) + lidoNaLeitura.size();
        if (xml.size() >= fim && xml.compare(0, fim, leitura, 0, fim) == 0) {
            return leituraQueCarrega != nullptr || LerForma(leitura).carrega ? std::string() : kDifere;
        }
    }
    // Otherwise both canonical forms of the element are compared (the signed one was already
    // canonicalised by the digest check, so it is not empty).
    const std::string canonico = Canonico(doc, assinado);
    if (canonico.empty()) {
        return kDifere;
    }
    XmlDocPtr lido = LerXml(leitura);
    xmlNodePtr elementoLido = lido ? ElementoLido(lido.get(), infElement) : nullptr;
    if (elementoLido == nullptr || canonico != Canonico(lido.get(), elementoLido)) {
        return kDifere;
    }
    return {};
}

void PermitirAlgoritmos(xmlSecDSigCtxPtr ctx) {
    for (auto id : {xmlSecTransformInclC14NId, xmlSecTransformInclC14NWithCommentsId,
                    xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId,
                    xmlSecTransformEnvelopedId, xmlSecTransformSha1Id, xmlSecTransformSha256Id,
                    xmlSecTransformSha512Id}) {
        xmlSecDSigCtxEnableReferenceTransform(ctx, id);
    }
    for (auto id : {xmlSecTransformInclC14NId, xmlSecTransformInclC14NWithCommentsId,
                    xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId,
                    xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id, xmlSecTransformRsaSha512Id}) {
        xmlSecDSigCtxEnableSignatureTransform(ctx, id);
    }
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
}

} // namespace

std::string TemplateAssinatura(const std::string& uri, TSSLDgst dgst, const std::string& idSignature,
                               bool comX509) {
    std::string metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    std::string digest = "http://www.w3.org/2000/09/xmldsig#sha1";
    if (dgst == TSSLDgst::dgstSHA256) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        digest = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (dgst == TSSLDgst::dgstSHA512) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        digest = "http://www.w3.org/2001/04/xmlenc#sha512";
    }
    std::string id;
    if (!idSignature.empty()) {
        id = idSignature.front() == ' ' ? idSignature : " " + idSignature;
    }
    return std::string("<Signature xmlns=\"") + kDSigNs + "\"" + id + ">" +
           "<SignedInfo><CanonicalizationMethod Algorithm=\"" + kC14N + "\"/>" +
           "<SignatureMethod Algorithm=\"" + metodo + "\"/>" + "<Reference URI=\"" + uri + "\">" +
           "<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>" +
           "<Transform Algorithm=\"" + kC14N + "\"/></Transforms>" + "<DigestMethod Algorithm=\"" +
           digest + "\"/><DigestValue></DigestValue></Reference></SignedInfo>" +
           "<SignatureValue></SignatureValue><KeyInfo>" +
           (comX509 ? "<X509Data><X509Certificate></X509Certificate></X509Data>" : "") +
           "</KeyInfo></Signature>";
}

namespace {

// Where InserirTemplateAssinatura puts the template (before the last "</docElement>"), and the
// template.
std::pair<std::size_t, std::string> TemplateNoLugar(const std::string& xml,
                                                    const OpcoesAssinatura& opcoes, bool comX509) {
    const std::string fimDoc = "</" + opcoes.docElement + ">";
    const auto posFim = xml.rfind(fimDoc);
    if (opcoes.docElement.empty() || posFim == std::string::npos) {
        throw EMotorDFeException("Não encontrei final do elemento: " + fimDoc);
    }
    const std::string idAttr = opcoes.idAttr.empty() ? "Id" : opcoes.idAttr;
    std::string uri;
    auto posInf = xml.find("<" + opcoes.infElement);
    if (!opcoes.infElement.empty() && posInf != std::string::npos) {
        const auto fimTag = xml.find('>', posInf);
        const auto posAttr = xml.find(idAttr + "=", posInf);
        if (posAttr != std::string::npos && posAttr < fimTag) {
            const auto aspa1 = xml.find('"', posAttr);
            if (aspa1 == std::string::npos || aspa1 > fimTag) {
                throw EMotorDFeException("Não encontrei inicio do URI: aspas inicial");
            }
            const auto aspa2 = xml.find('"', aspa1 + 1);
            if (aspa2 == std::string::npos || aspa2 > fimTag) {
                throw EMotorDFeException("Não encontrei inicio do URI: aspas final");
            }
            uri = "#" + xml.substr(aspa1 + 1, aspa2 - aspa1 - 1);
        }
    }
    return {posFim, TemplateAssinatura(uri, opcoes.dgst, opcoes.idSignature, comX509)};
}

} // namespace

std::string InserirTemplateAssinatura(const std::string& xml, const OpcoesAssinatura& opcoes,
                                      bool comX509) {
    const auto [posicao, modelo] = TemplateNoLugar(xml, opcoes, comX509);
    std::string saida;
    saida.reserve(xml.size() + modelo.size());
    saida.append(xml, 0, posicao).append(modelo).append(xml, posicao);
    return saida;
}

namespace {

// A Signature element (any prefix, any case), not an element whose name merely starts so, such
// as the SignatureValue of a PAA group.
bool TemElementoSignature(std::string_view xml) {
    constexpr std::string_view kNome = "signature";
    for (auto p = xml.find('<'); p != std::string_view::npos; p = xml.find('<', p + 1)) {
        const auto fim = xml.find_first_of(" \t\r\n/>", p + 1);
        std::string_view nome =
            xml.substr(p + 1, fim == std::string_view::npos ? std::string_view::npos : fim - p - 1);
        if (const auto doisPontos = nome.rfind(':'); doisPontos != std::string_view::npos)
            nome.remove_prefix(doisPontos + 1);
        if (nome.size() == kNome.size() &&
            std::equal(nome.begin(), nome.end(), kNome.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return true;
    }
    return false;
}

// The digest of the canonical form (as Canonico) of an element, computed as the form is written.
unsigned int DigestCanonico(xmlDocPtr doc, xmlNodePtr elemento, const EVP_MD* md,
                            unsigned char* digest) {
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    std::unique_ptr<xmlOutputBuffer, XmlDeleter<xmlOutputBufferClose>> saida(
        xmlOutputBufferCreateIO(
            [](void* c, const char* bytes, int n) {
                return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(c), bytes,
                                        static_cast<std::size_t>(n)) == 1
                           ? n
                           : -1;
            },
            nullptr, ctx.get(), nullptr));
    unsigned int tamanho = 0;
    if (!saida ||
        xmlC14NExecute(doc, DentroDe, elemento, XML_C14N_1_0, nullptr, 0, saida.get()) < 0 ||
        xmlOutputBufferFlush(saida.get()) < 0 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &tamanho) != 1) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    return tamanho;
}

xmlNodePtr FilhoDSig(xmlNodePtr no, const xmlChar* nome) {
    return no == nullptr ? nullptr : xmlSecFindChild(no, nome, xmlSecDSigNs);
}

// Signs the template AssinarXmlSec itself inserted (one reference by Id, the enveloped-signature
// and inclusive C14N 1.0 transforms, RSA with the chosen digest) as xmlsec signs it, to the same
// bytes, but canonicalising each part once: xmlsec's node sets test every node of the document
// against the referenced element, and again against SignedInfo. False, with nothing changed,
// when the reference does not name an element or the key is not RSA: xmlsec then signs.
bool AssinarTemplateInserido(xmlDocPtr doc, xmlNodePtr assinatura, TSSLDgst dgst,
                             const CertificadoX509& cert) {
    if (EVP_PKEY_base_id(cert.Chave()) != EVP_PKEY_RSA) {
        return false;
    }
    xmlNodePtr signedInfo = FilhoDSig(assinatura, xmlSecNodeSignedInfo);
    xmlNodePtr reference = FilhoDSig(signedInfo, xmlSecNodeReference);
    xmlNodePtr digestValue = FilhoDSig(reference, xmlSecNodeDigestValue);
    xmlNodePtr signatureValue = FilhoDSig(assinatura, xmlSecNodeSignatureValue);
    xmlNodePtr x509Certificate =
        FilhoDSig(FilhoDSig(FilhoDSig(assinatura, xmlSecNodeKeyInfo), xmlSecNodeX509Data),
                  xmlSecNodeX509Certificate);
    if (digestValue == nullptr || signatureValue == nullptr || x509Certificate == nullptr) {
        return false;
    }
    xmlChar* uri = xmlGetProp(reference, BAD_CAST "URI");
    const xmlAttrPtr id =
        uri != nullptr && uri[0] == '#' && uri[1] != '\0' ? xmlGetID(doc, uri + 1) : nullptr;
    xmlFree(uri);
    if (id == nullptr || id->parent == nullptr || id->parent->type != XML_ELEMENT_NODE ||
        DentroDe(id->parent, assinatura, nullptr)) {
        return false;
    }
    const EVP_MD* md = dgst == TSSLDgst::dgstSHA256   ? EVP_sha256()
                       : dgst == TSSLDgst::dgstSHA512 ? EVP_sha512()
                                                      : EVP_sha1();

    // The signature lies outside the referenced element: the enveloped-signature transform
    // removes nothing from it.
    unsigned char digest[EVP_MAX_MD_SIZE];
    const unsigned int tamanho = DigestCanonico(doc, id->parent, md, digest);
    xmlNodeSetContent(
        digestValue,
        BAD_CAST Base64(std::string_view(reinterpret_cast<char*>(digest), tamanho)).c_str());

    const std::string info = CanonicoAParte(doc, signedInfo);
    if (info.empty()) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    std::size_t n = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, cert.Chave()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(info.data()),
                       info.size()) != 1) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    std::string valor(n, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(valor.data()), &n,
                       reinterpret_cast<const unsigned char*>(info.data()), info.size()) != 1) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    valor.resize(n);
    xmlNodeSetContent(signatureValue, BAD_CAST Base64(valor).c_str());

    unsigned char* der = nullptr;
    const int tamanhoDer = i2d_X509(cert.x509(), &der);
    if (tamanhoDer <= 0) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    const std::string certificado = Base64(
        std::string_view(reinterpret_cast<char*>(der), static_cast<std::size_t>(tamanhoDer)));
    OPENSSL_free(der);
    xmlNodeSetContent(x509Certificate, BAD_CAST certificado.c_str());
    return true;
}

// The element children of a node, in order (text, comments and instructions between them do
// not count, as in xmlsec).
std::vector<xmlNodePtr> FilhosElemento(xmlNodePtr no) {
    std::vector<xmlNodePtr> filhos;
    for (xmlNodePtr f = no->children; f != nullptr; f = f->next) {
        if (f->type == XML_ELEMENT_NODE) {
            filhos.push_back(f);
        }
    }
    return filhos;
}

// The element children of a node are exactly the XML-DSig elements named, in that order.
bool FilhosSao(xmlNodePtr no, std::initializer_list<const xmlChar*> nomes, std::vector<xmlNodePtr>& filhos) {
    filhos = FilhosElemento(no);
    return filhos.size() == nomes.size() &&
           std::equal(filhos.begin(), filhos.end(), nomes.begin(),
                      [](xmlNodePtr f, const xmlChar* nome) { return xmlSecCheckNodeName(f, nome, xmlSecDSigNs) != 0; });
}

// A method element: no element inside it, and an Algorithm attribute equal to one of the
// URIs given; the index of that URI, or -1.
int Metodo(xmlNodePtr no, std::initializer_list<const xmlChar*> algoritmos) {
    if (!FilhosElemento(no).empty()) {
        return -1;
    }
    xmlChar* valor = xmlGetNoNsProp(no, xmlSecAttrAlgorithm);
    int i = 0;
    int achado = -1;
    for (const xmlChar* a : algoritmos) {
        if (valor != nullptr && xmlStrEqual(valor, a)) {
            achado = i;
        }
        ++i;
    }
    xmlFree(valor);
    return achado;
}

// An identifier that xmlsec resolves as a bare name, to that one element.
bool IdentificadorSimples(const xmlChar* id) {
    if (id == nullptr || *id == '\0') {
        return false;
    }
    for (; *id != '\0'; ++id) {
        if (!std::isalnum(*id) && *id != '_' && *id != '-' && *id != '.') {
            return false;
        }
    }
    return true;
}

// Checks the usual signature of a signed document with libxml2's C14N and OpenSSL, each part
// canonicalised once, without xmlsec's node sets (they test every node of the document against
// the referenced element) and without a keys manager (it loads the system's authorities, which
// a check without them does not use). The usual signature: SignedInfo with inclusive C14N 1.0,
// RSA with SHA-1, SHA-256 or SHA-512, and one Reference by Id to an element outside the
// Signature, with the enveloped-signature and C14N 1.0 transforms; SignatureValue; KeyInfo with
// one X509Data holding one X509Certificate. Returns that certificate when the digest and the
// signature value verify with it. Anything else, and any failure, gives nothing: xmlsec then
// decides and says why, so this check never accepts what xmlsec refuses nor words a refusal.
std::optional<CertificadoX509> ConferirAssinaturaUsual(xmlDocPtr doc, xmlNodePtr assinatura) {
    std::vector<xmlNodePtr> partes;
    std::vector<xmlNodePtr> info;
    std::vector<xmlNodePtr> ref;
    std::vector<xmlNodePtr> transformacoes;
    std::vector<xmlNodePtr> chave;
    std::vector<xmlNodePtr> dados;
    if (!FilhosSao(assinatura, {xmlSecNodeSignedInfo, xmlSecNodeSignatureValue, xmlSecNodeKeyInfo}, partes) ||
        !FilhosSao(partes[0], {xmlSecNodeCanonicalizationMethod, xmlSecNodeSignatureMethod, xmlSecNodeReference},
                   info) ||
        !FilhosSao(info[2], {xmlSecNodeTransforms, xmlSecNodeDigestMethod, xmlSecNodeDigestValue}, ref) ||
        !FilhosSao(ref[0], {xmlSecNodeTransform, xmlSecNodeTransform}, transformacoes) ||
        !FilhosSao(partes[2], {xmlSecNodeX509Data}, chave) ||
        !FilhosSao(chave[0], {xmlSecNodeX509Certificate}, dados)) {
        return std::nullopt;
    }
    const int metodoAssinatura = Metodo(info[1], {xmlSecHrefRsaSha1, xmlSecHrefRsaSha256, xmlSecHrefRsaSha512});
    const int metodoDigest = Metodo(ref[1], {xmlSecHrefSha1, xmlSecHrefSha256, xmlSecHrefSha512});
    if (Metodo(info[0], {xmlSecHrefC14N}) != 0 || metodoAssinatura < 0 || metodoDigest < 0 ||
        Metodo(transformacoes[0], {xmlSecHrefEnveloped}) != 0 || Metodo(transformacoes[1], {xmlSecHrefC14N}) != 0) {
        return std::nullopt;
    }
    const EVP_MD* const algoritmos[] = {EVP_sha1(), EVP_sha256(), EVP_sha512()};

    // The referenced element: "#" and an identifier, registered on an element that neither holds
    // the Signature nor lies within it (the enveloped-signature transform then removes nothing).
    xmlChar* uri = xmlGetNoNsProp(info[2], xmlSecAttrURI);
    const xmlAttrPtr id = uri != nullptr && uri[0] == '#' && IdentificadorSimples(uri + 1) ? xmlGetID(doc, uri + 1) : nullptr;
    xmlFree(uri);
    if (id == nullptr || id->parent == nullptr || id->parent->type != XML_ELEMENT_NODE ||
        DentroDe(id->parent, assinatura, nullptr) || DentroDe(assinatura, id->parent, nullptr)) {
        return std::nullopt;
    }

    std::string esperado;
    std::string valor;
    if (!ConteudoBase64(ref[2], esperado) || !ConteudoBase64(partes[1], valor) || valor.empty()) {
        return std::nullopt;
    }
    const CertificadoX509 certificado = CertificadoDoElemento(dados[0]);
    EVP_PKEY* publica = certificado.Vazio() ? nullptr : X509_get0_pubkey(certificado.x509());
    if (publica == nullptr || EVP_PKEY_base_id(publica) != EVP_PKEY_RSA) {
        return std::nullopt;
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    try {
        tamanho = DigestCanonico(doc, id->parent, algoritmos[metodoDigest], digest);
    } catch (const EMotorDFeException&) {
        return std::nullopt;
    }
    if (esperado.size() != tamanho || CRYPTO_memcmp(esperado.data(), digest, tamanho) != 0) {
        return std::nullopt;
    }
    const std::string canonico = CanonicoAParte(doc, partes[0]);
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    if (canonico.empty() || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, algoritmos[metodoAssinatura], nullptr, publica) != 1 ||
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(valor.data()), valor.size(),
                         reinterpret_cast<const unsigned char*>(canonico.data()), canonico.size()) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return certificado;
}

} // namespace

std::string AjustarXmlAssinado(std::string xml) {
    if (xml.starts_with("<?xml")) {
        const auto fim = xml.find("?>");
        if (fim != std::string::npos &&
            Minusculas(xml.substr(0, fim)).find("utf-8") == std::string::npos) {
            xml.erase(0, fim + 2);
        }
    }
    std::erase_if(xml, [](char c) { return c == '\r' || c == '\n'; });
    const auto posSV = xml.rfind("<SignatureValue>");
    if (posSV == std::string::npos) {
        return xml;
    }
    // Several X509Certificate elements after the signature value: keep the last one.
    const std::string abre = "<X509Certificate>";
    const std::string fecha = "</X509Certificate>";
    for (;;) {
        const auto p1 = xml.find(abre, posSV);
        if (p1 == std::string::npos) {
            break;
        }
        const auto f1 = xml.find(fecha, p1);
        if (f1 == std::string::npos || xml.find(abre, f1) == std::string::npos) {
            break;
        }
        xml.erase(p1, f1 + fecha.size() - p1);
    }
    // Blanks in the text between the signature value and the end of KeyInfo.
    const auto posKI = xml.find("</KeyInfo>", posSV);
    if (posKI != std::string::npos) {
        std::string meio;
        bool dentroDeTag = false;
        for (std::size_t i = posSV; i < posKI; ++i) {
            const char c = xml[i];
            if (c == '<') {
                dentroDeTag = true;
            } else if (c == '>') {
                dentroDeTag = false;
            }
            if (dentroDeTag || (c != ' ' && c != '\t')) {
                meio.push_back(c);
            }
        }
        xml.replace(posSV, posKI - posSV, meio);
    }
    return xml;
}

std::string AssinarXmlSec(const std::string& xmlOriginal, const OpcoesAssinatura& opcoesOriginais,
                          const CertificadoX509& certificado) {
    IniciarXml();
    if (certificado.Vazio() || !certificado.TemChave()) {
        throw EMotorDFeException("Certificado Digital não Carregado!");
    }
    OpcoesAssinatura opcoes = opcoesOriginais;
    const std::string nodePadrao = ".//ds:Signature";
    if (opcoes.signatureNode.empty()) {
        opcoes.signatureNode = nodePadrao;
    }
    if (opcoes.selectionNamespaces.empty()) {
        opcoes.selectionNamespaces = kDSigSelectionNs;
    } else if (!opcoes.selectionNamespaces.starts_with(kDSigSelectionNs)) {
        opcoes.selectionNamespaces = std::string(kDSigSelectionNs) + " " + opcoes.selectionNamespaces;
    }

    // Line breaks go before signing: the adjusted result has none, and removing them only
    // afterwards would change content the digest covers.
    std::string xml = xmlOriginal;
    std::erase_if(xml, [](char c) { return c == '\r' || c == '\n'; });
    const bool temAssinatura = TemElementoSignature(xml);
    if (!(temAssinatura && opcoes.signatureNode == nodePadrao)) {
        const auto [posicao, modelo] = TemplateNoLugar(xml, opcoes, true);
        xml.insert(posicao, modelo);
    }

    ColetorErrosXml erros;
    XmlDocPtr doc = LerXml(xml);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        throw EMotorDFeException("Não foi possível carregar XML\r\n" + mdfe::Trecho(xml, 200));
    }
    // A document type declaration would travel inside the signed document (and may point at a
    // file of this workstation): no signed document carries one.
    if (TemDoctype(doc.get())) {
        throw EMotorDFeException(kMensagemDoctype);
    }
    RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()),
                 BAD_CAST(opcoes.idAttr.empty() ? "Id" : opcoes.idAttr.c_str()));

    xmlNodePtr assinatura = nullptr;
    if (!temAssinatura && opcoes.signatureNode == nodePadrao) {
        // The template inserted above is the document's only Signature, near its end.
        assinatura = UltimoElementoDSig(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature);
    } else if (opcoes.signatureNode == nodePadrao &&
               opcoes.selectionNamespaces == kDSigSelectionNs) {
        // The default node, ".//ds:Signature": the first XML-DSig Signature element in document
        // order, found without building the node set of the whole document.
        assinatura = xmlSecFindNode(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature, xmlSecDSigNs);
    } else {
        XPathCtxPtr xpath(xmlXPathNewContext(doc.get()));
        xpath->node = reinterpret_cast<xmlNodePtr>(doc.get());
        RegistrarPrefixos(xpath.get(), opcoes.selectionNamespaces);
        XPathObjPtr achados(xmlXPathEvalExpression(BAD_CAST opcoes.signatureNode.c_str(), xpath.get()));
        if (achados && achados->nodesetval != nullptr && achados->nodesetval->nodeNr > 0) {
            assinatura = achados->nodesetval->nodeTab[0];
        }
    }
    if (assinatura == nullptr) {
        throw EMotorDFeException("É preciso carregar o template antes de assinar.");
    }

    // The only Signature is the template inserted above.
    if (!temAssinatura && opcoes.signatureNode == nodePadrao &&
        opcoes.selectionNamespaces == kDSigSelectionNs &&
        AssinarTemplateInserido(doc.get(), assinatura, opcoes.dgst, certificado)) {
        return AjustarXmlAssinado(Serializar(doc.get(), xml.size() + 4096));
    }
    DSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    ctx->signKey = ChaveDeAssinatura(certificado).release();
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument | xmlSecTransformUriTypeEmpty;
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0) {
        throw EMotorDFeException("Assinatura Falhou.");
    }
    return AjustarXmlAssinado(Serializar(doc.get()));
}

TSSLDgst DigestDaAssinatura(const std::string& xml) {
    static const std::regex re(R"re(<(?:\w+:)?SignatureMethod\s+Algorithm\s*=\s*["']([^"']*)["'])re");
    // Only the signature's own region is searched (std::regex is slow over a whole manifest).
    const auto pos = xml.rfind("SignatureMethod");
    const std::string trecho = pos == std::string::npos ? std::string() : xml.substr(pos > 16 ? pos - 16 : 0, 300);
    std::smatch m;
    if (!std::regex_search(trecho, m, re)) {
        throw EMotorDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    }
    const std::string uri = m[1].str();
    const std::string nome = uri.substr(uri.find('#') == std::string::npos ? 0 : uri.find('#') + 1);
    const std::string n = Minusculas(nome);
    if (n == "rsa-sha1") {
        return TSSLDgst::dgstSHA1;
    }
    if (n == "rsa-sha256") {
        return TSSLDgst::dgstSHA256;
    }
    if (n == "rsa-sha512") {
        return TSSLDgst::dgstSHA512;
    }
    throw EMotorDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

namespace {

// Checks the signature with xmlsec (with caPem, the signer's certificate must also chain to one of
// those authorities): the signer's certificate, or nothing and why in erro.
std::optional<CertificadoX509> VerificarComXmlSec(xmlNodePtr assinatura, const std::string& caPem,
                                                  std::string& erro) {
    KeysMngrPtr mngr(xmlSecKeysMngrCreate());
    if (!mngr || xmlSecCryptoAppDefaultKeysMngrInit(mngr.get()) < 0) {
        erro = "Não foi possível preparar a verificação da assinatura";
        return std::nullopt;
    }
    if (!caPem.empty()) {
        // Every certificate of the bundle is trusted; a bundle without any is an error, never
        // a reason to skip the chain.
        const auto autoridades = CertificadosPem(caPem);
        if (autoridades.empty()) {
            erro = "O arquivo de autoridades certificadoras não contém nenhum certificado";
            return std::nullopt;
        }
        for (const auto& pem : autoridades) {
            if (xmlSecCryptoAppKeysMngrCertLoadMemory(mngr.get(), reinterpret_cast<const xmlSecByte*>(pem.data()),
                                                      static_cast<xmlSecSize>(pem.size()), xmlSecKeyDataFormatPem,
                                                      xmlSecKeyDataTypeTrusted) < 0) {
                erro = "Certificado da autoridade certificadora inválido";
                return std::nullopt;
            }
        }
    }
    DSigCtxPtr ctx(xmlSecDSigCtxCreate(mngr.get()));
    PermitirAlgoritmos(ctx.get());
    if (caPem.empty()) {
        ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    }
    if (xmlSecDSigCtxVerify(ctx.get(), assinatura) < 0) {
        erro = "Não foi possível verificar a assinatura";
        if (!caPem.empty()) {
            const CertificadoX509 certificado = CertificadoDaAssinatura(assinatura);
            erro += !certificado.Vazio() && certificado.Vencido()
                        ? ": o certificado do signatário venceu em " + certificado.DataVenc().format("dd/mm/yyyy")
                        : ": o certificado não foi emitido por uma autoridade confiável";
        }
        return std::nullopt;
    }
    if (ctx->status != xmlSecDSigStatusSucceeded) {
        erro = "Assinatura inválida: o documento foi alterado depois de assinado ou a assinatura "
               "não confere com o certificado";
        return std::nullopt;
    }
    CertificadoX509 signatario;
    if (ctx->signKey != nullptr) {
        if (xmlSecKeyDataPtr x509 = xmlSecKeyGetData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id)) {
            if (X509* cert = xmlSecOpenSSLKeyDataX509GetKeyCert(x509)) {
                unsigned char* der = nullptr;
                const int n = i2d_X509(cert, &der);
                if (n > 0) {
                    signatario = CertificadoX509::DeDER(
                        std::string_view(reinterpret_cast<char*>(der), static_cast<std::size_t>(n)));
                }
                OPENSSL_free(der);
            }
        }
    }
    return signatario;
}

} // namespace

namespace detail {

ResultadoVerificacao VerificarAssinaturaComo(bool direta, const std::string& xml, const std::string& idAttr,
                                             const std::string& caPem, const std::string& infElement,
                                             const LeituraCarregada* leituraQueCarrega) {
    IniciarXml();
    ResultadoVerificacao r;
    try {
        DigestDaAssinatura(xml);
    } catch (const EMotorDFeException& e) {
        r.erro = e.what();
        return r;
    }
    ColetorErrosXml erros;
    XmlDocPtr proprio;
    xmlDocPtr doc = nullptr;
    if (leituraQueCarrega != nullptr && leituraQueCarrega->arvore != nullptr && MesmaArvoreDaLeitura(xml)) {
        // The tree of the reading form is the tree of this text: it is only taken back to the
        // identifiers a parse of the text registers, none (the schema validator registers the
        // attributes of type ID it met).
        doc = leituraQueCarrega->arvore;
        xmlFreeIDTable(static_cast<xmlIDTablePtr>(doc->ids));
        doc->ids = nullptr;
    } else {
        proprio = LerXml(xml);
        doc = proprio.get();
    }
    if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr) {
        r.erro = "Não foi possível carregar XML";
        return r;
    }
    if (TemDoctype(doc)) {
        r.erro = kMensagemDoctype;
        return r;
    }
    const std::string atributoId = idAttr.empty() ? "Id" : idAttr;
    RegistrarIds(doc, xmlDocGetRootElement(doc), BAD_CAST atributoId.c_str());
    xmlNodePtr no = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
    if (no == nullptr) {
        r.erro = "Assinatura não encontrada no XML";
        return r;
    }
    // Without authorities to chain to, the usual signature is checked directly; with them, and
    // for every other signature, by xmlsec.
    std::optional<CertificadoX509> signatario;
    if (direta && caPem.empty()) {
        signatario = ConferirAssinaturaUsual(doc, no);
    }
    if (!signatario && !(signatario = VerificarComXmlSec(no, caPem, r.erro))) {
        return r;
    }
    if (!infElement.empty()) {
        if (!ReferenciaCobre(doc, no, infElement, atributoId)) {
            r.erro = "A assinatura não se refere ao elemento " + infElement + " do documento";
            return r;
        }
        if (r.erro = ConferirLeitura(doc, xml, infElement,
                                      leituraQueCarrega != nullptr ? leituraQueCarrega->texto : nullptr); !r.erro.empty()) {
            return r;
        }
    }
    r.signatario = std::move(*signatario);
    r.valida = true;
    return r;
}

bool AssinaturaUsualConfere(const std::string& xml, const std::string& idAttr) {
    IniciarXml();
    ColetorErrosXml erros;
    XmlDocPtr doc = LerXml(xml);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr || TemDoctype(doc.get())) {
        return false;
    }
    RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()), BAD_CAST(idAttr.empty() ? "Id" : idAttr.c_str()));
    xmlNodePtr no = xmlSecFindNode(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature, xmlSecDSigNs);
    return no != nullptr && ConferirAssinaturaUsual(doc.get(), no).has_value();
}

} // namespace detail

ResultadoVerificacao VerificarAssinaturaXmlSec(const std::string& xml, const std::string& idAttr,
                                               const std::string& caPem, const std::string& infElement,
                                               const LeituraCarregada* leituraQueCarrega) {
    return VerificarAssinaturaComo(true, xml, idAttr, caPem, infElement, leituraQueCarrega);
}

} // namespace varmet::engine
