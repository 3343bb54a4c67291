/*
 * Looks at every visible widget of one window and collects one text line for each thing a person
 * would see clipped. Each widget is first compared with its minimum size hint through Minimo, and
 * status bars with one line of text. The widget then goes to a single checker chosen by its type:
 * button, label, tab bar, combo box, line edit or table view. Each checker measures the text with
 * the widget's font metrics, compares that with the room the widget's style gives it, and adds a
 * Problema line that names the widget by its Caminho path. The list stays empty when everything
 * fits.
 */
#include "AjusteTelas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace varmet::testing {

namespace {

// Walks from the widget up to the window, which is itself left out, and prepends each level.
// Unnamed levels use their class name, so a button btnOk inside an unnamed QFrame reads
// "QFrame/btnOk".
QString Caminho(const QWidget& w, const QWidget& janela) {
    QStringList partes;
    for (const QWidget* p = &w; p && p != &janela; p = p->parentWidget()) {
        partes.prepend(p->objectName().isEmpty() ? QString(p->metaObject()->className())
                                                 : p->objectName());
    }
    return partes.join('/');
}

// A caption as drawn: without the mnemonic markers, each line measured on its own.
int LarguraTexto(const QFontMetrics& fm, QString texto) {
    // "&&" is a literal ampersand and a single "&" marks a mnemonic. The pair is parked as \x01,
    // the lone markers are dropped, and the pair comes back as one "&". So "Sa&ir && fechar" is
    // measured as "Sair & fechar".
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove('&');
    texto.replace(QChar(0x01), '&');
    int largura = 0;
    // A caption with several lines needs the width of its widest line, not the sum of all lines.
    for (const QString& linha : texto.split('\n')) {
        largura = std::max(largura, fm.horizontalAdvance(linha));
    }
    return largura;
}

QString Problema(const QWidget& w, const QWidget& janela, const QString& oque, int precisa,
                 int tem) {
    return QStringLiteral("%1: %2 (%3 > %4)").arg(Caminho(w, janela), oque).arg(precisa).arg(tem);
}

void Botao(const QAbstractButton& b, const QWidget& janela, QStringList& problemas) {
    // Buttons with an icon but no caption have nothing to clip.
    if (b.text().isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    opt.icon = b.icon();
    opt.iconSize = b.iconSize();
    // Check boxes and radio buttons get their own content rectangles from the style. Push buttons
    // use SE_PushButtonContents, and any other button falls back to the whole-width estimate
    // below.
    QStyle::SubElement elemento = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&b)) {
        elemento = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(&b)) {
        elemento = QStyle::SE_RadioButtonContents;
    } else if (!qobject_cast<const QPushButton*>(&b)) {
        // Tool buttons and others: the whole widget less a small frame.
        const int precisa = LarguraTexto(b.fontMetrics(), b.text()) + 6;
        if (precisa > b.width()) problemas << Problema(b, janela, "texto \"" + b.text() + "\"", precisa, b.width());
        return;
    }
    QRect area = b.style()->subElementRect(elemento, &opt, &b);
    int disponivel = area.width();
    // For push buttons the contents rectangle still includes the icon, so the icon's width plus 4
    // px of spacing is taken away from the room.
    if (elemento == QStyle::SE_PushButtonContents && !b.icon().isNull()) {
        disponivel -= b.iconSize().width() + 4;
    }
    const int precisa = LarguraTexto(b.fontMetrics(), b.text());
    if (precisa > disponivel) {
        problemas << Problema(b, janela, "texto \"" + b.text() + "\"", precisa, disponivel);
    }
}

