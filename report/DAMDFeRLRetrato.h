#pragma once

#include "report/DAMDFeRL.h"

#include <QRectF>

namespace varmet::report {

// The A4 portrait DAMDFE. Bands from top to bottom: manifest header (every sheet); key and
// totals, road data (first sheet); air, rail or water data (water data on every sheet); the
// document list title (every sheet) and the list, one item per unloading municipality; the
// observation footer at the bottom of the first sheet.
class TfrlDAMDFeRLRetrato : public TfrlDAMDFeRL {
public:
    using TfrlDAMDFeRL::TfrlDAMDFeRL;

    // Band heights (report pixels).
    static constexpr double kCabecalho = 210;
    static constexpr double kChaveTotais = 150;
    static constexpr double kRodoviario = 208;
    static constexpr double kAereo = 54;
    static constexpr double kFerroviario = 60;
    static constexpr double kAquaviario = 121;
    static constexpr double kTituloRelacao = 32;
    static constexpr double kRodape = 130;
    static constexpr double kLinhaMunicipio = 14;
    static constexpr double kLinhaDocumento = 11;

    void Preparar(const QSizeF& area) override;
    int Paginas() const override { return static_cast<int>(paginas_.size()); }
    void DesenharPagina(QPainter& painter, int pagina) const override;

    // One line of the document list: a municipality title, or a pair of documents.
    struct LinhaLista {
        std::size_t municipio = 0;
        int par = -1; // -1: the municipality's title; else documents 2*par and 2*par+1
    };
    const std::vector<std::vector<LinhaLista>>& LinhasPorPagina() const { return paginas_; }

private:
    double AlturaModal(bool primeira) const;
    double Cabecalho(QPainter& p, double y, int pagina) const;
    double ChaveTotais(QPainter& p, double y) const;
    double Modal(QPainter& p, double y, bool primeira) const;
    double TituloRelacao(QPainter& p, double y) const;
    void Lista(QPainter& p, double y, const std::vector<LinhaLista>& linhas) const;
    void Rodape(QPainter& p) const;

    QSizeF area_;
    std::vector<std::vector<LinhaLista>> paginas_;
};

} // namespace varmet::report
