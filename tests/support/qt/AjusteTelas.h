#pragma once

// What a person would see clipped on a shown window: the caption of a button, check box, radio
// button or label wider than the room its widget gives it (the text's width from the font
// metrics against the widget's width), a text box's value wider than its box, a tab whose caption does not show whole, a combo box whose
// current item does not fit, a grid column narrower than its title, or a widget smaller than its
// minimum size hint. Hidden widgets and widgets of other windows are not looked at.

#include <QStringList>

class QWidget;

namespace varmet::testing {

// One line per problem: the widget's path of object names, what does not fit, needed × given.
QStringList ProblemasDeAjuste(const QWidget& janela);

// The width a grid column needs to show `texto` in the view's font (cell margins included).
int LarguraTextoCelula(const QWidget& grade, const QString& texto);

} // namespace varmet::testing