void Rotulo(const QLabel& l, const QWidget& janela, QStringList& problemas) {
    // A word-wrapped label grows downward instead of clipping, so it is skipped.
    if (l.text().isEmpty() || l.wordWrap()) return;
    int precisa = 0;
    // Rich text is laid out in a QTextDocument with the label's font and no document margin, and
    // the ideal width is rounded up to whole pixels.
    if (Qt::mightBeRichText(l.text()) && l.textFormat() != Qt::PlainText) {
        QTextDocument doc;
        doc.setDefaultFont(l.font());
        doc.setDocumentMargin(0);
        doc.setHtml(l.text());
        precisa = static_cast<int>(std::ceil(doc.idealWidth()));
    } else {
        precisa = LarguraTexto(l.fontMetrics(), l.text());
    }
    // The margin counts on both sides. A negative indent counts as zero.
    const int margem = 2 * l.margin() + std::max(0, l.indent());
    const int disponivel = l.contentsRect().width() - margem;
    if (precisa > disponivel) {
        problemas << Problema(l, janela, "texto \"" + l.text() + "\"", precisa, disponivel);
    }
}

void Abas(const QTabBar& t, const QWidget& janela, QStringList& problemas) {
    for (int i = 0; i < t.count(); ++i) {
        // A hidden tab takes no place in the bar.
        if (!t.isTabVisible(i)) continue;
        const QRect r = t.tabRect(i);
        // A tab that reaches past the bar is reported by its right edge against the bar's right
        // edge, and its caption is not measured.
        if (!t.rect().contains(r)) {
            problemas << Problema(t, janela, "aba \"" + t.tabText(i) + "\" fora da barra", r.right(),
                                  t.rect().right());
            continue;
        }
        const int precisa = LarguraTexto(t.fontMetrics(), t.tabText(i));
        if (precisa > r.width()) {
            problemas << Problema(t, janela, "aba \"" + t.tabText(i) + "\"", precisa, r.width());
        }
    }
}

void Combo(const QComboBox& c, const QWidget& janela, QStringList& problemas) {
    // An editable combo shows its text in a QLineEdit child, which findChildren also reaches and
    // Edicao checks.
    if (c.currentText().isEmpty() || c.isEditable()) return;
    QStyleOptionComboBox opt;
    opt.initFrom(&c);
    // The edit field is requested as non-editable so the style returns the same area, arrow
    // excluded, that it draws the current item in.
    opt.editable = false;
    opt.currentText = c.currentText();
    const QRect campo =
        c.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &c);
    const int precisa = LarguraTexto(c.fontMetrics(), c.currentText());
    if (precisa > campo.width()) {
        problemas << Problema(c, janela, "item \"" + c.currentText() + "\"", precisa, campo.width());
    }
}

void Grade(const QTableView& g, const QWidget& janela, QStringList& problemas) {
    const QHeaderView& h = *g.horizontalHeader();
    if (!h.isVisible() || !g.model()) return;
    for (int i = 0; i < h.count(); ++i) {
        if (h.isSectionHidden(i)) continue;
        const QString titulo = g.model()->headerData(i, Qt::Horizontal).toString();
        // The title needs the header margin on both sides.
        const int precisa = LarguraTexto(h.fontMetrics(), titulo) + 2 * h.style()->pixelMetric(QStyle::PM_HeaderMargin);
        if (precisa > h.sectionSize(i)) {
            problemas << Problema(g, janela, "coluna \"" + titulo + "\"", precisa, h.sectionSize(i));
        }
        // The rows in view: a value cut short (elided) in its cell.
        const int margem = 2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1);
        // Only the first 50 rows are checked, which bounds the cost on large models. Multi-line
        // values are skipped below.
        for (int r = 0; r < std::min(g.model()->rowCount(), 50); ++r) {
            if (g.isRowHidden(r)) continue;
            const QString texto = g.model()->index(r, i).data().toString();
            const int largura = g.fontMetrics().horizontalAdvance(texto) + margem;
            if (!texto.contains('\n') && largura > h.sectionSize(i)) {
                problemas << Problema(g, janela, "célula \"" + texto + "\"", largura, h.sectionSize(i));
            }
        }
    }
}

