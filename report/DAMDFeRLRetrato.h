#pragma once

#include "report/DAMDFeRL.h"

#include <QRectF>

namespace varmet::report {

// The A4 portrait DAMDFE. Bands from top to bottom: manifest header (every sheet); key and
// totals (first sheet); road data (first sheet, continued on the next ones while rows are left);
// air or rail data (first sheet) or water data (every sheet); the document list title and the
// list, one item per unloading municipality; the observation footer at the bottom of the first
// sheet.
//
// The road data are two pairs of tables: vehicles beside drivers, toll vouchers beside
// insurance. Each pair is as tall as its longer table needs (at least seven rows); rows that do
// not fit on a sheet continue, under the same titles marked "(continuação)", on the next one.
class TfrlDAMDFeRLRetrato : public TfrlDAMDFeRL {
public:
    using TfrlDAMDFeRL::TfrlDAMDFeRL;

    // Band heights (report pixels).
    static constexpr double kCabecalho = 210;
    static constexpr double kChaveTotais = 150;
    static constexpr double kRodoviario = 208; // the road band with seven rows per table
    static constexpr double kAereo = 54;
    static constexpr double kFerroviario = 60;
    static constexpr double kAquaviario = 121;
    static constexpr double kTituloRelacao = 32;
    static constexpr double kRodape = 130;
    static constexpr double kLinhaMunicipio = 14;
    static constexpr double kLinhaDocumento = 11;

    void Preparar(const QSizeF& area) override;
    int Paginas() const override { return static_cast<int>(folhas_.size()); }
    void DesenharPagina(QPainter& painter, int pagina) const override;

    // One line of the document list: a municipality title, or a pair of documents.
    struct LinhaLista {
        std::size_t municipio = 0;
        int par = -1; // -1: the municipality's title; else documents 2*par and 2*par+1
    };
    // The rows of one pair of road tables shown on a sheet.
    struct TrechoRodoviario {
        int par = 0; // 0: vehicles and drivers; 1: toll vouchers and insurance
        std::size_t inicio = 0, fim = 0;
        double altura = 0;
    };
    struct Folha {
        std::vector<TrechoRodoviario> rodoviario;
        std::vector<LinhaLista> linhas;
    };
    const std::vector<Folha>& Folhas() const { return folhas_; }

private:
    double AlturaModal(bool primeira) const;
    std::size_t LinhasDoPar(int par) const;
    double Cabecalho(QPainter& p, double y, int pagina) const;
    double ChaveTotais(QPainter& p, double y) const;
    double Modal(QPainter& p, double y, const Folha& folha, bool primeira) const;
    double Rodoviario(QPainter& p, double y, const TrechoRodoviario& trecho) const;
    double TituloRelacao(QPainter& p, double y) const;
    void Lista(QPainter& p, double y, const std::vector<LinhaLista>& linhas) const;
    void Rodape(QPainter& p) const;

    QSizeF area_;
    std::vector<Folha> folhas_;
};

} // namespace varmet::report
