#pragma once

#include "report/MDFeDAEventoRL.h"

#include <QSizeF>

namespace varmet::report {

// The A4 portrait event report ("Evento - Retrato"), one page. Bands from top to bottom: title;
// manifest and issuer (only with the manifest at hand); event; description (the four kinds laid
// out, or homologation); the footer at the bottom of the page.
class TfrmMDFeDAEventoRLRetrato : public TfrmMDFeDAEventoRL {
public:
    using TfrmMDFeDAEventoRL::TfrmMDFeDAEventoRL;

    static constexpr const char* kCaption = "Evento - Retrato";

    // Band sizes (report pixels).
    static constexpr double kLargura = 742;
    static constexpr double kTitulo = 73;
    static constexpr double kManifesto = 90;
    static constexpr double kEmitente = 120;
    static constexpr double kEvento = 120;
    static constexpr double kDescricao = 112;
    static constexpr double kRodape = 19;

    void Preparar(const QSizeF& area) override { area_ = area; }
    int Paginas() const override { return 1; }
    void DesenharPagina(QPainter& painter, int pagina) const override;

private:
    double Largura() const;
    double Titulo(QPainter& p, double y) const;
    double Manifesto(QPainter& p, double y) const;
    double Emitente(QPainter& p, double y) const;
    double Evento(QPainter& p, double y) const;
    double Descricao(QPainter& p, double y) const;
    void Rodape(QPainter& p) const;

    QSizeF area_;
};

} // namespace varmet::report
