/*
 * Turns paginated reports into printed pages or a PDF, with RenderizarRelatorios as the single
 * painting path: it scales report pixels to the device and walks every page of every report in
 * order. ImprimirRelatorios builds a QPrinter from the component's settings and hands it, with an
 * optional progress dialog, to the component's Executar. CaminhoDoPDF resolves and prepares the
 * target name, and GravarPDF paints into a temporary file that replaces the target only after
 * painting succeeded. Both outputs take their frame from LayoutPagina, so the margins match.
 */
#include "report/SaidaRelatorio.h"

#include "config/ProgramFolder.h"
#include "engine/EMotorDFeException.h"
#include "engine/MotorDFeReport.h"
#include "engine/TextoManifesto.h"
#include "report/MotorMDFeDAMDFeRL.h"

#include <QApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QTemporaryFile>

#include <memory>
#include <system_error>

namespace varmet::report {

namespace fs = std::filesystem;

namespace {

// Report pixels per inch: the design resolution, or the new one when the form is rescaled.
double PixelsPorPolegada(const engine::TMotorDFeReport& conf) {
    // A NovaEscala of zero or below is ignored even when AlterarEscalaPadrao is set, so the scale
    // in RenderizarRelatorios is never divided by zero.
    return conf.AlterarEscalaPadrao && conf.NovaEscala > 0 ? conf.NovaEscala : 96.0;
}

// Title and keywords go into the document information and the XMP metadata.
QByteArray MetadadosXmp(const QString& titulo, const QString& palavrasChave,
                        const QString& produtor) {
    // Each value is HTML-escaped before insertion, so a title or keyword containing &, < or >
    // keeps the XML well formed.
    const QString xmp =
        QStringLiteral(
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
            "xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>"
            "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
            "<pdf:Keywords>%2</pdf:Keywords>"
            "<pdf:Producer>%3</pdf:Producer>"
            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
            .arg(titulo.toHtmlEscaped(), palavrasChave.toHtmlEscaped(), produtor.toHtmlEscaped());
    return xmp.toUtf8();
}

} // namespace

QPageLayout LayoutPagina(const engine::TMotorDFeReport& conf) {
    // QMarginsF takes left, top, right, bottom; all four are read in millimetres.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(conf.MargemEsquerda, conf.MargemSuperior, conf.MargemDireita,
                                 conf.MargemInferior),
                       QPageLayout::Millimeter);
}

void RenderizarRelatorios(const engine::TMotorDFeReport& conf,
                          const std::vector<TRelatorioPaginado*>& relatorios,
                          QPagedPaintDevice& dispositivo,
                          const std::function<void(int, int)>& progresso) {
    QPainter painter;
    // When the device cannot be opened, for example an unwritable PDF file, nothing is painted and
    // the error is thrown.
    if (!painter.begin(&dispositivo)) {
        throw engine::EMotorMDFeException("Erro ao gerar o DAMDFe: a saída não pôde ser aberta");
    }
    // This is device pixels per report pixel: a 1200 dpi device at the 96 design resolution gives
    // 12.5. The paintable area divided by it is the size the reports lay out in.
    const double escala = dispositivo.logicalDpiX() / PixelsPorPolegada(conf);
    const QRectF area = dispositivo.pageLayout().paintRectPixels(dispositivo.logicalDpiX());
    const QSizeF areaRelatorio(area.width() / escala, area.height() / escala);
    int total = 0;
    // Every report is prepared before any page is painted, so the page total for progress is known
    // from the very first page.
    for (auto* relatorio : relatorios) {
        relatorio->Preparar(areaRelatorio);
        total += relatorio->Paginas();
    }
    bool primeira = true;
    int pintadas = 0;
    for (auto* relatorio : relatorios) {
        for (int pagina = 1; pagina <= relatorio->Paginas(); ++pagina) {
            // newPage is called only between pages: the device already holds a first page, so
            // calling it earlier would leave a blank one.
            if (!primeira) {
                dispositivo.newPage();
            }
            primeira = false;
            // The scale is set inside save and restore on each page, so it never compounds, and
            // one page's painter state does not carry over to the next.
            painter.save();
            painter.scale(escala, escala);
            relatorio->DesenharPagina(painter, pagina);
            painter.restore();
            if (progresso) {
                // The count runs across all reports: reports of 2 and 3 pages report 1/5 through
                // 5/5.
                progresso(++pintadas, total);
            }
        }
    }
    painter.end();
}

