#pragma once

// Parts of a whole XML document found by element name (local name, whatever prefix, attributes
// or namespace declarations the elements carry), with libxml2: an element taken out as a
// document of its own (the namespaces it uses declared on it) for schema validation, and the
// canonical form of an element, as a signature digests it.

#include <memory>
#include <string>

struct _xmlDoc;

namespace varmet::engine {

class DocumentoXml {
public:
    // Parses the text (no network, no entity expansion); Valido() tells whether it loaded.
    explicit DocumentoXml(const std::string& xml);
    ~DocumentoXml();
    DocumentoXml(const DocumentoXml&) = delete;
    DocumentoXml& operator=(const DocumentoXml&) = delete;

    bool Valido() const;
    // Local name of the root element; empty when the text did not load.
    std::string NomeRaiz() const;
    // Local name of the first child element of the first element named `pai` (inside the first
    // element named `dentroDe`, when given); empty when none.
    std::string PrimeiroFilho(const std::string& pai, const std::string& dentroDe = {}) const;
    // The first element named `nome` as a document of its own (UTF-8, with declaration); empty
    // when there is none.
    std::string Isolado(const std::string& nome) const;
    // The first child element of the first element named `pai` (inside `dentroDe`), the same way.
    std::string FilhoIsolado(const std::string& pai, const std::string& dentroDe = {}) const;
    // The element that holds the first element named `filho`, when its name is `pai`, the same
    // way; empty otherwise.
    std::string PaiIsolado(const std::string& filho, const std::string& pai) const;
    // Whether that element (the one PaiIsolado takes) is the root element itself: the document
    // then already is it on its own.
    bool PaiERaiz(const std::string& filho, const std::string& pai) const;
    // An attribute (without namespace) of the first element named `elemento`; empty when absent.
    std::string Atributo(const std::string& elemento, const std::string& atributo) const;
    // Canonical XML 1.0 (inclusive, without comments) of the first element named `nome` in its
    // place in the document; empty when there is none.
    std::string Canonico(const std::string& nome) const;
    // The parsed tree (null when the text did not load), for the engine's own libxml2 code.
    _xmlDoc* Arvore() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};

} // namespace varmet::engine
