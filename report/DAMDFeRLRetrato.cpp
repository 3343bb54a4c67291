/*
 * Lays out and paints the portrait DAMDFE. Preparar splits the content into sheets (Folha). For a
 * road manifest, the vehicle/driver pair and the toll/insurance pair are cut into table pieces
 * that fit the free height, and the document list is then split into municipality and document
 * lines. DesenharPagina paints one sheet: the header on every sheet, the key/totals block and the
 * footer on the first sheet only, then the modal part and the list lines. Preparar must run before
 * any painting, because DesenharPagina reads area_ and indexes folhas_ by page.
 */
#include "report/DAMDFeRLRetrato.h"

#include "report/CodigosGraficos.h"
#include "report/MotorMDFeDAMDFeRL.h"
#include "report/Pintura.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace varmet::report {

using mdfe::TModalMDFe;

namespace {

constexpr double kEspaco = 4; // space below a band
constexpr double kRotulo = kRotuloCaixa;
// Boxes into which the QR symbol and the Code 128 bars are fitted, centered in their frames.
constexpr double kLarguraQR = 162;
constexpr double kAlturaQR = 136;
constexpr double kLarguraBarras = 286;
constexpr double kAlturaBarras = 54;

// Parts of a framed table: the title line and the column captions above the rows.
constexpr double kTopoTabela = 23;
// Height of one table row. AlturaTabela(n) is 23 + 10·n + 2, so an empty table needs 25 and seven
// rows need 95.
constexpr double kLinhaTabela = 10;
// Gap between stacked road-table pieces, left out before the first piece of the vehicle/driver
// pair.
constexpr double kEntrePares = 3;
// A pair of road tables is never shorter than in the one-sheet design (seven rows).
constexpr double kAlturaParMinima =
    (TfrlDAMDFeRLRetrato::kRodoviario - kEspaco - kEntrePares) / 2;

// The extra 2 leaves room for the frame below the last row.
double AlturaTabela(std::size_t linhas) { return kTopoTabela + kLinhaTabela * linhas + 2; }

// A framed table: title line, column captions and one line per row. Road tables are sized to
// hold their rows; the water terminals' tables have room for the layout's five.
void Tabela(QPainter& p, const QRectF& r, const QString& titulo,
            const std::vector<std::pair<QString, double>>& colunas,
            const std::vector<std::vector<std::string>>& linhas) {
    // Column widths are fractions of the inner width (frame less 3 on each side), and every
    // caller's fractions sum to 1. xs keeps each column's left edge for the rows.
    Moldura(p, r);
    double y = r.y() + 1;
    Texto(p, QRectF(r.x() + 3, y, r.width() - 6, 12), titulo, 7, true);
    y += 12;
    double x = r.x() + 3;
    std::vector<double> xs;
    for (const auto& [nome, fracao] : colunas) {
        xs.push_back(x);
        Texto(p, QRectF(x, y, (r.width() - 6) * fracao, 10), nome, 6, true);
        x += (r.width() - 6) * fracao;
    }
    y += 10;
    p.drawLine(QPointF(r.x(), y), QPointF(r.right(), y));
    y += 1;
    for (const auto& linha : linhas) {
        // A row that would cross the bottom edge, with 0.5 of tolerance, is dropped rather than
        // clipped, along with every row after it.
        if (y + kLinhaTabela > r.bottom() + 0.5) {
            break;
        }
        // A row with fewer cells than columns leaves the remaining columns blank; extra cells are
        // ignored.
        for (std::size_t c = 0; c < colunas.size() && c < linha.size(); ++c) {
            Texto(p, QRectF(xs[c], y, (r.width() - 6) * colunas[c].second, kLinhaTabela),
                  Q(linha[c]), 6.5);
        }
        y += kLinhaTabela;
    }
}

// Rows [inicio, fim) of a list, each turned into the table's cells.
template <class T, class F>
std::vector<std::vector<std::string>> Linhas(const std::vector<T>& itens, std::size_t inicio,
                                             std::size_t fim, F celulas) {
    std::vector<std::vector<std::string>> r;
    // The loop also stops at the end of the list, so a range past its size is shortened instead of
    // failing.
    for (std::size_t i = inicio; i < fim && i < itens.size(); ++i) r.push_back(celulas(itens[i]));
    return r;
}

void DesenharQR(QPainter& p, const QRectF& moldura, const std::string& texto) {
    const MatrizQR qr = GerarQRCode(texto);
    if (qr.lado() == 0) {
        return;
    }
    // The module size is the frame's shorter side divided by the symbol's side, so the square fits
    // and is centered. For example, a 25-module matrix in the 162×136 box gets modules of 136/25 =
    // 5.44.
    const double modulo = std::min(moldura.width(), moldura.height()) / qr.lado();
    const double lado = modulo * qr.lado();
    const QPointF origem(moldura.x() + (moldura.width() - lado) / 2,
                         moldura.y() + (moldura.height() - lado) / 2);
    // The white fill under the whole square, quiet zone included, keeps the border light whatever
    // is behind it.
    p.fillRect(QRectF(origem, QSizeF(lado, lado)), Qt::white);
    // With no pen, each module is only its brush fill, so no outline makes it wider.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < qr.lado(); ++y) {
        for (int x = 0; x < qr.lado(); ++x) {
            if (qr.modulos[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
                // A hair of overlap keeps viewers from showing seams between modules.
                p.drawRect(QRectF(origem.x() + x * modulo, origem.y() + y * modulo, modulo + 0.05,
                                  modulo + 0.05));
            }
        }
    }
}

} // namespace

