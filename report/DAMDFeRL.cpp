#include "report/DAMDFeRL.h"

#include "config/ProgramFolder.h"
#include "engine/EMotorDFeException.h"
#include "engine/TextoManifesto.h"
#include "report/DAMDFeRLRetrato.h"
#include "report/FormatosDAMDFe.h"
#include "report/MotorMDFeDAMDFeRL.h"

#include <QApplication>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <filesystem>
#include <system_error>

namespace varmet::report {

namespace fs = std::filesystem;

namespace {

QImage LerLogo(const std::string& logo) {
    QImage imagem;
    if (logo.empty()) {
        return imagem;
    }
    std::error_code ec;
    if (fs::is_regular_file(fs::path(logo), ec)) {
        imagem.load(QString::fromStdString(logo));
        return imagem;
    }
    // Not a file: the text may be the image itself.
    imagem.loadFromData(reinterpret_cast<const uchar*>(logo.data()), static_cast<int>(logo.size()));
    return imagem;
}

QPageLayout Layout(const TMotorMDFeDAMDFeRL& damdfe) {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(damdfe.MargemEsquerda, damdfe.MargemSuperior, damdfe.MargemDireita,
                                 damdfe.MargemInferior),
                       QPageLayout::Millimeter);
}

// Report pixels per inch: the design resolution, or the new one when the form is rescaled.
double PixelsPorPolegada(const TMotorMDFeDAMDFeRL& damdfe) {
    return damdfe.AlterarEscalaPadrao && damdfe.NovaEscala > 0 ? damdfe.NovaEscala : 96.0;
}

QString EscaparXml(const QString& texto) {
    return texto.toHtmlEscaped();
}

// Title and keywords go into the document information and the XMP metadata.
QByteArray MetadadosXmp(const QString& titulo, const QString& palavrasChave,
                        const QString& produtor) {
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
            .arg(EscaparXml(titulo), EscaparXml(palavrasChave), EscaparXml(produtor));
    return xmp.toUtf8();
}

} // namespace

TfrlDAMDFeRL::TfrlDAMDFeRL(const TMotorMDFeDAMDFeRL& damdfe, const mdfe::TMDFe& mdfe)
    : damdfe_(damdfe), mdfe_(mdfe), dados_(MontarDadosDAMDFe(mdfe, damdfe, mdfe::DateTime::now())),
      logo_(LerLogo(damdfe.Logo)) {}

std::unique_ptr<TfrlDAMDFeRL> TfrlDAMDFeRL::Criar(const TMotorMDFeDAMDFeRL& damdfe,
                                                  const mdfe::TMDFe& mdfe) {
    // The portrait layout is the only one: a landscape choice prints portrait too.
    return std::make_unique<TfrlDAMDFeRLRetrato>(damdfe, mdfe);
}

void TfrlDAMDFeRL::Renderizar(const TMotorMDFeDAMDFeRL& damdfe,
                              std::vector<std::unique_ptr<TfrlDAMDFeRL>>& forms,
                              QPagedPaintDevice& dispositivo,
                              const std::function<void(int, int)>& progresso) {
    QPainter painter;
    if (!painter.begin(&dispositivo)) {
        throw engine::EMotorMDFeException("Erro ao gerar o DAMDFe: a saída não pôde ser aberta");
    }
    const double escala = dispositivo.logicalDpiX() / PixelsPorPolegada(damdfe);
    const QRectF area = dispositivo.pageLayout().paintRectPixels(dispositivo.logicalDpiX());
    const QSizeF areaRelatorio(area.width() / escala, area.height() / escala);
    int total = 0;
    for (auto& form : forms) {
        form->Preparar(areaRelatorio);
        total += form->Paginas();
    }
    bool primeira = true;
    int pintadas = 0;
    for (auto& form : forms) {
        for (int pagina = 1; pagina <= form->Paginas(); ++pagina) {
            if (!primeira) {
                dispositivo.newPage();
            }
            primeira = false;
            painter.save();
            painter.scale(escala, escala);
            form->DesenharPagina(painter, pagina);
            painter.restore();
            if (progresso) {
                progresso(++pintadas, total);
            }
        }
    }
    painter.end();
}

