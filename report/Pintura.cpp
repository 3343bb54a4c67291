/*
 * Paints the small pieces of a report with a QPainter in report pixels. Fonte sizes a font so that
 * its point size comes out right once the painter is scaled from report pixels to the device.
 * Texto draws text with such a font, and TextoAjustado shrinks the font until wrapped text fits.
 * Caixa frames a captioned value using Moldura, and DesenharBarras fills a frame with the bars of
 * a code.
 */
#include "report/Pintura.h"

#include <QPaintDevice>
#include <QPainter>

namespace varmet::report {

QFont Fonte(const QPainter& p, double pt, bool negrito, bool mono) {
    QFont f(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    // Dividing by the device's DPI cancels the painter scale applied later. At 600 dpi with 96
    // report pixels per inch the painter scales by 6.25, so 8 pt becomes 1.28 pt here and prints
    // as 8 pt on paper.
    f.setPointSizeF(pt * 96.0 / p.device()->logicalDpiY());
    f.setBold(negrito);
    // No ligatures: the PDF's text reads back (and searches) as typed, "fi" included.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

void Texto(QPainter& p, const QRectF& r, const QString& t, double pt, bool negrito, int alinhamento,
           bool mono) {
    p.setFont(Fonte(p, pt, negrito, mono));
    p.drawText(r, alinhamento, t);
}

void TextoAjustado(QPainter& p, const QRectF& r, const QString& t, double pt, bool negrito,
                   int alinhamento) {
    const int flags = alinhamento | Qt::TextWordWrap;
    // The size steps down half a point at a time while pt is above 5. Text that never fits is
    // drawn at the final pt without being measured: from 8, sizes 8 down to 5.5 are tried and 5 is
    // drawn.
    for (; pt > 5; pt -= 0.5) {
        p.setFont(Fonte(p, pt, negrito));
        const QRectF ocupado = p.boundingRect(r, flags, t);
        if (ocupado.height() <= r.height() && ocupado.width() <= r.width()) {
            break;
        }
    }
    Texto(p, r, t, pt, negrito, flags);
}

void Moldura(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 3, 3);
}

void Caixa(QPainter& p, const QRectF& r, const QString& rotulo, const QString& valor, double pt,
           int alinhamento, bool negrito) {
    Moldura(p, r);
    // The caption sits at 5.5 pt in the top strip of kRotuloCaixa height, inset 3 on each side;
    // the value fills the rest of the box.
    Texto(p, QRectF(r.x() + 3, r.y() + 1, r.width() - 6, kRotuloCaixa), rotulo, 5.5);
    Texto(p, QRectF(r.x() + 3, r.y() + kRotuloCaixa, r.width() - 6, r.height() - kRotuloCaixa - 1),
          valor, pt, negrito, alinhamento);
}

void DesenharBarras(QPainter& p, const QRectF& moldura, const CodigoBarras& c) {
    if (c.barras.empty()) {
        return;
    }
    // The width is split into the code's modules plus ten quiet modules on each side. A 300-wide
    // frame and a 130-module code give 2 per module, and the first module starts 20 in.
    const double modulo = moldura.width() / (c.largura + 20);
    const double x0 = moldura.x() + 10 * modulo;
    // save and restore keep the pen and brush changes from leaking into the caller's later
    // drawing.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const auto& b : c.barras) {
        p.drawRect(QRectF(x0 + b.x * modulo, moldura.y(), b.largura * modulo, moldura.height()));
    }
    p.restore();
}

} // namespace varmet::report
