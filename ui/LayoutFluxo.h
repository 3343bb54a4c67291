#pragma once

// A layout that places its widgets left to right and wraps them onto a new row when the width
// runs out, so that a command bar shows every button whole on a narrow screen (in two rows) and
// in one row on a wide one. Its height follows its width (heightForWidth); its minimum width is
// that of its widest widget.

#include <QLayout>
#include <QList>

class QLayoutItem;
class QWidget;

namespace varmet::ui {

class LayoutFluxo final : public QLayout {
    Q_OBJECT
public:
    explicit LayoutFluxo(QWidget* parent = nullptr);
    ~LayoutFluxo() override;

    // Puts the widget at `indice` (the end when out of range).
    void insertWidget(int indice, QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int largura) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& area) override;

    // How many rows the widgets take at the given width.
    int linhas(int largura) const;

private:
    // Places (or, without `aplicar`, only measures) the widgets in `area`; returns the height used
    // and the number of rows.
    int dispor(const QRect& area, bool aplicar, int* linhas = nullptr) const;

    QList<QLayoutItem*> itens_;  // owned
};

} // namespace varmet::ui
