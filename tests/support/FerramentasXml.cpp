/*
 * Test helpers that make uniquely named temporary folders, run shell commands while capturing
 * their combined output and exit status, and check XML with xmllint. ErrosDeSchema ties them
 * together: a TempDir holds the document file, Aspas quotes the paths for the shell, and Executar
 * runs the check.
 */
#include "tests/support/FerramentasXml.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace varmet::testing {

TempDir::TempDir() {
    std::random_device rd;
    // Each attempt draws two random numbers for the name. It retries until create_directory
    // reports that it made a new folder, so an existing folder is never taken over.
    for (;;) {
        path_ = std::filesystem::temp_directory_path() /
                ("varmet-engine-" + std::to_string(rd()) + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::string Aspas(const std::filesystem::path& p) {
    std::string out = "'";
    for (char c : p.string()) {
        // Each single quote becomes '\'' (close the quote, add an escaped quote, reopen it). For
        // example, a'b turns into 'a'\''b'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

Execucao Executar(const std::string& comando) {
    Execucao r;
    FILE* pipe = popen((comando + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        r.saida.append(buf.data(), n);
    }
    const int status = pclose(pipe);
    // A command ended by a signal reports -1 instead of an exit code, the same value left when
    // popen fails.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string ErrosDeSchema(const std::string& xml, const std::filesystem::path& xsd) {
    TempDir dir;
    const auto file = dir.write("doc.xml", xml);
    const auto r = Executar("xmllint --noout --schema " + Aspas(xsd) + " " + Aspas(file));
    // Only the exit status decides validity. Any output of a successful run is discarded.
    return r.status == 0 ? std::string() : r.saida;
}

std::filesystem::path SchemaOficial(const std::string& arquivo) {
    return std::filesystem::path(VARMET_TEST_SCHEMAS_DIR) / arquivo;
}

} // namespace varmet::testing
