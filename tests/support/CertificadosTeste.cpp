/*
 * Runs the certificate fixture script once per process and fills one static record with the paths
 * of the files the script made and the password read from its file. Every later call returns that
 * same record without running the script again.
 */
#include "tests/support/CertificadosTeste.h"
#include "tests/support/TempProgramFolder.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace varmet::testing {

const CertificadosTeste& Certificados() {
    static CertificadosTeste c;
    static std::once_flag uma;
    // call_once makes concurrent first calls wait for a single run. If the lambda throws, the flag
    // stays unset, so the next call runs the script again.
    std::call_once(uma, [] {
        const std::filesystem::path pasta =
            std::filesystem::path(VARMET_TEST_BINARY_DIR) / "tests" / "certificados-v2";
        // The script path and the output folder are each single-quoted, so spaces in the build
        // paths reach the shell as one argument.
        const std::string comando = std::string("'") + VARMET_TEST_SOURCE_DIR +
                                    "/tests/support/gerar-certificados-teste.sh' '" +
                                    pasta.string() + "'";
        // A nonzero status means the script failed or the shell could not run it. The exception
        // then carries the full command line.
        if (std::system(comando.c_str()) != 0) {
            throw std::runtime_error("certificate fixture script failed: " + comando);
        }
        c.pasta = pasta;
        c.ca = pasta / "ca.pem";
        c.empresaPfx = pasta / "empresa.pfx";
        c.empresaPem = pasta / "empresa.pem";
        c.vencidoPfx = pasta / "vencido.pfx";
        c.sanPfx = pasta / "san.pfx";
        c.semChavePfx = pasta / "semchave.pfx";
        c.servidorPem = pasta / "servidor.pem";
        c.servidorChave = pasta / "servidor.key";
        c.outroPem = pasta / "servidor-outro.pem";
        c.outroChave = pasta / "servidor-outro.key";
        c.senhaArquivo = pasta / "senha.txt";
        c.senha = ReadFile(c.senhaArquivo);
    });
    return c;
}

} // namespace varmet::testing