void TfrlDAMDFeRL::Imprimir(TMotorMDFeDAMDFeRL& damdfe,
                            const std::vector<const mdfe::TMDFe*>& manifestos) {
    if (manifestos.empty()) {
        return;
    }
    std::vector<std::unique_ptr<TfrlDAMDFeRL>> forms;
    for (const auto* m : manifestos) {
        forms.push_back(Criar(damdfe, *m));
    }
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(QString::fromUtf8(kTitulo));
    if (!damdfe.Impressora.empty() &&
        QString::fromStdString(damdfe.Impressora) != impressora.printerName()) {
        impressora.setPrinterName(QString::fromStdString(damdfe.Impressora));
    }
    impressora.setDuplex(QPrinter::DuplexNone);
    if (damdfe.NumCopias() > 0) {
        impressora.setCopyCount(damdfe.NumCopias());
    }
    impressora.setPageLayout(Layout(damdfe));
    if (damdfe.MostraSetup && !damdfe.MostraPreview) {
        QPrintDialog dialogo(&impressora);
        if (dialogo.exec() != QDialog::Accepted) {
            return;
        }
    }
    damdfe.Executar(impressora, [&](QPrinter& p) {
        // The progress of a job that goes to the printer (a preview shows its own pages).
        std::unique_ptr<QProgressDialog> status;
        std::function<void(int, int)> progresso;
        if (damdfe.MostraStatus && !damdfe.MostraPreview &&
            qobject_cast<QApplication*>(QCoreApplication::instance())) {
            status = std::make_unique<QProgressDialog>(QString::fromUtf8("Imprimindo o DAMDFe..."),
                                                       QString(), 0, 0);
            status->setWindowTitle(QString::fromUtf8(kTitulo));
            status->setMinimumDuration(0);
            progresso = [&status](int pagina, int total) {
                status->setMaximum(total);
                status->setValue(pagina);
            };
        }
        Renderizar(damdfe, forms, p, progresso);
    });
}

void TfrlDAMDFeRL::SalvarPDF(TMotorMDFeDAMDFeRL& damdfe, const mdfe::TMDFe& mdfe,
                             const std::string& arquivo) {
    auto form = Criar(damdfe, mdfe);
    std::string nome = engine::Aparado(arquivo);
    if (nome.empty()) {
        throw engine::EMotorMDFeException("Erro ao gerar PDF. Arquivo não informado");
    }
    fs::path caminho(nome);
    if (!caminho.has_parent_path()) {
        caminho = config::ProgramFolder() / caminho;
    } else {
        std::error_code ec;
        fs::create_directories(caminho.parent_path(), ec);
        if (ec || !fs::is_directory(caminho.parent_path())) {
            throw engine::EMotorMDFeException(
                "Erro ao gerar PDF. Diretório: " + caminho.parent_path().string() +
                " não pode ser criado");
        }
    }

    const QString titulo = QString::fromUtf8("DAMDFe - MDFe nº ") +
                           QString::fromStdString(FormatarNumeroMilhar(mdfe.Ide.nMDF));
    const QString palavras =
        QString::fromUtf8("Número:") + QString::fromStdString(FormatarNumeroMilhar(mdfe.Ide.nMDF)) +
        "; Data de emissão: " + QString::fromStdString(mdfe.Ide.dhEmi.format("dd/mm/yyyy")) +
        "; CNPJ: " + QString::fromStdString(mdfe.emit.CNPJCPF);
    // Written beside the target and moved over it at the end: no half-written PDF is left.
    const fs::path temporario = caminho.string() + ".tmp";
    {
        QPdfWriter pdf(QString::fromStdString(temporario.string()));
        pdf.setResolution(600);
        pdf.setTitle(titulo);
        pdf.setCreator(QString::fromStdString(damdfe.Sistema));
        pdf.setDocumentXmpMetadata(
            MetadadosXmp(titulo, palavras, QString::fromStdString(damdfe.Sistema)));
        pdf.setPageLayout(Layout(damdfe));
        std::vector<std::unique_ptr<TfrlDAMDFeRL>> forms;
        forms.push_back(std::move(form));
        try {
            Renderizar(damdfe, forms, pdf);
        } catch (...) {
            std::error_code ec;
            fs::remove(temporario, ec);
            throw engine::EMotorMDFeException("Erro ao gerar PDF. Arquivo: " + caminho.string() +
                                              " não pode ser gravado");
        }
    }
    std::error_code ec;
    fs::rename(temporario, caminho, ec);
    if (ec) {
        fs::remove(temporario, ec);
        throw engine::EMotorMDFeException("Erro ao gerar PDF. Arquivo: " + caminho.string() +
                                          " não pode ser gravado");
    }
}

} // namespace varmet::report
