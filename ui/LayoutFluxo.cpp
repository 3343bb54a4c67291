/*
 * Lays out widgets in rows that wrap at the available width. `dispor` walks the items in order and
 * starts a new row when the next item would pass the right edge. It either only measures (for
 * `heightForWidth` and `linhas`) or also sets each item's geometry (for `setGeometry`). Hidden
 * items (`isEmpty`) are skipped everywhere. `sizeHint` asks for a single row, while `minimumSize`
 * is only the largest item, so the parent may shrink the bar down to one item per row.
 */
#include "ui/LayoutFluxo.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace varmet::ui {

LayoutFluxo::LayoutFluxo(QWidget* parent) : QLayout(parent) {}

LayoutFluxo::~LayoutFluxo() {
    while (QLayoutItem* item = takeAt(0)) delete item;  // the layout owns its items
}

void LayoutFluxo::insertWidget(int indice, QWidget* widget) {
    // `addChildWidget` makes the widget a child of the layout's parent widget; the `QWidgetItem`
    // created next only refers to it.
    addChildWidget(widget);
    // Owned by this layout (itens_).
    auto* item = new QWidgetItem(widget);
    // A negative or past-the-end index appends: with 3 items, both -1 and 7 become 3.
    if (indice < 0 || indice > itens_.size()) indice = static_cast<int>(itens_.size());
    itens_.insert(indice, item);
    // Without this the parent would not recompute the geometry, and the new widget would stay
    // unplaced until the next resize.
    invalidate();
}

// Reached through `QLayout::addWidget`; items appended here are also deleted by the destructor.
void LayoutFluxo::addItem(QLayoutItem* item) { itens_.append(item); }

int LayoutFluxo::count() const { return static_cast<int>(itens_.size()); }

QLayoutItem* LayoutFluxo::itemAt(int indice) const {
    return indice >= 0 && indice < itens_.size() ? itens_.at(indice) : nullptr;
}

QLayoutItem* LayoutFluxo::takeAt(int indice) {
    return indice >= 0 && indice < itens_.size() ? itens_.takeAt(indice) : nullptr;
}

// The layout never asks for more space than its hint in either direction.
Qt::Orientations LayoutFluxo::expandingDirections() const { return {}; }

bool LayoutFluxo::hasHeightForWidth() const { return true; }

int LayoutFluxo::heightForWidth(int largura) const {
    // Measures only, with a zero-height area; the result includes the top and bottom margins.
    return dispor(QRect(0, 0, largura, 0), false);
}

int LayoutFluxo::linhas(int largura) const {
    int n = 0;
    dispor(QRect(0, 0, largura, 0), false, &n);
    return n;
}

QSize LayoutFluxo::minimumSize() const {
    QSize tamanho;
    for (const QLayoutItem* item : itens_) {
        if (!item->isEmpty()) tamanho = tamanho.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return tamanho + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize LayoutFluxo::sizeHint() const {
    // One row of everything.
    int largura = 0;
    int altura = 0;
    int visiveis = 0;
    for (const QLayoutItem* item : itens_) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        largura += s.width();
        altura = std::max(altura, s.height());
        ++visiveis;
    }
    // An unset spacing (negative) counts as 0. Three visible buttons 80 wide with spacing 6 give
    // 240 + 2 × 6 = 252.
    largura += std::max(0, visiveis - 1) * std::max(0, spacing());
    const QMargins m = contentsMargins();
    return {largura + m.left() + m.right(), altura + m.top() + m.bottom()};
}

void LayoutFluxo::setGeometry(const QRect& area) {
    // Stores the rectangle so that `QLayout::geometry()` returns it.
    QLayout::setGeometry(area);
    dispor(area, true);
}

int LayoutFluxo::dispor(const QRect& area, bool aplicar, int* linhas) const {
    const QMargins m = contentsMargins();
    const QRect util = area.marginsRemoved(m);
    const int espaco = std::max(0, spacing());
    struct Peca {
        QLayoutItem* item;
        QSize tamanho;
    };
    QList<Peca> linha;
    int y = util.y();
    int n = 0;
    // Places a row, each widget centred on the row's height.
    auto fecharLinha = [&] {
        int alturaLinha = 0;
        for (const Peca& p : linha) alturaLinha = std::max(alturaLinha, p.tamanho.height());
        if (aplicar) {
            int x = util.x();
            for (const Peca& p : linha) {
                // Centres shorter items vertically: in a 30-high row, a 20-high item gets top = y
                // + 5.
                const int topo = y + (alturaLinha - p.tamanho.height()) / 2;
                p.item->setGeometry(QRect(QPoint(x, topo), p.tamanho));
                x += p.tamanho.width() + espaco;
            }
        }
        if (!linha.isEmpty()) {
            ++n;
            // Each row advances `y` by its height plus the spacing; the trailing spacing is taken
            // off again below.
            y += alturaLinha + espaco;
        }
        linha.clear();
    };
    int x = util.x();
    for (QLayoutItem* item : itens_) {
        if (item->isEmpty()) continue;
        // An item is never placed smaller than its minimum, even when its hint is smaller.
        const QSize s = item->sizeHint().expandedTo(item->minimumSize());
        // A row is closed only when it already holds something, so an item wider than the area
        // still gets a row of its own. With area x = 0 and width 200 (right = 199), items 120 and
        // 90 with spacing 6: x = 126, and 126 + 90 = 216 > 200, so the second item wraps.
        if (!linha.isEmpty() && x + s.width() > util.right() + 1) {
            fecharLinha();
            x = util.x();
        }
        linha.append({item, s});
        x += s.width() + espaco;
    }
    // Closes the last row; with no visible items this leaves n at 0.
    fecharLinha();
    if (linhas) *linhas = n;
    // Two rows 30 high with spacing 6: `y` goes 0 → 36 → 72, so the height used is 72 − 6 − 0 =
    // 66.
    const int usado = n > 0 ? y - espaco - util.y() : 0;
    return usado + m.top() + m.bottom();
}

} // namespace varmet::ui
