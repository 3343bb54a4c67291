/*
 * Binds a combo box whose items carry the stored values, and a spin box, to one field through the
 * LigacaoCampo base. Both bindings derive from LigacaoRecarregavel, whose only addition is to make
 * the protected carregar() callable, so that Recarregar can show the field again after the items
 * change. Each constructor connects the widget's signal to gravar and then calls carregar once to
 * show the current row.
 */
#include "ui/LigacaoValores.h"

#include "data/DataSet.h"
#include "ui/LigacaoCampo.h"

#include <QComboBox>
#include <QSpinBox>

namespace varmet::ui {

namespace {

// Recarregar finds bindings by a dynamic_cast to this type, so a binding made by any other Ligar
// function is left untouched.
class LigacaoRecarregavel : public LigacaoCampo {
public:
    using LigacaoCampo::LigacaoCampo;
    void recarregar() { carregar(); }
};

class LigacaoComboValores final : public LigacaoRecarregavel {
public:
    LigacaoComboValores(QComboBox& combo, data::DataSet& ds, const std::string& nome)
        : LigacaoRecarregavel(combo, ds, nome), combo_(&combo) {
        // activated is emitted on the operator's choice only, not by the setCurrentIndex in
        // mostrar, so this slot needs no carregando() check.
        QObject::connect(&combo, &QComboBox::activated, this, [this](int indice) {
            const QVariant v = indice < 0 ? QVariant() : combo_->itemData(indice);
            gravar([&](data::Field& f) {
                // Index -1 or an item without data clears the field. Text data is stored as text.
                // Any other data is stored as an integer through toLongLong.
                if (!v.isValid() || v.isNull()) {
                    f.clear();
                } else if (v.typeId() == QMetaType::QString) {
                    f.setString(v.toString().toStdString());
                } else {
                    f.setInteger(v.toLongLong());
                }
            });
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        int indice = -1;
        if (f && !f->isNull()) {
            // The comparison is made on trimmed text, so an integer field holding 2 matches item
            // data 2, and a padded column "SP " matches "SP". A null field, or no matching item,
            // leaves index -1, so no item is shown.
            const QString texto = QString::fromStdString(f->asString()).trimmed();
            for (int i = 0; i < combo_->count(); ++i) {
                if (combo_->itemData(i).toString().trimmed() == texto) {
                    indice = i;
                    break;
                }
            }
        }
        combo_->setCurrentIndex(indice);
    }

private:
    QComboBox* combo_;
};

class LigacaoSpinBox final : public LigacaoRecarregavel {
public:
    LigacaoSpinBox(QSpinBox& spin, data::DataSet& ds, const std::string& nome)
        : LigacaoRecarregavel(spin, ds, nome), spin_(&spin) {
        QObject::connect(&spin, &QSpinBox::valueChanged, this, [this](int valor) {
            // valueChanged is also emitted by the setValue in mostrar. This guard keeps loading
            // from writing the value back to the field.
            if (carregando())
                return;
            gravar([&](data::Field& f) { f.setInteger(valor); });
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        // The 64-bit value is narrowed to int. A null field shows the minimum.
        spin_->setValue(f && !f->isNull() ? static_cast<int>(f->asInt64()) : spin_->minimum());
    }

private:
    QSpinBox* spin_;
};

} // namespace

LigacaoCampo* LigarComboBoxValores(QComboBox& combo, data::DataSet& dataSet,
                                   const std::string& campo) {
    return new LigacaoComboValores(combo, dataSet, campo); // owned by the combo box
}

void Recarregar(LigacaoCampo& ligacao) {
    if (auto* l = dynamic_cast<LigacaoRecarregavel*>(&ligacao))
        l->recarregar();
}

LigacaoCampo* LigarSpinBox(QSpinBox& spin, data::DataSet& dataSet, const std::string& campo) {
    return new LigacaoSpinBox(spin, dataSet, campo); // owned by the spin box
}

} // namespace varmet::ui
