#pragma once

// More data-aware controls (see LigacaoCampo.h): a combo box whose items carry the values the
// column stores, and a spin box over an integer column.

#include <QVariant>

#include <string>

class QComboBox;
class QSpinBox;

namespace varmet::data {
class DataSet;
}

namespace varmet::ui {

class LigacaoCampo;

// A combo box whose items hold, as their data (Qt::UserRole), the value stored in the column: an
// integer (regimes 1, 2, 3; municipality codes) or a text (state abbreviations). The item whose
// data equals the field is shown (none when null or absent); choosing an item stores its data.
// The items may be replaced at any time; call Recarregar afterwards to show the field again.
LigacaoCampo* LigarComboBoxValores(QComboBox& combo, data::DataSet& dataSet,
                                   const std::string& campo);
// Shows the field again in a control bound by this header (after its items changed).
void Recarregar(LigacaoCampo& ligacao);
// A spin box over an integer column (null shows the minimum).
LigacaoCampo* LigarSpinBox(QSpinBox& spin, data::DataSet& dataSet, const std::string& campo);

} // namespace varmet::ui
