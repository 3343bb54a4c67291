#pragma once

#include "engine/DAMDFeClass.h"

#include <functional>

class QPrinter;

namespace varmet::report {

// The DAMDFE component the program prints through: the portrait layout painted with QPainter
// for the preview window, the printer and PDF files.
class TMotorMDFeDAMDFeRL : public engine::TMotorMDFeDAMDFeClass {
public:
    bool PrintDialog = true;

    // The given manifest, or every manifest of the engine's collection in order as one job.
    void ImprimirDAMDFe(const mdfe::TMDFe* mdfe = nullptr) override;
    // PathPDF() + access key + "-mdfe.pdf" for the given manifest, or for each manifest of the
    // collection; ArquivoPDF() is the last file written.
    void ImprimirDAMDFePDF(const mdfe::TMDFe* mdfe = nullptr) override;

    // Hands a prepared job to the operator: the modal preview when MostraPreview is on (the
    // operator may print from it), otherwise the printer. `pintar` paints every page on the
    // printer it is given.
    virtual void Executar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar);
};

} // namespace varmet::report
