/*
 * Keeps a widget and one field of a dataset in step, in both directions. Each binding is a child
 * `QObject` of its control and an observer of the dataset. Dataset notifications call `carregar`,
 * which passes the field to the subclass's `mostrar`, or nullptr when there is no current row. The
 * control's signals call `gravar`, which puts the dataset into edit and writes through a callback.
 * The flags `carregando_` and `gravando_` break the loop between the two: what is set while
 * showing is not written back, and notifications raised while writing are not shown again.
 */
#include "ui/LigacaoCampo.h"

#include "data/DataSet.h"
#include "ui/DialogosQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>

#include <algorithm>

namespace varmet::ui {

const char* LigacaoCampo::kPropriedade = "varmetCampo";

LigacaoCampo::LigacaoCampo(QWidget& controle, data::DataSet& dataSet, std::string campo)
    : QObject(&controle), controle_(&controle), dataSet_(&dataSet), nome_(std::move(campo)) {
    controle.setProperty(kPropriedade, QString::fromStdString(nome_));
    dataSet_->addObserver(*this);
}

LigacaoCampo::~LigacaoCampo() {
    // `dataSet_` is null once `dataSetDestroyed` has run, so a destroyed dataset is never touched.
    if (dataSet_) dataSet_->removeObserver(*this);
}

data::Field* LigacaoCampo::campo() const {
    // Looked up by name on every call; nullptr when the dataset is gone or has no such field.
    return dataSet_ ? dataSet_->findField(nome_) : nullptr;
}

void LigacaoCampo::carregar() {
    // Showing a value changes the control, which can raise its change signals; this flag stops
    // nested loads, and the subclasses' handlers check it before writing.
    if (!controle_ || carregando_) return;
    carregando_ = true;
    const data::Field* f = campo();
    const bool comLinha = dataSet_ && dataSet_->active() && !dataSet_->isEmpty();
    try {
        // A closed or empty dataset shows as nullptr, which each subclass renders as a blank
        // control.
        mostrar(comLinha ? f : nullptr);
    } catch (...) {
        // The flag is cleared before rethrowing so that later loads are not blocked for good.
        carregando_ = false;
        throw;
    }
    carregando_ = false;
}

void LigacaoCampo::gravar(const std::function<void(data::Field&)>& escrever) {
    data::Field* f = campo();
    // Nothing is written while loading, without a field, or on a closed dataset.
    if (!f || carregando_ || !dataSet_->active()) return;
    gravando_ = true;
    try {
        if (!dataSet_->editing()) dataSet_->edit();
        escrever(*f);
    } catch (const std::exception& e) {
        gravando_ = false;
        carregar();
        DialogosQt(controle_ ? controle_->window() : nullptr)
            .mensagem(e.what(), "Erro", config::Icone::Erro);
        return;
    }
    gravando_ = false;
}

void LigacaoCampo::reset(data::DataSet&) {
    if (!gravando_) carregar();
}

void LigacaoCampo::rowChanged(data::DataSet& ds, int row) {
    // `recNo` counts from 1 and `row` from 0: with the current record at 3, only row 2 reloads.
    if (!gravando_ && row == ds.recNo() - 1) carregar();
}

void LigacaoCampo::fieldChanged(data::DataSet&, data::Field& f) {
    // Fields are compared by address, so only this binding's field triggers a reload.
    if (!gravando_ && &f == campo()) carregar();
}

void LigacaoCampo::currentRowChanged(data::DataSet&) {
    if (!gravando_) carregar();
}

void LigacaoCampo::stateChanged(data::DataSet&) {
    if (!gravando_) carregar();
}

void LigacaoCampo::dataSetDestroyed(data::DataSet&) {
    dataSet_ = nullptr;
    // Shows the blank state: there is no field and no row now.
    carregar();
}

void LigacaoCampo::focusRequested(data::DataSet&, data::Field& f) {
    if (&f != campo() || !controle_) return;
    // Bring forward every tab page on the way up, then focus the control.
    for (QWidget* w = controle_; w; w = w->parentWidget()) {
        // A tab page is a child of the tab widget's inner stack, whose parent is the tab widget
        // itself, hence the grandparent; `indexOf` returns -1 when `w` is not one of its pages.
        if (auto* abas = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget()
                                                                     : nullptr)) {
            const int i = abas->indexOf(w);
            if (i >= 0) abas->setCurrentIndex(i);
        }
    }
    controle_->setFocus(Qt::OtherFocusReason);
}