void ImprimirRelatorios(TMotorMDFeDAMDFeRL& damdfe,
                        const std::vector<TRelatorioPaginado*>& relatorios, const QString& titulo,
                        const QString& aviso, const QString& nomePdf) {
    // With nothing to print, no printer and no dialog are created.
    if (relatorios.empty()) {
        return;
    }
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(titulo);
    // A configured name replaces the default printer only when it differs; an empty name keeps the
    // default.
    if (!damdfe.Impressora.empty() &&
        QString::fromStdString(damdfe.Impressora) != impressora.printerName()) {
        impressora.setPrinterName(QString::fromStdString(damdfe.Impressora));
    }
    impressora.setDuplex(QPrinter::DuplexNone);
    // A copy count of zero or less leaves the printer's own count.
    if (damdfe.NumCopias() > 0) {
        impressora.setCopyCount(damdfe.NumCopias());
    }
    impressora.setPageLayout(LayoutPagina(damdfe));
    // false from EscolherSaida means the choice was abandoned, and no job runs.
    if (!damdfe.EscolherSaida(impressora, nomePdf)) {
        return;
    }
    damdfe.Executar(impressora, [&](QPrinter& p) {
        // The progress of a job that goes to the printer (a preview shows its own pages).
        std::unique_ptr<QProgressDialog> status;
        std::function<void(int, int)> progresso;
        // The dialog appears only when status is wanted, no preview is shown, and the application
        // is a widget QApplication, which a QProgressDialog needs. A plain QCoreApplication gets
        // no dialog and no progress calls.
        if (damdfe.MostraStatus && !damdfe.MostraPreview &&
            qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // A null cancel text shows no cancel button. The 0..0 range shows a busy bar until the
            // first page sets the real maximum, and a minimum duration of 0 shows the dialog at
            // once.
            status = std::make_unique<QProgressDialog>(aviso, QString(), 0, 0);
            status->setWindowTitle(titulo);
            status->setMinimumDuration(0);
            progresso = [&status](int pagina, int total) {
                status->setMaximum(total);
                status->setValue(pagina);
            };
        }
        // status is declared in this lambda, so it outlives every progress call the render makes.
        RenderizarRelatorios(damdfe, relatorios, p, progresso);
    });
}

fs::path CaminhoDoPDF(const std::string& arquivo) {
    // For example, "rel.pdf" resolves into the program folder with no folder created, while
    // "saida/lote/rel.pdf" creates saida/lote when it is missing.
    const std::string nome = engine::Aparado(arquivo);
    if (nome.empty()) {
        throw engine::EMotorMDFeException("Erro ao gerar PDF. Arquivo não informado");
    }
    fs::path caminho(nome);
    if (!caminho.has_parent_path()) {
        return config::ProgramFolder() / caminho;
    }
    std::error_code ec;
    fs::create_directories(caminho.parent_path(), ec);
    // The folder is checked again after creation, so a parent path that is not a folder is refused
    // whatever create_directories reported.
    if (ec || !fs::is_directory(caminho.parent_path())) {
        throw engine::EMotorMDFeException("Erro ao gerar PDF. Diretório: " +
                                          caminho.parent_path().string() + " não pode ser criado");
    }
    return caminho;
}

void GravarPDF(const engine::TMotorDFeReport& conf,
               const std::vector<TRelatorioPaginado*>& relatorios, const fs::path& caminho,
               const QString& titulo, const QString& palavrasChave) {
    // Every failure below throws this same message naming the target, whichever step failed.
    const auto falha = [&caminho] {
        return engine::EMotorMDFeException("Erro ao gerar PDF. Arquivo: " + caminho.string() +
                                           " não pode ser gravado");
    };
    // A temporary name of its own beside the target, so two jobs writing the same PDF at once do
    // not write into each other's file; the last rename wins with a whole file.
    fs::path temporario;
    {
        // QTemporaryFile replaces XXXXXX with unique characters, e.g. rel.pdf.a1B2c3.tmp. Opening
        // it creates the file and so reserves the name beside the target.
        QTemporaryFile reserva(QString::fromStdString(caminho.string()) + QStringLiteral(".XXXXXX.tmp"));
        // With auto-remove off, the reserved file survives the end of this scope; the PDF writer
        // then writes into it.
        reserva.setAutoRemove(false);
        if (!reserva.open()) {
            throw falha();
        }
        temporario = reserva.fileName().toStdString();
    }
    {
        // The writer lives in its own scope so that it is destroyed, finishing the file, before
        // the rename.
        QPdfWriter pdf(QString::fromStdString(temporario.string()));
        // At 600 dpi with the 96 design resolution, pages are painted at a scale of 6.25.
        pdf.setResolution(600);
        pdf.setTitle(titulo);
        pdf.setCreator(QString::fromStdString(conf.Sistema));
        pdf.setDocumentXmpMetadata(
            MetadadosXmp(titulo, palavrasChave, QString::fromStdString(conf.Sistema)));
        pdf.setPageLayout(LayoutPagina(conf));
        try {
            RenderizarRelatorios(conf, relatorios, pdf);
        } catch (...) {
            std::error_code ec;
            fs::remove(temporario, ec);
            throw falha();
        }
    }
    std::error_code ec;
    // The rename replaces an existing PDF. When it fails, the temporary file is removed so no
    // stray .tmp is left beside the target.
    fs::rename(temporario, caminho, ec);
    if (ec) {
        fs::remove(temporario, ec);
        throw falha();
    }
}

} // namespace varmet::report
