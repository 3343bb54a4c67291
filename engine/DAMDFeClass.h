#pragma once

#include "engine/EMotorDFeException.h"
#include "engine/MotorDFeReport.h"

#include <set>
#include <string>

namespace varmet::mdfe {
class TMDFe;
}

namespace varmet::engine {

class TMotorDFe;
class TMotorMDFe;

enum class TpcnTipoImpressao { tiSemGeracao, tiRetrato, tiPaisagem };
enum class TpcnTamanhoPapel { tpA4 };
// Optional parts of the DAMDFE.
enum class TDadoExtraMDFe { deValorTotal, deRelacaoDFe };
using TDadosExtrasMDFe = std::set<TDadoExtraMDFe>;

// The report component the MDF-e engine prints through (the report layer supplies the working
// one). Attaching it to an engine sets its back-reference; its base operations print nothing
// and fail with the operation's name.
class TMotorMDFeDAMDFeClass : public TMotorDFeReport {
public:
    // A component destroyed while attached leaves the engine without one.
    ~TMotorMDFeDAMDFeClass() override;

    TMotorMDFe* MotorMDFe() const { return motor_; }
    // Makes this component the engine's DAMDFE (none: detaches it). Anything that is not an
    // MDF-e engine fails with "DAMDFe deve ser do tipo TMotorMDFe".
    void SetMotorMDFe(TMotorDFe* motor);

    bool ImprimeHoraSaida = false;
    std::string ImprimeHoraSaida_Hora;
    TpcnTipoImpressao TipoDAMDFe = TpcnTipoImpressao::tiRetrato;
    TpcnTamanhoPapel TamanhoPapel = TpcnTamanhoPapel::tpA4;
    std::string Protocolo; // printed instead of the authorisation protocol when set
    bool Cancelada = false;
    bool Encerrado = false;
    TDadosExtrasMDFe ImprimeDadosExtras{TDadoExtraMDFe::deValorTotal, TDadoExtraMDFe::deRelacaoDFe};

    // Prints (or previews) the given manifest, or with none every manifest of the engine's
    // collection as one job.
    virtual void ImprimirDAMDFe(const mdfe::TMDFe* mdfe = nullptr);
    // Writes the PDF of the given manifest, or with none one PDF per manifest of the
    // collection, as PathPDF() + the access key + "-mdfe.pdf".
    virtual void ImprimirDAMDFePDF(const mdfe::TMDFe* mdfe = nullptr);
    virtual void ImprimirEVENTO(const mdfe::TMDFe* mdfe = nullptr);
    virtual void ImprimirEVENTOPDF(const mdfe::TMDFe* mdfe = nullptr);

    // The PDF folder; with UsaSeparadorPathPDF and a manifest in the engine's collection it is
    // extended by the engine's path rules (literal "MDFe", the first manifest's issuer CNPJ and
    // IE, its emission date when Arquivos.EmissaoPathMDFe is on, else today).
    std::string PathPDF() const override;

private:
    friend class TMotorMDFe;
    // The back-reference only; the engine keeps its own side.
    void DefinirMotor(TMotorMDFe* motor) { motor_ = motor; }

    TMotorMDFe* motor_ = nullptr;
};

// The name the engine and its callers used before the report settings were split out.
using TDAMDFeClass = TMotorMDFeDAMDFeClass;

} // namespace varmet::engine
