/*
 * Validates XML text, or a tree that is already parsed, against an XSD file with libxml2, and
 * compiles each schema file only once per process. Both Validar overloads check the schema's name
 * and existence through SchemaDoArquivo. They then get the compiled schema from the shared cache
 * in Schema and pass the tree to ValidarArvore, which gathers libxml2's structured errors into
 * erro through ColetarErro. Cache entries are shared_ptr, so a schema replaced after its file
 * changed stays alive until validations still holding it finish.
 */
#include "engine/ssl/ValidadorXsd.h"

#include "engine/EMotorDFeException.h"
#include "engine/ElementosXml.h"
#include "engine/ssl/detail/LibXml.h"

#include <libxml/xmlschemas.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace varmet::engine {

using namespace detail;
namespace fs = std::filesystem;

// The file's modification time and size are recorded at compile time and compared on each request
// to spot a changed file; the compiled schema is owned and freed here.
struct ValidadorXsd::Compilado {
    xmlSchemaPtr schema = nullptr;
    fs::file_time_type modificado;
    std::uintmax_t tamanho = 0;
    ~Compilado() {
        if (schema != nullptr) {
            xmlSchemaFree(schema);
        }
    }
};

ValidadorXsd::ValidadorXsd() = default;
ValidadorXsd::~ValidadorXsd() = default;

namespace {

// ctx is the caller's string; trailing newlines and spaces are trimmed and messages are joined
// with CRLF, so three errors become three lines.
void ColetarErro(void* ctx, xmlErrorPtr e) {
    auto* texto = static_cast<std::string*>(ctx);
    if (e == nullptr || e->message == nullptr) {
        return;
    }
    std::string msg = e->message;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) {
        msg.pop_back();
    }
    if (!texto->empty()) {
        *texto += "\r\n";
    }
    *texto += msg;
}

} // namespace

std::shared_ptr<ValidadorXsd::Compilado> ValidadorXsd::Schema(const fs::path& arquivo) {
    // A compiled schema is only read while validating (libxml2 allows one schema in several
    // validation contexts at once), so the process keeps one per file. The lock is held while
    // compiling: two threads asking for the same file parse it once.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Compilado>> cache;
    std::error_code ec;
    // Errors go to ec instead of throwing; the parse below then reports the failure.
    const auto modificado = fs::last_write_time(arquivo, ec);
    const auto tamanho = fs::file_size(arquivo, ec);
    std::lock_guard trava(mutex);
    // operator[] inserts an empty entry for a new path; item is a reference and receives the
    // schema only after a successful compile, so a failed compile is retried on the next call.
    auto& item = cache[arquivo.string()];
    // Reused only when both time and size match; if either differs, the file is compiled again.
    if (item && item->modificado == modificado && item->tamanho == tamanho) {
        return item;
    }
    auto novo = std::make_shared<Compilado>();
    novo->modificado = modificado;
    novo->tamanho = tamanho;
    std::string erros;
    std::unique_ptr<xmlSchemaParserCtxt, XmlDeleter<xmlSchemaFreeParserCtxt>> parser(
        xmlSchemaNewParserCtxt(arquivo.c_str()));
    if (parser) {
        xmlSchemaSetParserStructuredErrors(parser.get(), ColetarErro, &erros);
        ColetorErrosXml silencio; // includes and imports report through the global handler
        novo->schema = xmlSchemaParse(parser.get());
    }
    // Either the parser context or the parse failed; the collected messages are appended on a new
    // line when there are any.
    if (novo->schema == nullptr) {
        throw EMotorDFeException("Não foi possível carregar o Schema: " + arquivo.string() +
                                 (erros.empty() ? "" : "\r\n" + erros));
    }
    item = novo;
    return novo;
}

std::shared_ptr<ValidadorXsd::Compilado> ValidadorXsd::SchemaDoArquivo(const std::string& arquivoSchema) {
    if (arquivoSchema.empty()) {
        throw EMotorDFeException("Arquivo de Schema não especificado");
    }
    if (!fs::is_regular_file(arquivoSchema)) {
        throw EMotorDFeException("Arquivo \r\n" + arquivoSchema + "\r\nNão encontrado");
    }
    IniciarXml();
    return Schema(arquivoSchema);
}

bool ValidadorXsd::ValidarArvore(const Compilado& schema, xmlDocPtr doc, std::string& erro) {
    std::unique_ptr<xmlSchemaValidCtxt, XmlDeleter<xmlSchemaFreeValidCtxt>> valid(xmlSchemaNewValidCtxt(schema.schema));
    xmlSchemaSetValidStructuredErrors(valid.get(), ColetarErro, &erro);
    const int r = xmlSchemaValidateDoc(valid.get(), doc);
    // A nonzero result with no collected message still gets a reason carrying libxml2's code, so a
    // false return always has a non-empty erro.
    if (r != 0 && erro.empty()) {
        erro = "Falha na validação do XML (código " + std::to_string(r) + ")";
    }
    return r == 0;
}

bool ValidadorXsd::Validar(const std::string& xml, const std::string& arquivoSchema, std::string& erro) {
    erro.clear();
    // The schema is checked before the document, so a missing schema raises even for text that
    // would not parse.
    const auto compilado = SchemaDoArquivo(arquivoSchema);
    XmlDocPtr doc;
    {
        // The block limits the collector to parsing, so it gathers read errors for the message
        // below but not validation errors.
        ColetorErrosXml erros;
        doc = LerXml(xml);
        if (!doc) {
            erro = "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(erros.codigo()) +
                   ", Lin: " + std::to_string(erros.linha()) + ", Pos: " +
                   std::to_string(erros.coluna()) + ", " + erros.primeira();
            return false;
        }
    }
    return ValidarArvore(*compilado, doc.get(), erro);
}

bool ValidadorXsd::Validar(const DocumentoXml& documento, const std::string& arquivoSchema, std::string& erro) {
    erro.clear();
    // As with the text overload, schema problems raise before the document's state is looked at.
    const auto compilado = SchemaDoArquivo(arquivoSchema);
    if (!documento.Valido()) {
        erro = "Não foi possível carregar o arquivo.";
        return false;
    }
    return ValidarArvore(*compilado, documento.Arvore(), erro);
}

} // namespace varmet::engine
