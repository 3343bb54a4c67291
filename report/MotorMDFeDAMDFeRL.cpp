#include "report/MotorMDFeDAMDFeRL.h"

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "mdfe/ChaveAcesso.h"
#include "report/DAMDFeRL.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <string>
#include <vector>

namespace varmet::report {

void TMotorMDFeDAMDFeRL::ImprimirDAMDFe(const mdfe::TMDFe* mdfe) {
    std::vector<const mdfe::TMDFe*> lista;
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

void TMotorMDFeDAMDFeRL::Executar(QPrinter& impressora,
                                  const std::function<void(QPrinter&)>& pintar) {
    if (MostraPreview) {
        QPrintPreviewDialog preview(&impressora);
        preview.setWindowTitle(QString::fromUtf8(TfrlDAMDFeRL::kTitulo));
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                         [&pintar](QPrinter* p) { pintar(*p); });
        preview.exec();
        return;
    }
    pintar(impressora);
}

} // namespace varmet::report
