/*
 * Validates generated XML with libxml2 against schema files in the folder named by
 * VARMET_TEST_SCHEMAS_DIR, and keeps each parsed schema for the rest of the process. ErrosXsd
 * parses a document from memory, validates it, and gathers the validator's messages into one
 * string through the coletar callback. ErrosMDFe and ErrosEvento validate twice. They check the
 * whole document against its own schema, then check a copy of the element inside infModal or
 * detEvento against the schema chosen by that element's name, and join both results.
 */
#include "ValidacaoXsd.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <utility>
#include <memory>

namespace varmet::testing {

namespace {

// Owns one parsed schema through a unique_ptr that frees it with xmlSchemaFree; it starts empty so
// a map entry can exist before its schema is parsed.
struct Schema {
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema{nullptr, xmlSchemaFree};
};

// Callback for both errors and warnings: formats the message into a 1024-byte buffer (vsnprintf
// cuts longer ones) and appends it to the std::string passed as the context pointer.
void coletar(void* ctx, const char* fmt, ...) {
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    *static_cast<std::string*>(ctx) += buf;
}

// Parses a schema file only on its first request; a failed parse leaves the entry empty, so a
// later call tries again. The pointer returned is owned by the static cache and stays valid until
// exit.
xmlSchemaPtr carregar(const std::string& arquivo) {
    static std::map<std::string, Schema> cache;
    // operator[] inserts an empty entry for a name not seen before.
    auto& s = cache[arquivo];
    if (!s.schema) {
        const std::string caminho = std::string(VARMET_TEST_SCHEMAS_DIR) + "/" + arquivo;
        // The parser context is only needed while parsing and is freed at the end of this block;
        // the parsed schema outlives it.
        std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> ctx(
            xmlSchemaNewParserCtxt(caminho.c_str()), xmlSchemaFreeParserCtxt);
        s.schema.reset(xmlSchemaParse(ctx.get()));
    }
    return s.schema.get();
}

} // namespace

// Besides the collected messages there are three fixed results: one when the schema cannot be
// loaded, one when the XML is not well formed, and "inválido" when validation fails without any
// message.
std::string ErrosXsd(const std::string& xml, const std::string& arquivoSchema) {
    xmlSchemaPtr schema = carregar(arquivoSchema);
    if (!schema) {
        return "schema não carregado: " + arquivoSchema;
    }
    std::string erros;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", "UTF-8",
                      XML_PARSE_NONET),
        xmlFreeDoc);
    if (!doc) {
        return "documento mal formado";
    }
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> ctx(
        xmlSchemaNewValidCtxt(schema), xmlSchemaFreeValidCtxt);
    // Warnings go to the same string as errors, so a warning alone makes the result non-empty.
    xmlSchemaSetValidErrors(ctx.get(), coletar, coletar, &erros);
    // xmlSchemaValidateDoc gives 0 when valid, a positive code on validation failure and a
    // negative one on internal error.
    if (xmlSchemaValidateDoc(ctx.get(), doc.get()) != 0 && erros.empty()) {
        erros = "inválido";
    }
    return erros;
}

namespace {

// The first element inside `envoltorio`, with the MDF-e namespace declared on it, and its name.
std::pair<std::string, std::string> filho(const std::string& xml, const std::string& envoltorio) {
    // Example: for "<detEvento versaoEvento=\"3.00\"><evCancMDFe>…</evCancMDFe></detEvento>" the
    // content starts at "<evCancMDFe>", fimNome is the index of its '>', the name is "evCancMDFe",
    // and the namespace attribute goes in before that '>'.
    const auto abre = xml.find("<" + envoltorio);
    const auto fecha = xml.find("</" + envoltorio + ">");
    if (abre == std::string::npos || fecha == std::string::npos) {
        // With an empty pair, ErrosEvento asks for a schema named "_v3.00.xsd" and validates an
        // empty string.
        return {};
    }
    const auto inicio = xml.find('>', abre) + 1;
    std::string elemento = xml.substr(inicio, fecha - inicio);
    const auto fimNome = elemento.find_first_of(" >");
    const std::string nome = elemento.substr(1, fimNome - 1);
    // The copied element no longer inherits the namespace from the document's root, while the
    // detail and modal schemas expect it, so it is declared on the element itself.
    elemento.insert(fimNome, " xmlns=\"http://www.portalfiscal.inf.br/mdfe\"");
    return {nome, elemento};
}

} // namespace

std::string ErrosEvento(const std::string& xml) {
    const bool proc = xml.find("<procEventoMDFe") != std::string::npos;
    std::string erros = ErrosXsd(xml, proc ? "procEventoMDFe_v3.00.xsd" : "eventoMDFe_v3.00.xsd");
    const auto [nome, detalhe] = filho(xml, "detEvento");
    // Only the DFe inclusion detail has a schema file whose name differs from its element's; every
    // other detail uses its element name.
    const std::string arquivo = nome == "evIncDFeMDFe" ? "evInclusaoDFeMDFe" : nome;
    return erros + ErrosXsd(detalhe, arquivo + "_v3.00.xsd");
}

std::string ErrosMDFe(const std::string& xml) {
    const bool proc = xml.find("<mdfeProc") != std::string::npos;
    std::string erros = ErrosXsd(xml, proc ? "procMDFe_v3.00.xsd" : "mdfe_v3.00.xsd");
    const auto abre = xml.find("<infModal");
    const auto fecha = xml.find("</infModal>");
    if (abre == std::string::npos || fecha == std::string::npos) {
        // A missing infModal is appended as an extra line after the document's own result.
        return erros + "infModal ausente\n";
    }
    const auto inicio = xml.find('>', abre) + 1;
    std::string modal = xml.substr(inicio, fecha - inicio);
    const auto fimNome = modal.find_first_of(" >");
    const std::string nome = modal.substr(1, fimNome - 1);
    modal.insert(fimNome, " xmlns=\"http://www.portalfiscal.inf.br/mdfe\"");
    // Any modal name other than rodo, aereo or aquav is checked against the rail schema.
    const char* arquivo = nome == "rodo"    ? "mdfeModalRodoviario_v3.00.xsd"
                          : nome == "aereo" ? "mdfeModalAereo_v3.00.xsd"
                          : nome == "aquav" ? "mdfeModalAquaviario_v3.00.xsd"
                                            : "mdfeModalFerroviario_v3.00.xsd";
    return erros + ErrosXsd(modal, arquivo);
}

} // namespace varmet::testing
