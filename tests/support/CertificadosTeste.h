#pragma once

#include <filesystem>
#include <string>

namespace varmet::testing {

// Certificates generated at test time by gerar-certificados-teste.sh into the build tree (once;
// later calls and other test processes reuse the folder). See the script for what each is.
struct CertificadosTeste {
    std::filesystem::path pasta;
    std::filesystem::path ca;              // ca.pem
    std::filesystem::path empresaPfx;      // CN=EMPRESA TESTE LTDA:11222333000181
    std::filesystem::path empresaPem;
    std::filesystem::path vencidoPfx;      // expired, CNPJ 11444777000161
    std::filesystem::path sanPfx;          // CNPJ 45997418000153 only in the alternative name
    std::filesystem::path semChavePfx;     // the company certificate without its private key
    std::filesystem::path servidorPem;     // TLS server for 127.0.0.1 / localhost
    std::filesystem::path servidorChave;
    std::filesystem::path outroPem;        // TLS server for another host name
    std::filesystem::path outroChave;
    std::filesystem::path senhaArquivo;    // file holding the .pfx password
    std::string senha;
    std::string cnpjEmpresa = "11222333000181";
    std::string serieEmpresa = "008A1B2C3D4E5F6071";
};

// Generates the certificates when needed and returns where they are; throws when the script fails.
const CertificadosTeste& Certificados();

} // namespace varmet::testing
