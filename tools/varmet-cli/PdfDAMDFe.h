#pragma once

// The DAMDFE as PDF needs the painting layer (Qt). The commands that offer it reach it through
// this hook, which the painting part of the tool fills when it is built, so the lifecycle
// commands themselves stay free of Qt.

#include <functional>
#include <string>
#include <vector>

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::lifecycle {
struct LinhaManifesto;
}

namespace varmet::cli {

// Writes the DAMDFE of a stored manifest (its XML with protocol, marked by its situation) into the
// folder and returns the file's name.
using GeradorPdfDAMDFe = std::function<std::string(data::TdtmMDFE& dtm, const lifecycle::LinhaManifesto& linha,
                                                   const std::string& pasta)>;

bool RegistrarPdfDAMDFe(GeradorPdfDAMDFe gerador);
// Empty when the tool was built without the painting layer.
const GeradorPdfDAMDFe& PdfDAMDFe();

struct Contexto;

// In a tool built without the painting layer, a command that needs it is handed over whole (its
// words and ctx.args) to the painting twin; the result is the twin's exit status.
using RepasseParaPintura = std::function<int(Contexto& ctx, const std::vector<std::string>& palavras)>;

bool RegistrarRepasseParaPintura(RepasseParaPintura repasse);
// Empty when there is no painting twin to hand over to.
const RepasseParaPintura& RepassePintura();

inline constexpr const char* kMsgSemPdf =
    "Este varmet-cli foi construído sem a impressão do DAMDFE: a opção --pdf não está disponível.";

} // namespace varmet::cli
