#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct _xmlDoc;

namespace varmet::engine {

class DocumentoXml;

// XSD validation with libxml2. Compiled schemas are kept per file for the whole process (and
// rebuilt when the file changes), so validating many documents against one schema, from any
// validator, parses it once.
class ValidadorXsd {
public:
    ValidadorXsd();
    ~ValidadorXsd();
    ValidadorXsd(const ValidadorXsd&) = delete;
    ValidadorXsd& operator=(const ValidadorXsd&) = delete;

    // True when the document is valid; otherwise false with the reason in erro:
    //  - empty schema name: raises "Arquivo de Schema não especificado";
    //  - missing schema file: raises "Arquivo " CRLF path CRLF "Não encontrado";
    //  - a document that does not load: "Não foi possível carregar o arquivo." CRLF
    //    "Err: code, Lin: line, Pos: column, reason";
    //  - a schema violation: the validator's messages, one per line.
    bool Validar(const std::string& xml, const std::string& arquivoSchema, std::string& erro);
    // The same for a document already parsed from its text (it must have loaded): its own tree
    // is validated, without parsing the text again. Validation registers the schema's ID
    // attributes on that tree, so a tree is validated once.
    bool Validar(const DocumentoXml& documento, const std::string& arquivoSchema, std::string& erro);

private:
    struct Compilado;
    static std::shared_ptr<Compilado> Schema(const std::filesystem::path& arquivo);
    // The schema of the file, after the checks of its name and existence.
    static std::shared_ptr<Compilado> SchemaDoArquivo(const std::string& arquivoSchema);
    static bool ValidarArvore(const Compilado& schema, _xmlDoc* doc, std::string& erro);
};

} // namespace varmet::engine
