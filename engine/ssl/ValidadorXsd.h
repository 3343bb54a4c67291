#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace varmet::engine {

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

private:
    struct Compilado;
    static std::shared_ptr<Compilado> Schema(const std::filesystem::path& arquivo);
};

} // namespace varmet::engine
