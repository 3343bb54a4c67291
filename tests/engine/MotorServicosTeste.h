#pragma once

// An MDF-e engine whose service directory sends every service of São Paulo (both environments)
// to the loopback HTTPS server's /soap route, with the company's test certificate, the official
// schemas and a fresh program folder; request and response copies go to its TMP folder.

#include "ServidoresTeste.h"

#include "engine/MotorMDFe.h"
#include "tests/support/TempProgramFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varmet::testing {

class MotorServicosTeste {
public:
    MotorServicosTeste();

    TempProgramFolder programa;
    ServidorHttpsTeste servidor;
    engine::TMotorMDFe motor;
    std::vector<std::string> log;                        // every text the engine logged
    std::vector<mdfe::TStatusMotorMDFe> status;          // every status change

    std::filesystem::path PastaTmp() const { return programa.path() / "TMP"; }
    // Names of the files in the TMP folder, sorted.
    std::vector<std::string> ArquivosTmp() const;
    // The server answers every request with this body (status 200).
    void Responder(const std::string& corpo, int statusHttp = 200);
    // Answers in turn, the last one repeated.
    void ResponderEmSequencia(std::vector<std::string> corpos);
};

} // namespace varmet::testing
