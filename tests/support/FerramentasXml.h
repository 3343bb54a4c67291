#pragma once

// Helpers of the XML tests: temporary folders and the independent command-line checks
// (xmllint against the official schemas, xmlsec1 for signatures, openssl for test keys).

#include <filesystem>
#include <string>

namespace varmet::testing {

// A temporary folder removed with its content at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

struct Execucao {
    int status = -1;
    std::string saida; // standard output and error
};

// Runs a command line through the shell, capturing its output.
Execucao Executar(const std::string& comando);

// Validates a document against a schema file: empty when valid, otherwise xmllint's report.
std::string ErrosDeSchema(const std::string& xml, const std::filesystem::path& xsd);

// The official schema package of the build.
std::filesystem::path SchemaOficial(const std::string& arquivo);

std::string Aspas(const std::filesystem::path& p);

} // namespace varmet::testing