// A text box's value (a key, a date, a number) wider than the box's text area. The inner boxes
// of spin and date boxes are looked at the same way.
void Edicao(const QLineEdit& e, const QWidget& janela, QStringList& problemas) {
    const QString texto = e.displayText();
    if (texto.isEmpty()) return;
    QStyleOptionFrame opt;
    opt.initFrom(&e);
    opt.rect = e.contentsRect();
    // The option mirrors the box's frame so the style returns its real contents rectangle. The
    // box's text margins are then removed from it.
    opt.lineWidth = e.hasFrame() ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect area =
        e.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &e).marginsRemoved(e.textMargins());
    const int disponivel = area.width() - 2 * 2;  // the box's own margin on each side
    const int precisa = e.fontMetrics().horizontalAdvance(texto);
    if (precisa > disponivel) {
        problemas << Problema(e, janela, "valor \"" + texto + "\"", precisa, disponivel);
    }
}

// The smallest size the widget should get in each direction, per its size policy; -1 where
// any size will do.
// A size the program set on purpose (a fixed or bounded width, as for a "..." button) and the
// inner parts of scroll areas and spin boxes (headers, their own text boxes) are left to the
// text checks: their size hints say nothing about what a person sees.
QSize Minimo(const QWidget& w) {
    // Headers and Qt's own inner widgets (object names starting with "qt_") return -1 in both
    // directions, which no width or height can be smaller than.
    if (qobject_cast<const QHeaderView*>(&w) || w.objectName().startsWith(QStringLiteral("qt_"))) {
        return {-1, -1};
    }
    const QSize dica = w.minimumSizeHint();
    const QSizePolicy p = w.sizePolicy();
    // A minimum or maximum set on the widget means the program chose that size itself.
    const bool larguraDada = w.minimumWidth() > 0 || w.maximumWidth() < QWIDGETSIZE_MAX;
    const bool alturaDada = w.minimumHeight() > 0 || w.maximumHeight() < QWIDGETSIZE_MAX;
    // For example, a "..." button with a fixed width of 30 gets -1 for its width and is checked
    // only by height.
    return {p.horizontalPolicy() == QSizePolicy::Ignored || larguraDada ? -1 : dica.width(),
            p.verticalPolicy() == QSizePolicy::Ignored || alturaDada ? -1 : dica.height()};
}

} // namespace

int LarguraTextoCelula(const QWidget& grade, const QString& texto) {
    return grade.fontMetrics().horizontalAdvance(texto) +
           2 * (grade.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grade) + 1);
}

QStringList ProblemasDeAjuste(const QWidget& janela) {
    QStringList problemas;
    for (const QWidget* w : janela.findChildren<QWidget*>()) {
        // isVisibleTo skips widgets hidden within the window. The window() test skips children
        // that are windows of their own, such as dialogs parented to it.
        if (!w->isVisibleTo(&janela) || w->window() != &janela) continue;
        const QSize minimo = Minimo(*w);
        if (minimo.width() > w->width() || minimo.height() > w->height()) {
            // The size check runs for every widget, so one widget can give both a size line and a
            // text line.
            problemas << QStringLiteral("%1: menor que a dica de tamanho mínimo (%2×%3 > %4×%5)")
                             .arg(Caminho(*w, janela))
                             .arg(minimo.width())
                             .arg(minimo.height())
                             .arg(w->width())
                             .arg(w->height());
        }
        if (const auto* barra = qobject_cast<const QStatusBar*>(w)) {
            // Its size hint ignores the messages it shows: one line of text must fit.
            const int precisa = barra->fontMetrics().height() + 4;
            if (barra->height() < precisa) {
                problemas << Problema(*barra, janela, "altura da barra de status", precisa,
                                      barra->height());
            }
        }
        // The else-if chain sends each widget to at most one text checker, buttons first.
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            Botao(*b, janela, problemas);
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            Rotulo(*l, janela, problemas);
        } else if (const auto* t = qobject_cast<const QTabBar*>(w)) {
            Abas(*t, janela, problemas);
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            Combo(*c, janela, problemas);
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            Edicao(*e, janela, problemas);
        } else if (const auto* g = qobject_cast<const QTableView*>(w)) {
            Grade(*g, janela, problemas);
        }
    }
    return problemas;
}

} // namespace varmet::testing
