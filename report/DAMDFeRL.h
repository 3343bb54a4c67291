#pragma once

// The report form of the DAMDFE: one form per manifest, laid out for a page area and painted
// page by page with QPainter, so the same drawing serves preview, printer and PDF.

#include "mdfe/MDFe.h"
#include "report/DadosDAMDFe.h"
#include "report/SaidaRelatorio.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace varmet::report {

class TMotorMDFeDAMDFeRL;

class TfrlDAMDFeRL : public TRelatorioPaginado {
public:
    TfrlDAMDFeRL(const TMotorMDFeDAMDFeRL& damdfe, const mdfe::TMDFe& mdfe);
    TfrlDAMDFeRL(const TfrlDAMDFeRL&) = delete;
    TfrlDAMDFeRL& operator=(const TfrlDAMDFeRL&) = delete;

    static constexpr const char* kTitulo = "Manifesto Eletrônico de Documentos Fiscais - MDF-e";

    const DadosDAMDFe& Dados() const { return dados_; }
    const mdfe::TMDFe& MDFe() const { return mdfe_; }
    // The logo read from the Logo setting (null without one).
    const QImage& Logo() const { return logo_; }

    // Preparar, Paginas and DesenharPagina lay out and paint the sheets (TRelatorioPaginado).

    // Prints or previews the manifests as one job, one report per manifest; numbering restarts
    // for each manifest. Nothing happens for an empty list.
    static void Imprimir(TMotorMDFeDAMDFeRL& damdfe,
                         const std::vector<const mdfe::TMDFe*>& manifestos);
    // Writes the PDF of one manifest to the file.
    static void SalvarPDF(TMotorMDFeDAMDFeRL& damdfe, const mdfe::TMDFe& mdfe,
                          const std::string& arquivo);

    // Paints the forms one after the other on a paged device whose layout is already set;
    // `progresso` (when given) hears of each sheet painted (sheet, total).
    static void Renderizar(const TMotorMDFeDAMDFeRL& damdfe,
                           std::vector<std::unique_ptr<TfrlDAMDFeRL>>& forms,
                           QPagedPaintDevice& dispositivo,
                           const std::function<void(int, int)>& progresso = {});
    // The form of the component's layout for one manifest.
    static std::unique_ptr<TfrlDAMDFeRL> Criar(const TMotorMDFeDAMDFeRL& damdfe,
                                               const mdfe::TMDFe& mdfe);

protected:
    const TMotorMDFeDAMDFeRL& damdfe_;

private:
    const mdfe::TMDFe& mdfe_;
    DadosDAMDFe dados_;
    QImage logo_;
};

} // namespace varmet::report
