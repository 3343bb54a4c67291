#pragma once

#include "engine/DAMDFeClass.h"
#include "mdfe/InfEvento.h"

#include <functional>

class QPrinter;
class QString;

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
    // Every event of the engine's batch, in order, one job each; each with the given manifest,
    // or with none with the collection's manifest of the same access key (when held).
    void ImprimirEVENTO(const mdfe::TMDFe* mdfe = nullptr) override;
    // One PDF per event of the batch, PathPDF() + the event Id's digits +
    // "-procEventoMDFe.pdf"; ArquivoPDF() holds every name written, separated by CR LF.
    void ImprimirEVENTOPDF(const mdfe::TMDFe* mdfe = nullptr) override;

    // Where a job goes, before it is handed on. Without any printer on the system the job
    // becomes a PDF named `nomePdf` in the user's documents folder. A job for the printer (not
    // previewed) then shows the print dialog when PrintDialog or MostraSetup is on: it lists the
    // system's printers and "Imprimir em arquivo (PDF)"; without the dialog and without a
    // printer, a file dialog offers the PDF instead. False when the operator gives up.
    virtual bool EscolherSaida(QPrinter& impressora, const QString& nomePdf);
    // Hands a prepared job to the operator: the modal preview when MostraPreview is on (the
    // operator may print from it), otherwise the printer. `pintar` paints every page on the
    // printer it is given. The job's document name titles the preview window.
    virtual void Executar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar);

private:
    // The manifest printed with an event: the one given, else the collection's manifest whose
    // access key is the event's.
    const mdfe::TMDFe* ManifestoDoEvento(const mdfe::TInfEventoCollectionItem& evento,
                                         const mdfe::TMDFe* mdfe);
};

} // namespace varmet::report