namespace {

class LigacaoEdit final : public LigacaoCampo {
public:
    LigacaoEdit(QLineEdit& edit, data::DataSet& ds, const std::string& nome)
        : LigacaoCampo(edit, ds, nome), edit_(&edit) {
        // Text fields are written on each keystroke. Other kinds are written only when editing
        // finishes, so partial input is not converted.
        QObject::connect(&edit, &QLineEdit::textChanged, this, [this] {
            if (carregando()) return;
            const data::Field* f = campo();
            if (f && f->isText()) gravarTexto();
        });
        QObject::connect(&edit, &QLineEdit::editingFinished, this, [this] {
            const data::Field* f = campo();
            if (f && !f->isText() && edit_->isModified()) gravarTexto();
            // Reloads after editing so the box shows the field's own form of the value, or
            // restores it after a refused write.
            carregar();
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        const QString texto = f ? QString::fromStdString(f->text()) : QString();
        // A box whose screen set no maximum takes what its field can hold; a value stored
        // longer than that (before the limit) is shown whole and may only shrink.
        if (f && f->maxLength() > 0 && (limiteDoCampo_ || edit_->maxLength() == kSemLimite)) {
            limiteDoCampo_ = true;
            edit_->setMaxLength(std::max(f->maxLength(), static_cast<int>(texto.size())));
        }
        edit_->setText(texto);
        // Cleared so that leaving the box without typing does not write the value back.
        edit_->setModified(false);
        edit_->setReadOnly(f && f->readOnly());
    }

private:
    void gravarTexto() {
        const std::string texto = edit_->text().toStdString();
        gravar([&](data::Field& f) { f.setText(texto); });
    }
    static constexpr int kSemLimite = 32767; // QLineEdit's default maximum
    QLineEdit* edit_;
    bool limiteDoCampo_ = false;
};

class LigacaoCheckBox final : public LigacaoCampo {
public:
    LigacaoCheckBox(QCheckBox& caixa, data::DataSet& ds, const std::string& nome,
                    std::string marcado, std::string desmarcado)
        : LigacaoCampo(caixa, ds, nome), caixa_(&caixa), marcado_(std::move(marcado)),
          desmarcado_(std::move(desmarcado)) {
        QObject::connect(&caixa, &QCheckBox::toggled, this, [this](bool marcada) {
            if (carregando()) return;
            gravar([&](data::Field& f) { f.setString(marcada ? marcado_ : desmarcado_); });
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        // Any value other than `marcado_`, including null, shows unchecked.
        caixa_->setChecked(f && f->asString() == marcado_);
    }

private:
    QCheckBox* caixa_;
    std::string marcado_, desmarcado_;
};

class LigacaoComboBox final : public LigacaoCampo {
public:
    LigacaoComboBox(QComboBox& combo, data::DataSet& ds, const std::string& nome,
                    std::vector<std::optional<int>> codigos)
        : LigacaoCampo(combo, ds, nome), combo_(&combo), codigos_(std::move(codigos)) {
        // `activated` is emitted only for the user's choice, not for `setCurrentIndex` in
        // `mostrar`, so no loading check is needed.
        QObject::connect(&combo, &QComboBox::activated, this, [this](int indice) {
            const std::optional<int> codigo = codigoDoItem(indice);
            gravar([&](data::Field& f) {
                // An item without a code sets the field to null.
                if (codigo) {
                    f.setInteger(*codigo);
                } else {
                    f.clear();
                }
            });
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        int indice = -1;
        if (f && !f->isNull()) {
            try {
                // A value that is not numeric throws `FieldError` and shows no selection.
                indice = itemDoCodigo(static_cast<int>(f->asInt64()));
            } catch (const data::FieldError&) {
                indice = -1;
            }
        } else if (f && !codigos_.empty()) {
            // Null shows the empty item, when the list has one.
            for (std::size_t i = 0; i < codigos_.size(); ++i) {
                if (!codigos_[i]) indice = static_cast<int>(i);
            }
        }
        // A code past the combo's items shows no selection.
        combo_->setCurrentIndex(indice >= 0 && indice < combo_->count() ? indice : -1);
    }

private:
    std::optional<int> codigoDoItem(int indice) const {
        if (indice < 0) return std::nullopt;
        // Without a code list, the item index is the code: item 2 writes 2.
        if (codigos_.empty()) return indice;
        // With codes {none, 10, 20}, item 2 writes 20 and item 0 writes null.
        return static_cast<std::size_t>(indice) < codigos_.size()
                   ? codigos_[static_cast<std::size_t>(indice)]
                   : std::nullopt;
    }
    int itemDoCodigo(int codigo) const {
        if (codigos_.empty()) return codigo;
        for (std::size_t i = 0; i < codigos_.size(); ++i) {
            if (codigos_[i] == codigo) return static_cast<int>(i);
        }
        return -1;
    }

    QComboBox* combo_;
    std::vector<std::optional<int>> codigos_;
};

class LigacaoComboBoxTexto final : public LigacaoCampo {
public:
    LigacaoComboBoxTexto(QComboBox& combo, data::DataSet& ds, const std::string& nome)
        : LigacaoCampo(combo, ds, nome), combo_(&combo) {
        QObject::connect(&combo, &QComboBox::activated, this, [this](int indice) {
            const std::string texto =
                indice < 0 ? std::string() : combo_->itemText(indice).trimmed().toStdString();
            gravar([&](data::Field& f) {
                if (texto.empty()) {
                    f.clear();
                } else {
                    f.setString(texto);
                }
            });
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        const QString texto = f ? QString::fromStdString(f->asString()).trimmed() : QString();
        int indice = -1;
        for (int i = 0; i < combo_->count(); ++i) {
            // Both sides are trimmed; when nothing matches, the index is -1 and nothing is
            // selected.
            if (combo_->itemText(i).trimmed() == texto) {
                indice = i;
                break;
            }
        }
        combo_->setCurrentIndex(indice);
    }

private:
    QComboBox* combo_;
};

class LigacaoPlainTextEdit final : public LigacaoCampo {
public:
    LigacaoPlainTextEdit(QPlainTextEdit& editor, data::DataSet& ds, const std::string& nome)
        : LigacaoCampo(editor, ds, nome), editor_(&editor) {
        QObject::connect(&editor, &QPlainTextEdit::textChanged, this, [this] {
            // `cortando_` ignores the change made by `cortar`'s own `setPlainText`.
            if (carregando() || cortando_) return;
            cortar();
            const QString texto = editor_->toPlainText();
            // Counted in code points, as `cortar` counts them.
            tamanho_ = static_cast<int>(texto.toUcs4().size());
            gravar([&](data::Field& f) { f.setText(texto.toStdString()); });
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        const QString texto = f ? QString::fromStdString(f->text()) : QString();
        // The text is replaced only when it differs, since `setPlainText` resets the cursor and
        // the undo history.
        if (editor_->toPlainText() != texto) editor_->setPlainText(texto);
        tamanho_ = static_cast<int>(texto.toUcs4().size());
        editor_->setReadOnly(f && f->readOnly());
    }

private:
    // What goes beyond the field's maximum is refused: the text keeps its first characters. A
    // text stored longer than that (before the limit) is shown whole and may only shrink.
    void cortar() {
        const data::Field* f = campo();
        // With field maximum 100 and 120 characters last shown, the limit is 120; a maximum of 0
        // means no limit.
        const int maximo = f && f->maxLength() > 0 ? std::max(f->maxLength(), tamanho_) : 0;
        const QString texto = editor_->toPlainText();
        const auto pontos = texto.toUcs4();
        if (maximo <= 0 || pontos.size() <= maximo) return;
        const QString cortado =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(pontos.constData()), maximo);
        QTextCursor cursor = editor_->textCursor();
        // The cursor is kept where it was, or moved to the end of the shortened text.
        const int posicao = std::min(cursor.position(), static_cast<int>(cortado.size()));
        cortando_ = true;
        editor_->setPlainText(cortado);
        cortando_ = false;
        cursor = editor_->textCursor();
        cursor.setPosition(posicao);
        editor_->setTextCursor(cursor);
    }
    QPlainTextEdit* editor_;
    bool cortando_ = false;
    int tamanho_ = 0; // characters of the text last shown or accepted
};

class LigacaoDateTimeEdit final : public LigacaoCampo {
public:
    LigacaoDateTimeEdit(QDateTimeEdit& editor, data::DataSet& ds, const std::string& nome)
        : LigacaoCampo(editor, ds, nome), editor_(&editor) {
        // The minimum date-time shows as this blank text and stands for null.
        editor.setSpecialValueText(" ");
        QObject::connect(&editor, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& v) {
            if (carregando()) return;
            gravar([&](data::Field& f) {
                // Setting the editor to its minimum clears the field.
                if (v == editor_->minimumDateTime()) {
                    f.clear();
                    return;
                }
                const QDate d = v.date();
                const QTime t = v.time();
                f.setDateTime(mdfe::DateTime::fromParts(d.year(), d.month(), d.day(), t.hour(),
                                                        t.minute(), t.second(), t.msec()));
            });
        });
        carregar();
    }

protected:
    void mostrar(const data::Field* f) override {
        const mdfe::DateTime v = f ? f->asDateTime() : mdfe::DateTime();
        if (v.isNull()) {
            editor_->setDateTime(editor_->minimumDateTime());
            return;
        }
        // Milliseconds are not shown: the display is to the second.
        editor_->setDateTime(QDateTime(QDate(v.year(), v.month(), v.day()),
                                       QTime(v.hour(), v.minute(), v.second())));
    }

private:
    QDateTimeEdit* editor_;
};

} // namespace

LigacaoCampo* LigarEdit(QLineEdit& edit, data::DataSet& dataSet, const std::string& campo) {
    return new LigacaoEdit(edit, dataSet, campo);  // owned by the edit
}

QLineEdit* NovoEditLigado(QWidget* pai, data::DataSet& dataSet, const std::string& campo) {
    auto* edit = new QLineEdit(pai);  // owned by its parent
    // The object name is "edt" followed by the field name, e.g. "edtCPF".
    edit->setObjectName(QString::fromStdString("edt" + campo));
    LigarEdit(*edit, dataSet, campo);
    return edit;
}

LigacaoCampo* LigarCheckBox(QCheckBox& caixa, data::DataSet& dataSet, const std::string& campo,
                            const std::string& marcado, const std::string& desmarcado) {
    return new LigacaoCheckBox(caixa, dataSet, campo, marcado, desmarcado);  // owned by the box
}

LigacaoCampo* LigarComboBox(QComboBox& combo, data::DataSet& dataSet, const std::string& campo) {
    return new LigacaoComboBox(combo, dataSet, campo, {});  // owned by the combo box
}

LigacaoCampo* LigarComboBox(QComboBox& combo, data::DataSet& dataSet, const std::string& campo,
                            std::vector<std::optional<int>> codigos) {
    return new LigacaoComboBox(combo, dataSet, campo, std::move(codigos));  // owned by the combo box
}

LigacaoCampo* LigarComboBoxTexto(QComboBox& combo, data::DataSet& dataSet, const std::string& campo) {
    return new LigacaoComboBoxTexto(combo, dataSet, campo);  // owned by the combo box
}

LigacaoCampo* LigarPlainTextEdit(QPlainTextEdit& editor, data::DataSet& dataSet,
                                 const std::string& campo) {
    return new LigacaoPlainTextEdit(editor, dataSet, campo);  // owned by the editor
}

} // namespace varmet::ui

namespace varmet::ui {

LigacaoCampo* LigarDateTimeEdit(QDateTimeEdit& editor, data::DataSet& dataSet,
                                const std::string& campo) {
    return new LigacaoDateTimeEdit(editor, dataSet, campo);  // owned by the editor
}

} // namespace varmet::ui
