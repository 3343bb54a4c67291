/*
 * Creates one portrait report form per manifest and passes the forms to the shared report output
 * for rendering, printing or writing a PDF. Each form builds its report data once, using the
 * current time, and reads the logo when it is constructed. Criar, Imprimir and SalvarPDF all
 * create forms through the same factory. A form keeps references to the settings and the manifest,
 * so both must outlive it.
 */
#include "report/DAMDFeRL.h"

#include "mdfe/ChaveAcesso.h"

#include "report/DAMDFeRLRetrato.h"
#include "report/FormatosDAMDFe.h"
#include "report/MotorMDFeDAMDFeRL.h"

#include <filesystem>
#include <system_error>

namespace varmet::report {

namespace fs = std::filesystem;

namespace {

// The Logo setting is either a path to an existing file or the image bytes themselves. A failed
// load on either path leaves a null image, which the layout treats as no logo.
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

} // namespace

// dados_ is built from the constructor parameters and the current time, so every later repaint
// shows the same data.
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
    // The base-class pointers only view the forms; the caller's vector keeps ownership.
    std::vector<TRelatorioPaginado*> relatorios;
    for (auto& form : forms) {
        relatorios.push_back(form.get());
    }
    RenderizarRelatorios(damdfe, relatorios, dispositivo, progresso);
}

void TfrlDAMDFeRL::Imprimir(TMotorMDFeDAMDFeRL& damdfe,
                            const std::vector<const mdfe::TMDFe*>& manifestos) {
    // forms owns the reports and relatorios points into it, so forms must stay alive until
    // ImprimirRelatorios returns.
    std::vector<std::unique_ptr<TfrlDAMDFeRL>> forms;
    std::vector<TRelatorioPaginado*> relatorios;
    for (const auto* m : manifestos) {
        forms.push_back(Criar(damdfe, *m));
        relatorios.push_back(forms.back().get());
    }
    // The suggested PDF name comes from the first manifest's normalized access key; an empty list
    // gives no name.
    const QString nomePdf =
        manifestos.empty()
            ? QString()
            : QString::fromStdString(mdfe::NormalizeAccessKey(manifestos.front()->infMDFe.Id) +
                                     "-mdfe.pdf");
    ImprimirRelatorios(damdfe, relatorios, QString::fromUtf8(kTitulo),
                       QString::fromUtf8("Imprimindo o DAMDFe..."), nomePdf);
}

void TfrlDAMDFeRL::SalvarPDF(TMotorMDFeDAMDFeRL& damdfe, const mdfe::TMDFe& mdfe,
                             const std::string& arquivo) {
    auto form = Criar(damdfe, mdfe);
    // CaminhoDoPDF turns the requested file into the path that GravarPDF writes.
    const fs::path caminho = CaminhoDoPDF(arquivo);
    const QString titulo = QString::fromUtf8("DAMDFe - MDFe nº ") +
                           QString::fromStdString(FormatarNumeroMilhar(mdfe.Ide.nMDF));
    // The number appears with thousand separators, followed by the issue date as dd/mm/yyyy and
    // the emitter's CNPJ/CPF.
    const QString palavras =
        QString::fromUtf8("Número:") + QString::fromStdString(FormatarNumeroMilhar(mdfe.Ide.nMDF)) +
        "; Data de emissão: " + QString::fromStdString(mdfe.Ide.dhEmi.format("dd/mm/yyyy")) +
        "; CNPJ: " + QString::fromStdString(mdfe.emit.CNPJCPF);
    GravarPDF(damdfe, {form.get()}, caminho, titulo, palavras);
}

} // namespace varmet::report
