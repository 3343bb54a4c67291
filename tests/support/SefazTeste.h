#pragma once

// varmet-sefaz (the offline authority) run as a process for one test: a free port on
// 127.0.0.1, its state in a temporary folder, the service directory it prints at hand; stopped
// when the object goes. Tests that talk to an authority and need no canned answer use it.
//
//   SefazTeste sefaz;                                   // or SefazTeste({"--falha", "paralisado"})
//   motor.Configuracoes().WebServices().Params = sefaz.LinhasDiretorio();

#include "tests/support/FerramentasXml.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace varmet::testing {

class SefazTeste {
public:
    // Extra options of the command line (besides --porta 0 and --estado); the state file may be
    // given to keep it across two runs.
    explicit SefazTeste(std::vector<std::string> opcoes = {}, std::filesystem::path estado = {});
    ~SefazTeste();
    SefazTeste(const SefazTeste&) = delete;
    SefazTeste& operator=(const SefazTeste&) = delete;

    const std::string& Diretorio() const { return diretorio_; }
    std::vector<std::string> LinhasDiretorio() const;
    const std::filesystem::path& Estado() const { return estado_; }
    // Writes the directory as MotorMDFeServicos.ini into a program folder.
    void GravarDiretorio(const std::filesystem::path& pastaPrograma) const;
    // What it logged so far (one line per request).
    std::string Registro() const;
    // Stops it and waits for its end (also done by the destructor).
    void Parar();

private:
    TempDir pasta_;
    std::filesystem::path estado_;
    std::filesystem::path registro_;
    std::string diretorio_;
    pid_t pid_ = -1;
};

std::filesystem::path ProgramaSefaz();

} // namespace varmet::testing