// Height set aside for the modal block. Air and rail take it on the first sheet only, water on
// every sheet, and road takes 0 because Preparar sizes road tables row by row.
double TfrlDAMDFeRLRetrato::AlturaModal(bool primeira) const {
    switch (Dados().tipoModal) {
    case TModalMDFe::moRodoviario:
        return 0; // laid out by its rows (Preparar)
    case TModalMDFe::moAereo:
        return primeira ? kAereo : 0;
    case TModalMDFe::moFerroviario:
        return primeira ? kFerroviario : 0;
    case TModalMDFe::moAquaviario:
        return kAquaviario;
    }
    return 0;
}

// A pair's row count is the longer of its two lists: pair 0 holds plates and drivers, pair 1 holds
// toll vouchers and insurances. Both tables of a piece share one row range.
std::size_t TfrlDAMDFeRLRetrato::LinhasDoPar(int par) const {
    const auto& d = Dados();
    return par == 0 ? std::max(d.placas.size(), d.condutores.size())
                    : std::max(d.valesPedagio.size(), d.seguros.size());
}

void TfrlDAMDFeRLRetrato::Preparar(const QSizeF& area) {
    area_ = area;
    // Starts over with one empty sheet, so calling Preparar again for a new area replaces the
    // earlier layout.
    folhas_.assign(1, {});
    const auto& d = Dados();
    const double titulo = d.relacaoDocumentos ? kTituloRelacao : 0;
    // Later sheets lose only the header, their modal height and the list title. The first sheet
    // also loses the key/totals block and the footer, which are painted there alone.
    const double seguintes = area.height() - kCabecalho - AlturaModal(false) - titulo;
    double livre = area.height() - kCabecalho - kChaveTotais - AlturaModal(true) - titulo - kRodape;
    // Opens a sheet and resets the free height to what a following sheet offers.
    const auto novaFolha = [&] {
        folhas_.emplace_back();
        livre = seguintes;
    };

    if (d.tipoModal == TModalMDFe::moRodoviario) {
        for (int par = 0; par < 2; ++par) {
            const std::size_t total = LinhasDoPar(par);
            std::size_t inicio = 0;
            do {
                // Reserves the kEntrePares gap for every piece except the first piece of pair 0,
                // plus kEspaco below the band.
                const double espaco = livre - (par == 0 && inicio == 0 ? 0 : kEntrePares) - kEspaco;
                // Rows that fit after the table's fixed 25. For example, an espaco of 100 gives
                // floor(75/10) = 7 rows.
                const double cabem = std::floor((espaco - AlturaTabela(0)) / kLinhaTabela);
                const std::size_t restam = total - inicio;
                // When not even one row fits, the pair moves to a new sheet and the loop measures
                // again there. A pair with no rows (total 0) still gets one empty piece, so both
                // tables and their captions appear.
                if (restam > 0 && cabem < 1) {
                    novaFolha();
                    continue;
                }
                // cabem can be negative when little room is left. It is clamped to 0, and that
                // case only reaches this line when restam is 0.
                const std::size_t fim =
                    inicio + std::min(restam, static_cast<std::size_t>(std::max(cabem, 0.0)));
                double altura = AlturaTabela(fim - inicio);
                // A pair shown whole keeps the design's minimum height when there is room.
                if (inicio == 0 && fim == total)
                    altura = std::min(std::max(altura, kAlturaParMinima), espaco);
                // Each piece records its pair, its row range and its height; Rodoviario later
                // paints it from these.
                folhas_.back().rodoviario.push_back({par, inicio, fim, altura});
                // Subtracts the same gap that espaco reserved. kEspaco is not taken here; it is
                // taken once after both pairs.
                livre -= altura + (par == 0 && inicio == 0 ? 0 : kEntrePares);
                inicio = fim;
                // A pair cut short continues on a fresh sheet, with its next piece starting at row
                // fim.
                if (inicio < total)
                    novaFolha();
            } while (inicio < total);
        }
        // The single kEspaco below the road band, matching the y + kEspaco that Modal adds after
        // the pieces.
        livre -= kEspaco;
    }

    if (!d.relacaoDocumentos) {
        return;
    }
    std::vector<LinhaLista> linhas;
    std::vector<double> alturas;
    // Flattens the list into lines: one title line per municipality (par −1), then one line per
    // two documents, rounded up. Five documents make 3 lines, and the last holds one document.
    for (std::size_t m = 0; m < d.municipios.size(); ++m) {
        linhas.push_back({m, -1});
        alturas.push_back(kLinhaMunicipio);
        const int pares = static_cast<int>((d.municipios[m].documentos.size() + 1) / 2);
        for (int par = 0; par < pares; ++par) {
            linhas.push_back({m, par});
            alturas.push_back(kLinhaDocumento);
        }
    }
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        // A municipality's title goes to the next sheet with its first documents.
        const double precisa =
            alturas[i] + (linhas[i].par < 0 && i + 1 < linhas.size() && linhas[i + 1].par >= 0
                              ? alturas[i + 1]
                              : 0);
        const Folha& atual = folhas_.back();
        // A break happens only when the sheet already holds something. A line too tall for an
        // empty sheet is placed there anyway instead of opening one sheet after another.
        if (precisa > livre && (!atual.linhas.empty() || !atual.rodoviario.empty())) {
            novaFolha();
        }
        folhas_.back().linhas.push_back(linhas[i]);
        livre -= alturas[i];
    }
}

