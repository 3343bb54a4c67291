#pragma once

#include "engine/EMotorDFeException.h"

#include <string>

namespace varmet::mdfe {
class TMDFe;
}

namespace varmet::engine {

class TMotorMDFe;

// The report component the engine prints through (the report layer supplies it). Attaching it
// to an engine sets its back-reference; its base operations print nothing and fail with the
// operation's name.
class TDAMDFeClass {
public:
    // A component destroyed while attached leaves the engine without one.
    virtual ~TDAMDFeClass();
    TMotorMDFe* MotorMDFe() const { return motor_; }
    void SetMotorMDFe(TMotorMDFe* motor) { motor_ = motor; }

    // Prints (or previews) the given manifest, or with none every manifest of the engine's
    // collection as one job.
    virtual void ImprimirDAMDFe(const mdfe::TMDFe* mdfe = nullptr) {
        (void)mdfe;
        throw EMotorMDFeException("ImprimirDAMDFe");
    }
    // Writes the PDF of the given manifest, or with none one PDF per manifest of the
    // collection, as PathPDF() + the access key + "-mdfe.pdf".
    virtual void ImprimirDAMDFePDF(const mdfe::TMDFe* mdfe = nullptr) {
        (void)mdfe;
        throw EMotorMDFeException("ImprimirDAMDFePDF");
    }
    virtual void ImprimirEVENTO() { throw EMotorDFeException("Impressão de evento não disponível"); }
    virtual void ImprimirEVENTOPDF() { throw EMotorDFeException("Impressão de evento não disponível"); }

    // The folder the PDFs are written to, ending with a separator. The base gives the value set
    // (trimmed), or "pdf" under the program folder when empty; the report component may extend
    // it with the engine's path rules.
    virtual std::string PathPDF() const;
    void SetPathPDF(const std::string& valor) { pathPDF_ = valor; }
    // Full name of the last PDF written.
    const std::string& ArquivoPDF() const { return arquivoPDF_; }

protected:
    void SetArquivoPDF(const std::string& valor) { arquivoPDF_ = valor; }
    const std::string& PathPDFInformado() const { return pathPDF_; }

private:
    TMotorMDFe* motor_ = nullptr;
    std::string pathPDF_;
    std::string arquivoPDF_;
};

} // namespace varmet::engine
