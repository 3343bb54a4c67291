// The DAMDFE PDF of a stored manifest for the lifecycle commands (mdfe enviar --pdf), through
// the report layer.

#include "tools/varmet-cli/PdfDAMDFe.h"
#include "tools/varmet-cli/gui/AplicacaoGui.h"

#include "data/DtmMDFE.h"
#include "engine/MotorMDFe.h"
#include "lifecycle/Manutencao.h"
#include "report/MotorMDFeDAMDFeRL.h"

namespace {

std::string Gerar(varmet::data::TdtmMDFE& dtm, const varmet::lifecycle::LinhaManifesto& linha,
                  const std::string& pasta) {
    const auto app = varmet::cli::AplicacaoParaPintar();
    varmet::report::TMotorMDFeDAMDFeRL damdfe;
    auto& motor = dtm.MotorMDFe;
    varmet::engine::TDAMDFeClass* anterior = motor.DAMDFE();
    damdfe.SetMotorMDFe(&motor);
    struct Devolver {
        varmet::engine::TMotorMDFe& m;
        varmet::engine::TDAMDFeClass* d;
        ~Devolver() { m.SetDAMDFE(d); }
    } devolver{motor, anterior};
    varmet::lifecycle::ExportarPDF(dtm, linha, pasta);
    return damdfe.ArquivoPDF();
}

const bool registrado = varmet::cli::RegistrarPdfDAMDFe(Gerar);

} // namespace
