/*
 * Sends the component's manifests and events to the report forms. The printing methods gather what
 * to print from the engine and pass it to the DAMDFE or event form. Events are matched to a
 * manifest by normalized access key. EscolherSaida and Executar split a job's output into two
 * steps: first choosing where it goes, then previewing it or painting it directly.
 */
#include "report/MotorMDFeDAMDFeRL.h"

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/TextoXml.h"
#include "report/DAMDFeRL.h"
#include "report/MDFeDAEventoRL.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <string>
#include <vector>

namespace varmet::report {

void TMotorMDFeDAMDFeRL::ImprimirDAMDFe(const mdfe::TMDFe* mdfe) {
    std::vector<const mdfe::TMDFe*> lista;
    // A given manifest wins. Without one, and without an engine, the list stays empty and is
    // passed on empty.
    if (mdfe != nullptr) {
        lista.push_back(mdfe);
    } else if (MotorMDFe() != nullptr) {
        auto& manifestos = MotorMDFe()->Manifestos();
        for (std::size_t i = 0; i < manifestos.Count(); ++i) {
            lista.push_back(&manifestos.Items(i).MDFe());
        }
    }
    TfrlDAMDFeRL::Imprimir(*this, lista);
}

void TMotorMDFeDAMDFeRL::ImprimirDAMDFePDF(const mdfe::TMDFe* mdfe) {
    std::vector<const mdfe::TMDFe*> lista;
    if (mdfe != nullptr) {
        lista.push_back(mdfe);
    } else if (MotorMDFe() != nullptr) {
        auto& manifestos = MotorMDFe()->Manifestos();
        for (std::size_t i = 0; i < manifestos.Count(); ++i) {
            lista.push_back(&manifestos.Items(i).MDFe());
        }
    }
    for (const auto* m : lista) {
        const std::string arquivo =
            PathPDF() + mdfe::NormalizeAccessKey(m->infMDFe.Id) + "-mdfe.pdf";
        TfrlDAMDFeRL::SalvarPDF(*this, *m, arquivo);
        SetArquivoPDF(arquivo);
    }
}

const mdfe::TMDFe*
TMotorMDFeDAMDFeRL::ManifestoDoEvento(const mdfe::TInfEventoCollectionItem& evento,
                                      const mdfe::TMDFe* mdfe) {
    // Without an engine there is no collection to search, so the given pointer, possibly null, is
    // returned as it is.
    if (mdfe != nullptr || MotorMDFe() == nullptr) {
        return mdfe;
    }
    // Both keys are normalized before they are compared, and the first match wins. An event
    // without a key gets no manifest.
    const std::string chave = mdfe::NormalizeAccessKey(evento.InfEvento.chMDFe);
    if (chave.empty()) {
        return nullptr;
    }
    auto& manifestos = MotorMDFe()->Manifestos();
    for (std::size_t i = 0; i < manifestos.Count(); ++i) {
        const auto& m = manifestos.Items(i).MDFe();
        if (mdfe::NormalizeAccessKey(m.infMDFe.Id) == chave) {
            return &m;
        }
    }
    return nullptr;
}

void TMotorMDFeDAMDFeRL::ImprimirEVENTO(const mdfe::TMDFe* mdfe) {
    if (MotorMDFe() == nullptr) {
        return;
    }
    const auto& eventos = MotorMDFe()->EventoMDFe().Evento;
    for (int i = 0; i < eventos.Count(); ++i) {
        TfrmMDFeDAEventoRL::Imprimir(*this, eventos[i], ManifestoDoEvento(eventos[i], mdfe));
    }
}

void TMotorMDFeDAMDFeRL::ImprimirEVENTOPDF(const mdfe::TMDFe* mdfe) {
    // The list names exactly the files of this batch.
    SetArquivoPDF({});
    if (MotorMDFe() == nullptr) {
        return;
    }
    const auto& eventos = MotorMDFe()->EventoMDFe().Evento;
    std::string arquivos;
    for (int i = 0; i < eventos.Count(); ++i) {
        const auto& evento = eventos[i];
        const std::string arquivo =
            PathPDF() + mdfe::DigitsOnly(evento.InfEvento.Id) + "-procEventoMDFe.pdf";
        TfrmMDFeDAEventoRL::SalvarPDF(*this, evento, ManifestoDoEvento(evento, mdfe), arquivo);
        // Names are joined with CR LF, and the list is stored after each file, so it always
        // matches the files written so far.
        arquivos += (arquivos.empty() ? "" : "\r\n") + arquivo;
        SetArquivoPDF(arquivos);
    }
}

bool TMotorMDFeDAMDFeRL::EscolherSaida(QPrinter& impressora, const QString& nomePdf) {
    QWidget* janela = QApplication::activeWindow();
    const bool semImpressora = QPrinterInfo::availablePrinterNames().isEmpty();
    if (semImpressora) {
        QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Falls back to the home folder when there is no documents folder or it does not exist.
        if (pasta.isEmpty() || !QDir(pasta).exists()) pasta = QDir::homePath();
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(QDir(pasta).filePath(nomePdf));
    }
    if (MostraPreview) {
        return true;  // the preview's own print button asks the rest
    }
    // The dialog edits the same QPrinter, so a printer or file chosen there replaces the PDF set
    // above.
    if (PrintDialog || MostraSetup) {
        QPrintDialog dialogo(&impressora, janela);
        return dialogo.exec() == QDialog::Accepted;
    }
    if (semImpressora) {
        // The file dialog opens on the name set above, and cancelling it makes this return false.
        const QString arquivo = QFileDialog::getSaveFileName(
            janela, QString::fromUtf8("Nenhuma impressora instalada: salvar em PDF"),
            impressora.outputFileName(), QString::fromUtf8("Arquivos PDF (*.pdf)"));
        if (arquivo.isEmpty()) return false;
        impressora.setOutputFileName(arquivo);
    }
    return true;
}

void TMotorMDFeDAMDFeRL::Executar(QPrinter& impressora,
                                  const std::function<void(QPrinter&)>& pintar) {
    if (MostraPreview) {
        QPrintPreviewDialog preview(&impressora);
        preview.setWindowTitle(impressora.docName());
        // The preview emits paintRequested whenever it needs the pages, so pintar may run more
        // than once. Capturing it by reference holds because exec is modal and returns before this
        // call ends.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                         [&pintar](QPrinter* p) { pintar(*p); });
        preview.exec();
        return;
    }
    pintar(impressora);
}

} // namespace varmet::report
