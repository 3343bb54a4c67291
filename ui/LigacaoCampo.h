#pragma once

// Data-aware controls: a widget bound to one field of a dataset. The control shows the field of
// the current row and follows every move and change of the dataset; what the operator types is
// written to the field, putting the dataset into edit mode first (into insert mode when it holds
// no row). Text fields take every keystroke; other fields (numbers, dates) take the text when
// the control loses the focus, so that half-typed values are not parsed. A rule asking for the
// focus on the field (DataSet::focusField) focuses the control, bringing its tab page forward.
//
// The binding is owned by the widget and goes with it; a dataset destroyed first is let go.

#include "data/DataSetObserver.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;

namespace varmet::data {
class DataSet;
class Field;
}

namespace varmet::ui {

class LigacaoCampo : public QObject, protected data::DataSetObserver {
    Q_OBJECT
public:
    ~LigacaoCampo() override;

    // The field bound, or nullptr while the dataset is gone or lacks it.
    data::Field* campo() const;
    QWidget* controle() const { return controle_; }
    // Name of the dynamic property that marks a widget as bound (its value: the field name).
    static const char* kPropriedade;

protected:
    LigacaoCampo(QWidget& controle, data::DataSet& dataSet, std::string campo);
    // Shows the field's value in the control (called with carregando() true).
    virtual void mostrar(const data::Field* campo) = 0;
    // Refreshes the control from the field.
    void carregar();
    bool carregando() const { return carregando_; }
    // Writes what the operator did, entering edit mode first. An error puts the field's value
    // back in the control and is shown in an error box.
    void gravar(const std::function<void(data::Field&)>& escrever);

private:
    void reset(data::DataSet&) override;
    void rowChanged(data::DataSet&, int row) override;
    void fieldChanged(data::DataSet&, data::Field& campo) override;
    void currentRowChanged(data::DataSet&) override;
    void stateChanged(data::DataSet&) override;
    void dataSetDestroyed(data::DataSet&) override;
    void focusRequested(data::DataSet&, data::Field& campo) override;

    QPointer<QWidget> controle_;
    data::DataSet* dataSet_;
    std::string nome_;
    bool carregando_ = false;
    bool gravando_ = false;
};

// An edit showing the field's display text (Field::text) and storing what is typed with
// Field::setText, so the field's onGetText/onSetText rules apply. An edit whose maximum length
// the screen left unset takes the field's maxLength() (the column, or the layout's maximum),
// or the length of the value shown when that is longer (a value stored before the limit).
LigacaoCampo* LigarEdit(QLineEdit& edit, data::DataSet& dataSet, const std::string& campo);
// A new edit in `pai`, named "edt" + campo, bound to the field as LigarEdit does.
QLineEdit* NovoEditLigado(QWidget* pai, data::DataSet& dataSet, const std::string& campo);
// A check box: checked when the field holds `marcado`; stores `marcado` or `desmarcado`.
LigacaoCampo* LigarCheckBox(QCheckBox& caixa, data::DataSet& dataSet, const std::string& campo,
                            const std::string& marcado = "S", const std::string& desmarcado = "N");
// A combo box over a coded column: the item index is the 0-based code (null: no item).
LigacaoCampo* LigarComboBox(QComboBox& combo, data::DataSet& dataSet, const std::string& campo);
// A combo box whose item i stores codigos[i] (nullopt: null), for lists with an empty item or
// codes out of item order. A value no item has shows no item.
LigacaoCampo* LigarComboBox(QComboBox& combo, data::DataSet& dataSet, const std::string& campo,
                            std::vector<std::optional<int>> codigos);
// A combo box over a text column holding the item's text (state codes): shows the item of that
// text (none when absent) and stores the chosen item's text (an empty item stores null).
LigacaoCampo* LigarComboBoxTexto(QComboBox& combo, data::DataSet& dataSet, const std::string& campo);
// A multi-line text editor over a text or memo field; every change is stored. Text beyond the
// field's maxLength() is refused as it is typed or pasted.
LigacaoCampo* LigarPlainTextEdit(QPlainTextEdit& editor, data::DataSet& dataSet,
                                 const std::string& campo);
// A date or date-time editor (QDateEdit included). A null field shows the editor's minimum as a
// blank; choosing the minimum stores null.
LigacaoCampo* LigarDateTimeEdit(QDateTimeEdit& editor, data::DataSet& dataSet,
                                const std::string& campo);

} // namespace varmet::ui
