#pragma once

// What every printed report of the program shares: a report laid out in pages and painted with
// QPainter, the print job built from the component's settings, and the PDF file.

#include <QSizeF>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPageLayout;

namespace varmet::engine {
class TMotorDFeReport;
}

namespace varmet::report {

class TMotorMDFeDAMDFeRL;

// A report laid out for a page area and painted page by page, in report pixels (1/96 inch, or
// 1/NovaEscala with AlterarEscalaPadrao).
class TRelatorioPaginado {
public:
    virtual ~TRelatorioPaginado() = default;
    virtual void Preparar(const QSizeF& area) = 0;
    virtual int Paginas() const = 0;
    // Paints page `pagina` (from 1) with the painter's origin at the area's top-left corner.
    virtual void DesenharPagina(QPainter& painter, int pagina) const = 0;
};

// A4 portrait with the component's four margins (mm).
QPageLayout LayoutPagina(const engine::TMotorDFeReport& conf);

// Paints the reports one after the other on a paged device whose layout is already set;
// `progresso` (when given) hears of each page painted (page, total).
void RenderizarRelatorios(const engine::TMotorDFeReport& conf,
                          const std::vector<TRelatorioPaginado*>& relatorios,
                          QPagedPaintDevice& dispositivo,
                          const std::function<void(int, int)>& progresso = {});

// One print job of the reports with the component's job settings (printer, duplex off, copies,
// progress), its output chosen by the component's EscolherSaida (print dialog, or the PDF
// `nomePdf` when there is no printer) and handed to its Executar (preview or printer). `titulo`
// names the job and the preview window; `aviso` is the progress text.
void ImprimirRelatorios(TMotorMDFeDAMDFeRL& damdfe,
                        const std::vector<TRelatorioPaginado*>& relatorios, const QString& titulo,
                        const QString& aviso, const QString& nomePdf);

// The full name of a PDF to write: the name trimmed ("Erro ao gerar PDF. Arquivo não informado"
// when empty); without a folder it goes into the program folder; otherwise the folder is created
// with its parents ("Erro ao gerar PDF. Diretório: ... não pode ser criado").
std::filesystem::path CaminhoDoPDF(const std::string& arquivo);

// Writes the reports as one PDF with its title and keywords. The file is written beside the
// target and moved over it at the end, so no half-written PDF is left.
void GravarPDF(const engine::TMotorDFeReport& conf,
               const std::vector<TRelatorioPaginado*>& relatorios,
               const std::filesystem::path& caminho, const QString& titulo,
               const QString& palavrasChave);

} // namespace varmet::report
