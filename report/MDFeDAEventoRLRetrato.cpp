/*
 * Paints the one-page portrait event report. DesenharPagina passes a running y through the bands:
 * each band draws at y and returns y plus its fixed height, leaving kEspaco free at its bottom.
 * Without a manifest the manifest and issuer bands are skipped, so the bands below move up. The
 * footer alone is placed from the bottom of the page area. Every text comes from Dados(), which is
 * computed before painting.
 */
#include "report/MDFeDAEventoRLRetrato.h"

#include "report/CodigosGraficos.h"
#include "report/Pintura.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace varmet::report {

namespace {

constexpr double kEspaco = 4;     // space below a band
constexpr double kCabecalho = 14; // a band's bold heading line
constexpr double kAlturaBarras = 49;

// A row of captioned boxes across `largura`, sized by weight, 3 pixels apart.
void Linha(QPainter& p, double y, double largura, double altura,
           const std::vector<std::pair<QString, QString>>& caixas, const std::vector<double>& pesos,
           std::size_t negrito = static_cast<std::size_t>(-1)) {
    double total = 0;
    for (const double peso : pesos) {
        total += peso;
    }
    double x = 0;
    // The default negrito, the largest size_t, matches no index, so no box is bold.
    for (std::size_t i = 0; i < caixas.size(); ++i) {
        // The widths split largura plus one gap by weight and then each loses the gap. For 742
        // with weights {3,1}: 745·3/4−3 = 555.75 and 745/4−3 = 183.25, which with the 3-pixel gap
        // fill exactly 742. pesos needs at least as many entries as caixas.
        const double w = (largura + 3) * pesos[i] / total - 3;
        Caixa(p, QRectF(x, y, w, altura), caixas[i].first, caixas[i].second, 7.5,
              Qt::AlignLeft | Qt::AlignVCenter, i == negrito);
        x += w + 3;
    }
}

void Cabecalho(QPainter& p, double y, double largura, const QString& texto) {
    Texto(p, QRectF(2, y, largura - 4, kCabecalho), texto, 8, true);
}

QString U(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

double TfrmMDFeDAEventoRLRetrato::Largura() const {
    // On a page area narrower than 742 every band shrinks to fit; a wider area still gets 742.
    return std::min(kLargura, area_.width());
}

void TfrmMDFeDAEventoRLRetrato::DesenharPagina(QPainter& p, int) const {
    double y = Titulo(p, 0);
    if (Dados().temManifesto) {
        y = Manifesto(p, y);
        y = Emitente(p, y);
    }
    y = Evento(p, y);
    if (Dados().mostraDescricao) {
        // Its returned y is not used, since nothing follows the description in the flow.
        Descricao(p, y);
    }
    Rodape(p);
}

double TfrmMDFeDAEventoRLRetrato::Titulo(QPainter& p, double y) const {
    const auto& d = Dados();
    const double w = Largura();
    const QRectF faixa(0, y, w, kTitulo - kEspaco);
    Moldura(p, faixa);
    Texto(p, QRectF(0, y + 8, w, 16), Q(d.titulo1), 12, true, Qt::AlignCenter);
    Texto(p, QRectF(4, y + 30, w - 8, 13), Q(d.titulo2), 7.5, false, Qt::AlignCenter);
    Texto(p, QRectF(4, y + 47, w - 8, 13), Q(d.titulo3), 7.5, false, Qt::AlignCenter);
    return y + kTitulo;
}

double TfrmMDFeDAEventoRLRetrato::Manifesto(QPainter& p, double y) const {
    const auto& m = Dados().manifesto;
    const double w = Largura();
    Cabecalho(p, y, w, U("MANIFESTO ELETRÔNICO DE DOCUMENTOS FISCAIS- MDF-e"));
    const double larguraBarras = 330;
    // With w = 742 the boxes take the left 409 pixels and the bar code frame the right 330, with 3
    // pixels between them.
    const double esquerda = w - larguraBarras - 3;
    const double y1 = y + kCabecalho + 2;
    const double fim = y + kManifesto - kEspaco;
    Linha(p, y1, esquerda, 30,
          {{U("MODELO"), Q(m.modelo)},
           {U("SÉRIE"), Q(m.serie)},
           {U("NÚMERO"), Q(m.numero)},
           {U("DATA E HORA DE EMISSÃO"), Q(m.dataEmissao)}},
          {50, 45, 90, 150});
    // The key box fills what is left under the 30-pixel row and its 3-pixel gap.
    Caixa(p, QRectF(0, y1 + 33, esquerda, fim - y1 - 33), U("Chave de acesso"), Q(m.chaveFormatada),
          8);
    const QRectF barras(w - larguraBarras, y1, larguraBarras, fim - y1);
    Moldura(p, barras);
    // The band's inner height is 90 − 4 − 16 = 70, so the 49-pixel bar code sits 10.5 pixels below
    // the top of its frame.
    DesenharBarras(p,
                   QRectF(barras.x() + 3, barras.y() + (barras.height() - kAlturaBarras) / 2,
                          barras.width() - 6, kAlturaBarras),
                   GerarInterleaved2de5(m.chave));
    return y + kManifesto;
}

double TfrmMDFeDAEventoRLRetrato::Emitente(QPainter& p, double y) const {
    const auto& e = Dados().emitente;
    const double w = Largura();
    Cabecalho(p, y, w, U("EMITENTE"));
    // Three rows share what is left of the band after the space, the heading, a 2-pixel gap and
    // two 3-pixel row gaps: (120 − 4 − 14 − 2 − 6) / 3 ≈ 31.3 pixels each.
    const double h = (kEmitente - kEspaco - kCabecalho - 2 - 6) / 3;
    double yl = y + kCabecalho + 2;
    Linha(p, yl, w, h, {{U("NOME / RAZÃO SOCIAL"), Q(e.nome)}, {U("CNPJ"), Q(e.cnpj)}}, {3, 1});
    yl += h + 3;
    Linha(p, yl, w, h, {{U("ENDEREÇO"), Q(e.endereco)}, {U("BAIRRO"), Q(e.bairro)}}, {3, 1});
    yl += h + 3;
    Linha(p, yl, w, h,
          {{U("CEP"), Q(e.cep)},
           {U("MUNICÍPIO"), Q(e.municipio)},
           {U("FONE / FAX"), Q(e.fone)},
           {U("INSCRIÇÃO ESTADUAL"), Q(e.ie)}},
          {1, 2, 1, 1});
    return y + kEmitente;
}

double TfrmMDFeDAEventoRLRetrato::Evento(QPainter& p, double y) const {
    const auto& d = Dados();
    const double w = Largura();
    Cabecalho(p, y, w, Q(d.titulo1));
    const double h = (kEvento - kEspaco - kCabecalho - 2 - 6) / 3;
    double yl = y + kCabecalho + 2;
    // The ambiente box, at index 1, is the bold one in this row.
    Linha(p, yl, w, h,
          {{U("ORGÃO"), Q(d.orgao)},
           {U("AMBIENTE"), Q(d.ambiente)},
           {U("DATA E HORA DE EMISSÃO DO EVENTO"), Q(d.dataEvento)},
           {U("EVENTO"), Q(d.codigoEvento)}},
          {1, 3, 2, 1}, 1);
    yl += h + 3;
    Linha(p, yl, w, h,
          {{U("DESCRIÇÃO DO EVENTO"), Q(d.descricaoEvento)},
           {U("SEQUÊNCIA DO EVENTO"), Q(d.sequencia)}},
          {3, 2});
    yl += h + 3;
    Linha(p, yl, w, h, {{U("STATUS"), Q(d.status)}, {U("Nº PROTOCOLO"), Q(d.protocolo)}}, {3, 2});
    return y + kEvento;
}

double TfrmMDFeDAEventoRLRetrato::Descricao(QPainter& p, double y) const {
    const auto& d = Dados();
    const double w = Largura();
    const QRectF faixa(0, y, w, kDescricao - kEspaco);
    Moldura(p, faixa);
    Cabecalho(p, y + 1, w, U("DESCRIÇÃO"));
    double yl = y + kCabecalho + 4;
    for (const auto& linha : d.descricao) {
        Texto(p, QRectF(6, yl, w - 12, 12), Q(linha), 7.5, false, Qt::AlignLeft | Qt::AlignVCenter,
              true);
        yl += 12;
    }
    if (d.homologacao) {
        // Centred across the band below the longest text (four lines), so that neither hides
        // the other.
        p.save();
        p.setPen(QColor(160, 160, 160));
        // Lines start 18 pixels below the band's top and are 12 apart. So the stamp starts at y +
        // 66 and spans the remaining 42 pixels, down to the frame's bottom at y + 108.
        const double topo = y + kCabecalho + 4 + 4 * 12;
        Texto(p, QRectF(0, topo, w, faixa.bottom() - topo),
              U("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), 18, true, Qt::AlignCenter);
        // Restoring drops the grey pen, so later painting gets the earlier pen back.
        p.restore();
    }
    return y + kDescricao;
}

void TfrmMDFeDAEventoRLRetrato::Rodape(QPainter& p) const {
    const auto& d = Dados();
    const double w = Largura();
    // The footer ignores the running y and is pinned 19 pixels above the bottom of the page area.
    // Its left half holds the printing time and its right half the system text, aligned right.
    const QRectF r(0, area_.height() - kRodape, w, kRodape);
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(r.topLeft(), r.topRight());
    p.setPen(Qt::black);
    Texto(p, QRectF(r.x() + 2, r.y() + 2, w / 2, r.height() - 2), Q(d.impressao), 6.5);
    Texto(p, QRectF(r.x() + w / 2, r.y() + 2, w / 2 - 2, r.height() - 2), Q(d.sistema), 6.5, false,
          Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace varmet::report
