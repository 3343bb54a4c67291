/*
 * Implements the report settings' setters and derived getters. Decimal places are clamped,
 * negative copy counts are dropped, and a PDF path that names a file is split into a folder and a
 * document name. NomeDocumento and PathPDF compute their results from the stored values on each
 * call.
 */
#include "engine/MotorDFeReport.h"

#include "config/ProgramFolder.h"
#include "engine/TextoManifesto.h"

#include <algorithm>
#include <filesystem>

namespace varmet::engine {

void TCasasDecimais::SetqCom(int valor) {
    qCom_ = std::clamp(valor, 0, 4);
}

void TCasasDecimais::SetvUnCom(int valor) {
    vUnCom_ = std::clamp(valor, 0, 10);
}

std::string TMotorDFeReport::NomeDocumento() const {
    // An empty name stays empty, so ".pdf" never appears on its own.
    if (nomeDocumento_.empty() || std::filesystem::path(nomeDocumento_).has_extension()) {
        return nomeDocumento_;
    }
    return nomeDocumento_ + ".pdf";
}

void TMotorDFeReport::SetNumCopias(int valor) {
    if (valor >= 0) {
        numCopias_ = valor;
    }
}

void TMotorDFeReport::SetPathPDF(const std::string& valor) {
    const std::string aparado = Aparado(valor);
    const std::filesystem::path caminho(aparado);
    // "saida/relatorio.pdf" sets NomeDocumento to "relatorio.pdf" and keeps "saida". A bare
    // "relatorio.pdf" leaves an empty folder, which PathPDF turns into the program's "pdf" folder.
    // Other values are stored untrimmed.
    if (!aparado.empty() && aparado.back() != '/' && caminho.has_extension() &&
        caminho.has_stem() && caminho.stem() != ".") {
        nomeDocumento_ = caminho.filename().string();
        pathPDF_ = caminho.parent_path().string();
        return;
    }
    pathPDF_ = valor;
}

std::string TMotorDFeReport::PastaPDFBase() const {
    std::string pasta = Aparado(pathPDF_);
    if (pasta.empty()) {
        pasta = (config::ProgramFolder() / "pdf").string();
    }
    if (!pasta.ends_with('/')) {
        pasta += '/';
    }
    return pasta;
}

std::string TMotorDFeReport::PathPDF() const {
    return PastaPDFBase();
}

} // namespace varmet::engine
