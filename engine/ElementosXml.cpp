/*
 * Reads a parsed XML document by element name with libxml2: the pimpl holds the tree, Procurar
 * walks it in document order, and each query takes the first element of a local name, then answers
 * with a name, an attribute, a copy written as a document of its own (Isolar) or the element's
 * canonical form. A text that does not parse leaves the tree null, and every query then answers
 * empty or false.
 */
#include "engine/ElementosXml.h"

#include "engine/ssl/detail/LibXml.h"

#include <libxml/c14n.h>

#include <cstring>

namespace varmet::engine {

using namespace detail;

// Keeps the libxml2 types out of the header; doc stays null when parsing fails.
struct DocumentoXml::Dados {
    XmlDocPtr doc;
};

namespace {

// libxml2 keeps the prefix apart from name, so both "x:infMDFe" and "infMDFe" match "infMDFe"; the
// comparison is case-sensitive.
bool nomeIgual(xmlNodePtr no, const std::string& nome) {
    return no->type == XML_ELEMENT_NODE && no->name != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(no->name), nome.c_str()) == 0;
}

// The first element of that local name, in document order.
xmlNodePtr Procurar(xmlNodePtr no, const std::string& nome) {
    // Depth-first, pre-order: a node is tested before its children, and its children before its
    // later siblings, so a match nested in an earlier sibling wins over a later one nearer the
    // root.
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (nomeIgual(no, nome)) {
            return no;
        }
        if (xmlNodePtr achado = Procurar(no->children, nome)) {
            return achado;
        }
    }
    return nullptr;
}

// Skips text, comment and other non-element nodes, so whitespace between tags is never taken as
// the first child.
xmlNodePtr PrimeiroElemento(xmlNodePtr no) {
    for (; no != nullptr; no = no->next) {
        if (no->type == XML_ELEMENT_NODE) {
            return no;
        }
    }
    return nullptr;
}

// A copy of the element as the root of a new document; namespaces declared on its ancestors
// that it uses are declared on the copy.
std::string Isolar(xmlNodePtr no) {
    if (no == nullptr) {
        return {};
    }
    XmlDocPtr novo(xmlNewDoc(BAD_CAST "1.0"));
    // The third argument 1 makes the copy recursive: attributes and the whole subtree.
    xmlNodePtr copia = xmlDocCopyNode(no, novo.get(), 1);
    if (copia == nullptr) {
        return {};
    }
    // As the root, the copy belongs to novo and goes away with it.
    xmlDocSetRootElement(novo.get(), copia);
    // Declares on the copy the namespaces it used from ancestors it no longer has; without this a
    // prefixed or defaulted name would lose its namespace in the written text.
    xmlReconciliateNs(novo.get(), copia);
    xmlChar* buf = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(novo.get(), &buf, &tamanho, "UTF-8");
    // The length comes from tamanho, not from a terminator in the buffer.
    std::string texto = buf == nullptr ? std::string() : std::string(reinterpret_cast<char*>(buf), tamanho);
    xmlFree(buf);
    return texto;
}

} // namespace

DocumentoXml::DocumentoXml(const std::string& xml) : d_(std::make_unique<Dados>()) {
    ColetorErrosXml silencio; // a text that does not load is reported by the caller
    d_->doc = LerXml(xml);
}

DocumentoXml::~DocumentoXml() = default;

bool DocumentoXml::Valido() const { return d_->doc != nullptr; }

_xmlDoc* DocumentoXml::Arvore() const { return d_->doc.get(); }

std::string DocumentoXml::NomeRaiz() const {
    const xmlNodePtr raiz = Valido() ? xmlDocGetRootElement(d_->doc.get()) : nullptr;
    return raiz == nullptr ? std::string() : reinterpret_cast<const char*>(raiz->name);
}

namespace {

// The first element named `nome`, inside the first element named `dentroDe` when given.
xmlNodePtr ProcurarDentro(xmlDocPtr doc, const std::string& nome, const std::string& dentroDe) {
    xmlNodePtr inicio = xmlDocGetRootElement(doc);
    if (!dentroDe.empty()) {
        const xmlNodePtr d = Procurar(inicio, dentroDe);
        if (d == nullptr) {
            return nullptr;
        }
        // Searching from the children means the dentroDe element itself never matches nome, even
        // when both names are the same.
        inicio = d->children;
    }
    return Procurar(inicio, nome);
}

} // namespace