void TfrlDAMDFeRLRetrato::DesenharPagina(QPainter& p, int pagina) const {
    const bool primeira = pagina == 1;
    // Pages are numbered from 1. The .at call throws when the page is outside the sheets Preparar
    // made.
    const Folha& folha = folhas_.at(static_cast<std::size_t>(pagina - 1));
    double y = Cabecalho(p, 0, pagina);
    if (primeira) {
        y = ChaveTotais(p, y);
    }
    y = Modal(p, y, folha, primeira);
    // The list's title goes where its lines are (on the first sheet also for an empty list); a
    // sheet given to the road tables alone has none.
    const bool listaVazia = std::all_of(folhas_.begin(), folhas_.end(),
                                        [](const Folha& f) { return f.linhas.empty(); });
    if (Dados().relacaoDocumentos && (!folha.linhas.empty() || (primeira && listaVazia))) {
        y = TituloRelacao(p, y);
        Lista(p, y, folha.linhas);
    }
    // The footer is painted on the first sheet only, matching the kRodape that Preparar reserved
    // there alone.
    if (primeira) {
        Rodape(p);
    }
}

double TfrlDAMDFeRLRetrato::Cabecalho(QPainter& p, double y, int pagina) const {
    const auto& d = Dados();
    const double w = area_.width();
    const double alturaLinha1 = 168;
    const double larguraQR = 172;
    // The emitter box takes what the QR column and 200 for the title leave, but never less than
    // 200. With w = 555 that is 183, raised to 200, which leaves the title 555 − 172 − 200 − 6 =
    // 177.
    const double larguraEmitente = std::max(200.0, w - larguraQR - 200);
    const QRectF emitente(0, y, larguraEmitente, alturaLinha1);
    const QRectF titulo(emitente.right() + 3, y, w - larguraQR - larguraEmitente - 6, alturaLinha1);
    const QRectF qr(w - larguraQR, y, larguraQR, alturaLinha1);

    Moldura(p, emitente);
    const auto& conf = damdfe_;
    // ExpandeLogoMarca gives the whole emitter box to the logo and shows no name or address. The
    // logo is placed by the configured offsets and size, 317×163 when the size is unset.
    if (conf.ExpandeLogoMarca) {
        if (!Logo().isNull()) {
            const auto& c = conf.ExpandeLogoMarcaConfig;
            QRectF alvo(emitente.x() + 2 + c.Esquerda, emitente.y() + 3 + c.Topo,
                        c.Largura > 0 ? c.Largura : 317, c.Altura > 0 ? c.Altura : 163);
            // Clipped to the frame inset by 1, so the logo never covers the border.
            alvo = alvo.intersected(emitente.adjusted(1, 1, -1, -1));
            QImage img = Logo();
            // Unless Esticar is set without Dimensionar, the logo is scaled to fit with its aspect
            // kept and centered in the target. Scaling to four times the target size keeps detail
            // when drawImage draws it back at the target size.
            if (!c.Esticar || c.Dimensionar) {
                img = img.scaled(alvo.size().toSize() * 4, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
                const QSizeF tam = QSizeF(img.size()) / 4;
                alvo = QRectF(alvo.x() + (alvo.width() - tam.width()) / 2,
                              alvo.y() + (alvo.height() - tam.height()) / 2, tam.width(),
                              tam.height());
            }
            p.drawImage(alvo, img);
        }
    } else {
        const QRectF nome(emitente.x() + 4, emitente.y() + 3, emitente.width() - 8, 16);
        Texto(p, nome, Q(d.emitente), 9, true, Qt::AlignLeft | Qt::AlignVCenter);
        QRectF endereco(nome.x(), nome.bottom() + 2, nome.width(),
                        emitente.bottom() - nome.bottom() - 4);
        // With a logo, the address moves to the right of a 121×87 frame in which the logo is
        // scaled, keeping its aspect, and centered.
        if (!Logo().isNull()) {
            const QRectF moldura(emitente.x() + 4, nome.bottom() + 4, 121, 87);
            const QSizeF tam = QSizeF(Logo().size()).scaled(moldura.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(moldura.x() + (moldura.width() - tam.width()) / 2,
                               moldura.y() + (moldura.height() - tam.height()) / 2, tam.width(),
                               tam.height()),
                        Logo());
            endereco = QRectF(moldura.right() + 4, endereco.y(),
                              emitente.right() - moldura.right() - 8, endereco.height());
        }
        // The address lines are joined with newlines, and trimmed then drops the last newline.
        QString linhas;
        for (const auto& l : d.endereco) {
            linhas += Q(l) + "\n";
        }
        p.setPen(Qt::black);
        Texto(p, endereco, linhas.trimmed(), 7, false,
              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }

    Moldura(p, titulo);
    Texto(p, QRectF(titulo.x(), titulo.y() + 20, titulo.width(), 30), QStringLiteral("DAMDFE"), 16,
          true, Qt::AlignCenter);
    Texto(p, QRectF(titulo.x() + 6, titulo.y() + 56, titulo.width() - 12, 60),
          QString::fromUtf8("Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"), 8,
          false, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);

    Moldura(p, qr);
    // The QR frame is always drawn; the symbol appears only when there is a text.
    if (!d.qrCode.empty()) {
        DesenharQR(p,
                   QRectF(qr.x() + (qr.width() - kLarguraQR) / 2,
                          qr.y() + (qr.height() - kAlturaQR) / 2, kLarguraQR, kAlturaQR),
                   d.qrCode);
    }

    // The row of identification boxes.
    const double y2 = y + alturaLinha1 + 3;
    // Widths are shared in proportion to the weights (550 in total) over the width plus one gap,
    // less the 3 gap each. With w = 555, MODELO gets 558·55/550 − 3 = 52.8, and the seven boxes
    // with six gaps fill exactly w.
    const std::array<std::pair<const char*, double>, 7> pesos{{{"MODELO", 55},
                                                               {"SÉRIE", 50},
                                                               {"NÚMERO", 95},
                                                               {"FOLHA", 60},
                                                               {"DATA E HORA DE EMISSÃO", 150},
                                                               {"UF Carrega", 70},
                                                               {"UF Descar.", 70}}};
    const std::array<QString, 7> valores{
        Q(d.modelo),      Q(d.serie),
        Q(d.numero),      QStringLiteral("%1/%2").arg(pagina).arg(Paginas()),
        Q(d.dataEmissao), Q(d.ufCarrega),
        Q(d.ufDescarga)};
    double total = 0;
    for (const auto& pz : pesos) {
        total += pz.second;
    }
    double x = 0;
    for (std::size_t i = 0; i < pesos.size(); ++i) {
        const double largura = (w + 3) * pesos[i].second / total - 3;
        Caixa(p, QRectF(x, y2, largura, 33), QString::fromUtf8(pesos[i].first), valores[i], 8);
        x += largura + 3;
    }
    // Returns the fixed kCabecalho rather than the drawn height, so the result agrees with what
    // Preparar subtracted.
    return y + kCabecalho;
}

double TfrlDAMDFeRLRetrato::ChaveTotais(QPainter& p, double y) const {
    const auto& d = Dados();
    const double w = area_.width();
    const double larguraDireita = 330;
    // The left column takes the width left after the 330-wide right column and a 3 gap.
    const double larguraEsquerda = w - larguraDireita - 3;

    const QRectF modal(0, y, larguraEsquerda, 26);
    Moldura(p, modal);
    Texto(p, modal, Q(d.modal), 10, true, Qt::AlignCenter);

    const double yTot = modal.bottom() + 3;
    // Three equal total boxes separated by two gaps of 3.
    const double lt = (larguraEsquerda - 6) / 3;
    Caixa(p, QRectF(0, yTot, lt, 38), Q(d.rotuloQtdeCTe), Q(d.qtdeCTe), 10);
    Caixa(p, QRectF(lt + 3, yTot, lt, 38), Q(d.rotuloQtdeNFe), Q(d.qtdeNFe), 10);
    Caixa(p, QRectF(2 * (lt + 3), yTot, lt, 38), Q(d.rotuloPeso), Q(d.peso), 10);

    // The consult box's top is at y + 70 (26 modal, 3, 38 totals, 3), so its height is
    // kChaveTotais − kEspaco − 70, ending where the band's space begins.
    const QRectF consulta(0, yTot + 41, larguraEsquerda, kChaveTotais - kEspaco - (yTot + 41 - y));
    Moldura(p, consulta);
    Texto(p, QRectF(consulta.x() + 4, consulta.y() + 4, consulta.width() - 8, 14),
          QStringLiteral("Consulte em:"), 7, true);
    Texto(p,
          QRectF(consulta.x() + 4, consulta.y() + 18, consulta.width() - 8, consulta.height() - 20),
          Q(d.consulta), 8, false, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);

    const double xd = w - larguraDireita;
    const QRectF fisco(xd, y, larguraDireita, 72);
    Moldura(p, fisco);
    Texto(p, QRectF(fisco.x() + 3, fisco.y() + 1, fisco.width() - 6, kRotulo),
          QStringLiteral("Controle do Fisco"), 5.5);
    // The access key is drawn as Code 128, centered across the fisco box below its caption.
    DesenharBarras(p,
                   QRectF(fisco.x() + (fisco.width() - kLarguraBarras) / 2, fisco.y() + kRotulo + 3,
                          kLarguraBarras, kAlturaBarras),
                   GerarCode128(d.chave));

    const QRectF chave(xd, fisco.bottom() + 3, larguraDireita, 32);
    p.setPen(Qt::black);
    Caixa(p, chave, QStringLiteral("Chave de acesso"), Q(d.chaveFormatada), 7);

    // The protocol box fills the right column down to the same bottom as the consult box.
    const QRectF protocolo(xd, chave.bottom() + 3, larguraDireita,
                           y + kChaveTotais - kEspaco - chave.bottom() - 3);
    Moldura(p, protocolo);
    Texto(p, QRectF(protocolo.x() + 3, protocolo.y() + 1, protocolo.width() - 6, kRotulo),
          QString::fromUtf8("Protocolo de autorização de uso"), 5.5);
    const QRectF linha(protocolo.x() + 2, protocolo.y() + kRotulo, protocolo.width() - 4,
                       protocolo.height() - kRotulo - 2);
    // In contingency the line is printed reversed, white on black.
    if (d.contingencia) {
        p.fillRect(linha, Qt::black);
        p.setPen(Qt::white);
    } else {
        p.fillRect(linha, Qt::white);
        p.setPen(Qt::black);
    }
    // The contingency notice is long: it shrinks to stay whole in its line.
    TextoAjustado(p, linha, Q(d.protocolo), 8, true, Qt::AlignCenter);
    // Restores the black pen after the white one, for the boxes painted next.
    p.setPen(Qt::black);
    return y + kChaveTotais;
}

double TfrlDAMDFeRLRetrato::Rodoviario(QPainter& p, double y,
                                       const TrechoRodoviario& t) const {
    const auto& d = Dados();
    // Two half-width columns with a 3 gap between them. Every piece after a pair's first carries "
    // (continuação)" in its titles.
    const double meia = (area_.width() - 3) / 2;
    const QRectF esquerda(0, y, meia, t.altura);
    const QRectF direita(meia + 3, y, meia, t.altura);
    const QString continua = t.inicio > 0 ? QString::fromUtf8(" (continuação)") : QString();
    if (t.par == 0) {
        std::vector<std::vector<std::string>> veiculos;
        for (std::size_t i = t.inicio; i < t.fim && i < d.placas.size(); ++i) {
            // Each plate is paired with the RNTRC at the same index.
            veiculos.push_back({d.placas[i], d.rntrcs[i]});
        }
        Tabela(p, esquerda, QString::fromUtf8("Veículo") + continua,
               {{QStringLiteral("Placa"), 0.5}, {QStringLiteral("RNTRC"), 0.5}}, veiculos);
        Tabela(p, direita, QStringLiteral("Condutor") + continua,
               {{QStringLiteral("CPF"), 0.3}, {QStringLiteral("Nome"), 0.7}},
               Linhas(d.condutores, t.inicio, t.fim, [](const auto& c) {
                   return std::vector<std::string>{c.first, c.second};
               }));
    } else {
        Tabela(p, esquerda, QString::fromUtf8("Vale Pedágio") + continua,
               {{QString::fromUtf8("Responsável CNPJ"), 0.35},
                {QStringLiteral("Fornecedor CNPJ"), 0.35},
                {QStringLiteral("N. Comprovante"), 0.3}},
               Linhas(d.valesPedagio, t.inicio, t.fim, [](const auto& v) {
                   return std::vector<std::string>{v[0], v[1], v[2]};
               }));
        // The insurance table's title is the responsible-party text from the data, not a fixed
        // caption.
        Tabela(p, direita, Q(d.responsavelSeguro) + continua,
               {{QStringLiteral("Nome da Seguradora"), 0.6},
                {QString::fromUtf8("Número da Apólice"), 0.4}},
               Linhas(d.seguros, t.inicio, t.fim, [](const auto& s) {
                   return std::vector<std::string>{s.first, s.second};
               }));
    }
    return y + t.altura;
}

double TfrlDAMDFeRLRetrato::Modal(QPainter& p, double y, const Folha& folha,
                                  bool primeira) const {
    const auto& d = Dados();
    if (d.tipoModal == TModalMDFe::moRodoviario) {
        // A sheet with no road pieces adds nothing, not even kEspaco.
        if (folha.rodoviario.empty()) {
            return y;
        }
        for (std::size_t i = 0; i < folha.rodoviario.size(); ++i) {
            // Pieces on one sheet are separated by kEntrePares, with no gap before the first.
            y = Rodoviario(p, y + (i > 0 ? kEntrePares : 0), folha.rodoviario[i]);
        }
        return y + kEspaco;
    }
    const double altura = AlturaModal(primeira);
    const double w = area_.width();
    const double meia = (w - 3) / 2;
    if (d.tipoModal == TModalMDFe::moAquaviario) {
        // The vessel row is 30 high. The code box is half a column wide and the name box takes the
        // rest of the width.
        Caixa(p, QRectF(0, y, meia * 0.5, 30), QString::fromUtf8("Código da Embarcação"),
              Q(d.codigoEmbarcacao), 8);
        Caixa(p, QRectF(meia * 0.5 + 3, y, w - meia * 0.5 - 3, 30),
              QString::fromUtf8("Nome da Embarcação"), Q(d.nomeEmbarcacao), 8,
              Qt::AlignLeft | Qt::AlignVCenter);
        std::vector<std::vector<std::string>> carreg, descarreg;
        for (const auto& [c, n] : d.terminaisCarregamento) {
            carreg.push_back({c, n});
        }
        for (const auto& [c, n] : d.terminaisDescarregamento) {
            descarreg.push_back({c, n});
        }
        // The terminal tables fill the modal height below the 33 of the vessel row, less kEspaco;
        // Tabela drops any rows that do not fit.
        const QRectF t1(0, y + 33, meia, altura - 33 - kEspaco);
        Tabela(p, t1, QStringLiteral("Terminais"),
               {{QString::fromUtf8("Código"), 0.25},
                {QStringLiteral("Nome do Terminal de Carregamento"), 0.75}},
               carreg);
        Tabela(p, t1.translated(meia + 3, 0), QStringLiteral("Terminais"),
               {{QString::fromUtf8("Código"), 0.25},
                {QStringLiteral("Nome do Terminal de Descarregamento"), 0.75}},
               descarreg);
    }
    return y + altura;
}

double TfrlDAMDFeRLRetrato::TituloRelacao(QPainter& p, double y) const {
    const double w = area_.width();
    // The frame is 2 shorter than the returned height, which leaves a gap before the list lines.
    const QRectF faixa(0, y, w, kTituloRelacao - 2);
    Moldura(p, faixa);
    Texto(p, QRectF(0, y + 1, w, 14),
          QString::fromUtf8("Relação dos Documentos Fiscais Eletrônicos"), 8, true,
          Qt::AlignCenter);
    p.setFont(Fonte(p, 6.5, false, true));
    // Caption offsets are counted in widths of '0' in this font, measured on the painter's device:
    // 14 and 35 of them from each half's left edge.
    const double coluna = QFontMetricsF(p.font(), p.device()).horizontalAdvance(QLatin1Char('0'));
    const double yc = y + 16;
    // One set of captions for each half, left at 2 and right at w/2 + 2, the same x positions
    // Lista uses for the two documents of a line.
    for (const auto& [x0, tipo] : {std::pair{2.0, "Tp. Doc."}, std::pair{w / 2 + 2, "Tp Doc."}}) {
        Texto(p, QRectF(x0, yc, 80, 12), QString::fromUtf8(tipo), 6, true);
        Texto(p, QRectF(x0 + 14 * coluna, yc, 120, 12), QStringLiteral("CNPJ/CPF Emitente"), 6,
              true);
        Texto(p, QRectF(x0 + 35 * coluna, yc, 120, 12), QString::fromUtf8("Série/Nro. Documento"),
              6, true);
    }
    return y + kTituloRelacao;
}

void TfrlDAMDFeRLRetrato::Lista(QPainter& p, double y,
                                const std::vector<LinhaLista>& linhas) const {
    const auto& d = Dados();
    const double w = area_.width();
    for (const auto& l : linhas) {
        const auto& mun = d.municipios[l.municipio];
        // A title line shows the municipality's heading and takes kLinhaMunicipio, as Preparar
        // measured.
        if (l.par < 0) {
            Texto(p, QRectF(2, y, w - 4, kLinhaMunicipio), Q(mun.titulo), 7, true);
            y += kLinhaMunicipio;
            continue;
        }
        // Line par holds documents 2·par and 2·par + 1. The second exists unless the count is odd
        // and this is the municipality's last line.
        const auto i = static_cast<std::size_t>(2 * l.par);
        Texto(p, QRectF(2, y, w / 2 - 4, kLinhaDocumento), Q(mun.documentos[i]), 6.5, false,
              Qt::AlignLeft | Qt::AlignVCenter, true);
        if (i + 1 < mun.documentos.size()) {
            Texto(p, QRectF(w / 2 + 2, y, w / 2 - 4, kLinhaDocumento), Q(mun.documentos[i + 1]),
                  6.5, false, Qt::AlignLeft | Qt::AlignVCenter, true);
        }
        y += kLinhaDocumento;
    }
}

void TfrlDAMDFeRLRetrato::Rodape(QPainter& p) const {
    const auto& d = Dados();
    const double w = area_.width();
    // Anchored to the bottom of the page area, in the kRodape space that Preparar kept free on the
    // first sheet.
    const QRectF r(0, area_.height() - kRodape, w, kRodape);
    Moldura(p, r);
    Texto(p, QRectF(r.x() + 4, r.y() + 2, 100, 12), QString::fromUtf8("Observação"), 7, true);
    Texto(p, QRectF(r.x() + 4, r.y() + 15, w - 8, 52), Q(d.observacao), 7, false,
          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    // The two messages sit at fixed offsets below the 52-high observation text, centered across
    // the full width.
    Texto(p, QRectF(r.x(), r.y() + 68, w, 18), Q(d.mensagem1), 11, true, Qt::AlignCenter);
    Texto(p, QRectF(r.x(), r.y() + 86, w, 18), Q(d.mensagem2), 11, true, Qt::AlignCenter);
    Texto(p, QRectF(r.x() + 4, r.bottom() - 16, w / 2, 14), Q(d.impressao), 6.5);
    Texto(p, QRectF(r.x() + w / 2, r.bottom() - 16, w / 2 - 4, 14), Q(d.sistema), 6.5, false,
          Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace varmet::report
