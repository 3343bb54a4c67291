/*
 * Builds, prints and saves the report form of one event. The constructor computes all of its texts
 * once, taking the current time as the printing time. It keeps pointers to the component, the
 * event and the manifest, so these must outlive the form. Criar always returns the portrait
 * layout. Both output paths create a form, hand it on, and release it when they return.
 */
#include "report/MDFeDAEventoRL.h"

#include "mdfe/TextoXml.h"
#include "report/FormatosDAMDFe.h"
#include "report/MDFeDAEventoRLRetrato.h"
#include "report/MotorMDFeDAMDFeRL.h"

namespace varmet::report {

TfrmMDFeDAEventoRL::TfrmMDFeDAEventoRL(const TMotorMDFeDAMDFeRL& damdfe,
                                       const mdfe::TInfEventoCollectionItem& evento,
                                       const mdfe::TMDFe* mdfe)
    : fpDAMDFe(&damdfe), fpEventoMDFe(&evento), fpMDFe(mdfe),
      dados_(MontarDadosEvento(evento, mdfe, damdfe, mdfe::DateTime::now())) {}

std::unique_ptr<TfrmMDFeDAEventoRL>
TfrmMDFeDAEventoRL::Criar(const TMotorMDFeDAMDFeRL& damdfe,
                          const mdfe::TInfEventoCollectionItem& evento, const mdfe::TMDFe* mdfe) {
    // The portrait layout is the only one.
    return std::make_unique<TfrmMDFeDAEventoRLRetrato>(damdfe, evento, mdfe);
}

void TfrmMDFeDAEventoRL::Imprimir(TMotorMDFeDAMDFeRL& damdfe,
                                  const mdfe::TInfEventoCollectionItem& evento,
                                  const mdfe::TMDFe* mdfe) {
    const auto form = Criar(damdfe, evento, mdfe);
    // The job title is the data's report title, and the suggested PDF name is the event Id's
    // digits followed by "-procEventoMDFe.pdf".
    ImprimirRelatorios(damdfe, {form.get()}, QString::fromStdString(form->Dados().tituloRelatorio),
                       QString::fromUtf8("Imprimindo o evento..."),
                       QString::fromStdString(mdfe::DigitsOnly(evento.InfEvento.Id) +
                                              "-procEventoMDFe.pdf"));
}

void TfrmMDFeDAEventoRL::SalvarPDF(TMotorMDFeDAMDFeRL& damdfe,
                                   const mdfe::TInfEventoCollectionItem& evento,
                                   const mdfe::TMDFe* mdfe, const std::string& arquivo) {
    const auto form = Criar(damdfe, evento, mdfe);
    const auto caminho = CaminhoDoPDF(arquivo);
    const auto& ret = evento.RetInfEvento;
    const QString titulo =
        QString::fromUtf8("DAMDFe EVENTO - MDFe %1").arg(QString::fromStdString(ret.chMDFe));
    // The number is the event's sequence with thousands dots, so 1 gives "000.000.001". The date
    // is that of the event's registration, or empty when it is not informed.
    const QString palavras =
        QString::fromUtf8("Número: %1; Data de emissão: %2; CNPJ: %3")
            .arg(QString::fromStdString(FormatarNumeroMilhar(ret.nSeqEvento)),
                 QString::fromStdString(ret.dhRegEvento.isNull()
                                            ? std::string()
                                            : ret.dhRegEvento.format("dd/mm/yyyy")),
                 QString::fromStdString(evento.InfEvento.CNPJCPF));
    GravarPDF(damdfe, {form.get()}, caminho, titulo, palavras);
}

} // namespace varmet::report
