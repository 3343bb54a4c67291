#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <string>

namespace varmet::engine::detail {

template <auto Free>
struct XmlDeleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDeleter<xmlFreeDoc>>;
using XPathCtxPtr = std::unique_ptr<xmlXPathContext, XmlDeleter<xmlXPathFreeContext>>;
using XPathObjPtr = std::unique_ptr<xmlXPathObject, XmlDeleter<xmlXPathFreeObject>>;

// Initialises libxml2, xmlsec1 and its OpenSSL back-end once per process.
void IniciarXml();

// Collects the errors libxml2 reports on this thread while the object lives (instead of
// printing them); the first one keeps its code, line and column.
class ColetorErrosXml {
public:
    ColetorErrosXml();
    ~ColetorErrosXml();
    ColetorErrosXml(const ColetorErrosXml&) = delete;
    ColetorErrosXml& operator=(const ColetorErrosXml&) = delete;

    bool vazio() const { return mensagens_.empty(); }
    const std::string& mensagens() const { return mensagens_; } // one per line (CR LF)
    int codigo() const { return codigo_; }
    int linha() const { return linha_; }
    int coluna() const { return coluna_; }
    const std::string& primeira() const { return primeira_; }

private:
    static void Receber(void* ctx, const xmlError* erro);
    std::string mensagens_;
    std::string primeira_;
    int codigo_ = 0;
    int linha_ = 0;
    int coluna_ = 0;
    void* anteriorCtx_ = nullptr;
    xmlStructuredErrorFunc anterior_ = nullptr;
};

// Parses a document from memory without network access, entity expansion or DTD loading.
XmlDocPtr LerXml(const std::string& texto);

// What LerXml makes of a text, without building its elements: whether it loads (the same
// parser and options, hence the same verdict and parser errors, reported to the current
// handler) and whether it carries a document type declaration (read as LerXml reads it).
struct FormaXml {
    bool carrega = false;
    bool doctype = false;
};
FormaXml LerForma(const std::string& texto);

} // namespace varmet::engine::detail
