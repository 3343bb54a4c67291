#pragma once

// The report form of an MDF-e event: one form per event, laid out for a page area and painted
// with QPainter, so the same drawing serves preview, printer and PDF.

#include "mdfe/InfEvento.h"
#include "mdfe/MDFe.h"
#include "report/DadosEventoMDFe.h"
#include "report/SaidaRelatorio.h"

#include <memory>
#include <string>

namespace varmet::report {

class TMotorMDFeDAMDFeRL;

class TfrmMDFeDAEventoRL : public TRelatorioPaginado {
public:
    // mdfe: the manifest the event refers to, or none.
    TfrmMDFeDAEventoRL(const TMotorMDFeDAMDFeRL& damdfe,
                       const mdfe::TInfEventoCollectionItem& evento, const mdfe::TMDFe* mdfe);
    TfrmMDFeDAEventoRL(const TfrmMDFeDAEventoRL&) = delete;
    TfrmMDFeDAEventoRL& operator=(const TfrmMDFeDAEventoRL&) = delete;

    const DadosEventoMDFe& Dados() const { return dados_; }

    // Prints or previews one event as one job.
    static void Imprimir(TMotorMDFeDAMDFeRL& damdfe, const mdfe::TInfEventoCollectionItem& evento,
                         const mdfe::TMDFe* mdfe);
    // Writes the PDF of one event to the file.
    static void SalvarPDF(TMotorMDFeDAMDFeRL& damdfe, const mdfe::TInfEventoCollectionItem& evento,
                          const mdfe::TMDFe* mdfe, const std::string& arquivo);
    // The form of the component's layout for one event.
    static std::unique_ptr<TfrmMDFeDAEventoRL> Criar(const TMotorMDFeDAMDFeRL& damdfe,
                                                     const mdfe::TInfEventoCollectionItem& evento,
                                                     const mdfe::TMDFe* mdfe);

protected:
    const TMotorMDFeDAMDFeRL* fpDAMDFe;
    const mdfe::TInfEventoCollectionItem* fpEventoMDFe;
    const mdfe::TMDFe* fpMDFe; // none when the manifest was not found

private:
    DadosEventoMDFe dados_;
};

} // namespace varmet::report