std::string DocumentoXml::PrimeiroFilho(const std::string& pai, const std::string& dentroDe) const {
    if (!Valido()) {
        return {};
    }
    const xmlNodePtr p = ProcurarDentro(d_->doc.get(), pai, dentroDe);
    const xmlNodePtr filho = p == nullptr ? nullptr : PrimeiroElemento(p->children);
    return filho == nullptr ? std::string() : reinterpret_cast<const char*>(filho->name);
}

std::string DocumentoXml::Isolado(const std::string& nome) const {
    return Valido() ? Isolar(Procurar(xmlDocGetRootElement(d_->doc.get()), nome)) : std::string();
}

std::string DocumentoXml::FilhoIsolado(const std::string& pai, const std::string& dentroDe) const {
    if (!Valido()) {
        return {};
    }
    const xmlNodePtr p = ProcurarDentro(d_->doc.get(), pai, dentroDe);
    return Isolar(p == nullptr ? nullptr : PrimeiroElemento(p->children));
}

std::string DocumentoXml::PaiIsolado(const std::string& filho, const std::string& pai) const {
    if (!Valido()) {
        return {};
    }
    const xmlNodePtr f = Procurar(xmlDocGetRootElement(d_->doc.get()), filho);
    // Only the direct parent of the first filho is checked: if that filho sits under another
    // element, the answer is empty even when a later filho does sit in a pai.
    const xmlNodePtr p = f == nullptr ? nullptr : f->parent;
    return p != nullptr && nomeIgual(p, pai) ? Isolar(p) : std::string();
}

bool DocumentoXml::PaiERaiz(const std::string& filho, const std::string& pai) const {
    if (!Valido()) {
        return false;
    }
    const xmlNodePtr raiz = xmlDocGetRootElement(d_->doc.get());
    const xmlNodePtr f = Procurar(raiz, filho);
    // True only when the first filho sits directly under the root and the root itself is named
    // pai.
    return f != nullptr && f->parent == raiz && nomeIgual(raiz, pai);
}

std::string DocumentoXml::Atributo(const std::string& elemento, const std::string& atributo) const {
    if (!Valido()) {
        return {};
    }
    const xmlNodePtr no = Procurar(xmlDocGetRootElement(d_->doc.get()), elemento);
    if (no == nullptr) {
        return {};
    }
    // Attributes in a namespace are not seen; the value is a copy that the caller frees.
    xmlChar* valor = xmlGetNoNsProp(no, BAD_CAST atributo.c_str());
    std::string texto = valor == nullptr ? std::string() : reinterpret_cast<const char*>(valor);
    xmlFree(valor);
    return texto;
}

std::string DocumentoXml::Canonico(const std::string& nome) const {
    if (!Valido()) {
        return {};
    }
    const xmlNodePtr no = Procurar(xmlDocGetRootElement(d_->doc.get()), nome);
    if (no == nullptr) {
        return {};
    }
    // The element's subtree (its attributes and namespaces included) as a node set.
    XPathCtxPtr ctx(xmlXPathNewContext(d_->doc.get()));
    // Sets the context node so that "." and ".//" in the expression start at the element rather
    // than at the document.
    ctx->node = no;
    XPathObjPtr conjunto(xmlXPathEvalExpression(
        BAD_CAST "(. | .//node() | .//@* | .//namespace::*)", ctx.get()));
    if (!conjunto || conjunto->nodesetval == nullptr) {
        return {};
    }
    xmlChar* buf = nullptr;
    // Inclusive C14N 1.0 without an inclusive prefix list, comments left out (0); the namespace
    // nodes in the set carry the declarations in scope from ancestors onto the element.
    const int tamanho = xmlC14NDocDumpMemory(d_->doc.get(), conjunto->nodesetval, XML_C14N_1_0,
                                             nullptr, 0, &buf);
    // A negative size is libxml2's report of failure.
    std::string texto = tamanho < 0 || buf == nullptr ? std::string()
                                                      : std::string(reinterpret_cast<char*>(buf), tamanho);
    xmlFree(buf);
    return texto;
}

} // namespace varmet::engine
