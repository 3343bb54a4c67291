#include "engine/ssl/detail/LibXml.h"

#include "engine/ssl/detail/OpenSSLPtr.h"

#include <libxml/parserInternals.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace varmet::engine::detail {

namespace {
// xmlsec reports its errors here; the engine raises its own messages instead of printing them.
void SilenciarXmlSec(const char*, int, const char*, const char*, const char*, int, const char*) {}
} // namespace

void IniciarXml() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        IniciarOpenSSL();
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
            throw std::runtime_error("xmlsec1 initialisation failed");
        }
        xmlSecErrorsSetCallback(std::getenv("VARMET_XMLSEC_DEBUG") ? xmlSecErrorsDefaultCallback : SilenciarXmlSec);
        // Digest and signature values on one line: line breaks xmlsec would put inside
        // DigestValue are part of the signed content and must not be removed afterwards
        // (xmlsec needs a positive width; no value the engine writes comes near this one).
        xmlSecBase64SetDefaultLineSize(1 << 20);
    });
}

ColetorErrosXml::ColetorErrosXml() {
    anterior_ = xmlStructuredError;
    anteriorCtx_ = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(this, [](void* ctx, xmlErrorPtr e) { Receber(ctx, e); });
}

ColetorErrosXml::~ColetorErrosXml() { xmlSetStructuredErrorFunc(anteriorCtx_, anterior_); }

void ColetorErrosXml::Receber(void* ctx, const xmlError* erro) {
    auto* self = static_cast<ColetorErrosXml*>(ctx);
    if (erro == nullptr || erro->message == nullptr) {
        return;
    }
    std::string msg = erro->message;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ')) {
        msg.pop_back();
    }
    if (self->primeira_.empty()) {
        self->primeira_ = msg;
        self->codigo_ = erro->code;
        self->linha_ = erro->line;
        self->coluna_ = erro->int2;
    }
    if (!self->mensagens_.empty()) {
        self->mensagens_ += "\r\n";
    }
    self->mensagens_ += msg;
}

XmlDocPtr LerXml(const std::string& texto) {
    IniciarXml();
    return XmlDocPtr(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                                   XML_PARSE_NONET));
}

FormaXml LerForma(const std::string& texto) {
    IniciarXml();
    FormaXml forma;
    std::unique_ptr<xmlParserCtxt, XmlDeleter<xmlFreeParserCtxt>> ctxt(
        xmlCreateMemoryParserCtxt(texto.data(), static_cast<int>(texto.size())));
    if (!ctxt) {
        return forma;
    }
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET);
    // LerXml's SAX2 handler less the callbacks that add elements and content to the tree; the
    // document and its DTD (entities included) are still built, so the parser decides as there.
    xmlSAXHandler* sax = ctxt->sax;
    sax->startElementNs = nullptr;
    sax->endElementNs = nullptr;
    sax->startElement = nullptr;
    sax->endElement = nullptr;
    sax->characters = nullptr;
    sax->ignorableWhitespace = nullptr;
    sax->cdataBlock = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = nullptr;
    sax->reference = nullptr;
    xmlParseDocument(ctxt.get());
    forma.carrega = ctxt->wellFormed != 0 && ctxt->myDoc != nullptr;
    if (ctxt->myDoc != nullptr) {
        forma.doctype = ctxt->myDoc->intSubset != nullptr || ctxt->myDoc->extSubset != nullptr;
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    return forma;
}

} // namespace varmet::engine::detail
