#pragma once

// Painting pieces shared by the printed reports: fonts at the design resolution, texts, framed
// boxes and bar codes, all in report pixels.

#include "report/CodigosGraficos.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <string>

class QPainter;

namespace varmet::report {

// Height of a box's caption line.
inline constexpr double kRotuloCaixa = 11;

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A font of `pt` points at the report's design resolution, whatever the device's.
QFont Fonte(const QPainter& p, double pt, bool negrito = false, bool mono = false);
void Texto(QPainter& p, const QRectF& r, const QString& t, double pt, bool negrito = false,
           int alinhamento = Qt::AlignLeft | Qt::AlignVCenter, bool mono = false);
// Wrapped text at `pt` points, or smaller down to 5 points until it fits the rectangle.
void TextoAjustado(QPainter& p, const QRectF& r, const QString& t, double pt, bool negrito,
                   int alinhamento);
// A thin rounded frame.
void Moldura(QPainter& p, const QRectF& r);
// A framed box with a small caption and a value (bold unless asked otherwise) under it.
void Caixa(QPainter& p, const QRectF& r, const QString& rotulo, const QString& valor, double pt = 8,
           int alinhamento = Qt::AlignCenter, bool negrito = true);
// The bars of a linear code across the frame, with ten modules of quiet zone on each side.
void DesenharBarras(QPainter& p, const QRectF& moldura, const CodigoBarras& codigo);

} // namespace varmet::report
