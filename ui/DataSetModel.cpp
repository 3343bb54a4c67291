/*
 * Adapts a data::DataSet to a read-only Qt table model by observing it and turning each dataset
 * notification into the matching Qt begin/end pair. lerColunas rebuilds the cached field indexes,
 * titles and row count on every reset. mudando_ counts notifications still between their begin and
 * end, so the grid's selection handler can tell moves made by the dataset from the operator's.
 * LigarGrade ties a QTableView to the model and keeps the selected row and the dataset's current
 * row in step both ways. AjustarColunas gives a grid one hidden helper that resizes its columns
 * after resets and insertions, down to no less than set minimums.
 */
#include "ui/DataSetModel.h"

#include "data/DataSet.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <exception>

namespace varmet::ui {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() {
    // dataSetDestroyed nulls dataSet_ when the dataset dies first, so this only detaches from a
    // dataset still alive.
    if (dataSet_) dataSet_->removeObserver(*this);
}

void DataSetModel::setDataSet(data::DataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // The swap sits inside the reset, so views never pair old row counts with the new dataset.
    beginResetModel();
    if (dataSet_) dataSet_->removeObserver(*this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->addObserver(*this);
    lerColunas();
    endResetModel();
    // recNo is 1-based and the signal 0-based: recNo 1 is row 0; no dataset or an inactive one
    // gives -1.
    emit linhaAtualMudou(dataSet_ && dataSet_->active() ? dataSet_->recNo() - 1 : -1);
}

void DataSetModel::setColunas(std::vector<ColunaGrade> colunas) {
    // Every call resets the model, even when the list is unchanged.
    beginResetModel();
    escolhidas_ = std::move(colunas);
    lerColunas();
    endResetModel();
}

// colunas_ and titulos_ always grow together; an empty title means headerData reads the field's
// label live. An inactive dataset gives zero rows and zero columns.
void DataSetModel::lerColunas() {
    colunas_.clear();
    titulos_.clear();
    linhas_ = 0;
    if (!dataSet_ || !dataSet_->active()) return;
    if (escolhidas_.empty()) {
        for (int i = 0; i < dataSet_->fieldCount(); ++i) {
            if (!dataSet_->field(i).visible()) continue;
            colunas_.push_back(i);
            titulos_.emplace_back();
        }
    } else {
        for (const ColunaGrade& c : escolhidas_) {
            const data::Field* f = dataSet_->findField(c.campo);
            // Names the dataset lacks are dropped and later columns move left: chosen [A, X, B]
            // without X gives the two columns A and B.
            if (!f) continue;
            colunas_.push_back(f->index());
            titulos_.push_back(c.titulo);
        }
    }
    // Taken once here; afterwards the insert, append and remove notifications keep it in step
    // rather than a new read.
    linhas_ = dataSet_->recordCount();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : linhas_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(colunas_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!dataSet_ || !index.isValid() || index.row() >= linhas_ ||
        index.column() >= columnCount()) {
        return {};
    }
    // The tooltip repeats the cell text, so a cut-off value can be read in full on hover.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // textAt takes the field index mapped from the column, not the column position.
    return QString::fromStdString(dataSet_->textAt(index.row(), campoDaColuna(index.column())));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The vertical header numbers rows from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (!dataSet_ || section < 0 || section >= columnCount()) return {};
    const std::string& titulo = titulos_.at(static_cast<std::size_t>(section));
    // Without chosen titles the label is read live (a label set later shows at once).
    return QString::fromStdString(titulo.empty() ? dataSet_->field(campoDaColuna(section)).displayLabel()
                                                 : titulo);
}

void DataSetModel::aboutToReset(data::DataSet&) {
    // resetando_ makes a second aboutToReset open nothing more, so one beginResetModel always
    // meets the one endResetModel in reset.
    if (resetando_) return;
    resetando_ = true;
    ++mudando_;
    beginResetModel();
}

void DataSetModel::reset(data::DataSet& ds) {
    // A reset with no aboutToReset before it opens its own begin here, keeping begin and end
    // paired.
    if (!resetando_) {
        ++mudando_;
        beginResetModel();
    }
    lerColunas();
    resetando_ = false;
    endResetModel();
    --mudando_;
    emit linhaAtualMudou(ds.active() ? ds.recNo() - 1 : -1);
}

void DataSetModel::aboutToInsertRow(data::DataSet&, int row) {
    ++mudando_;
    beginInsertRows({}, row, row);
}

void DataSetModel::rowInserted(data::DataSet&, int) {
    // The count grows only after Qt's begin, so rowCount during the insertion still gives the old
    // number.
    ++linhas_;
    endInsertRows();
    --mudando_;
}

void DataSetModel::aboutToAppendRows(data::DataSet&, int first, int count) {
    ++mudando_;
    // The range covers first through first + count - 1: first 100 with count 50 announces rows 100
    // to 149.
    beginInsertRows({}, first, first + count - 1);
}

void DataSetModel::rowsAppended(data::DataSet&, int, int count) {
    linhas_ += count;
    endInsertRows();
    --mudando_;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataSet_ && dataSet_->active() && dataSet_->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    // fetchMore is public, so the conditions are checked again rather than assumed from the view.
    if (!canFetchMore(parent)) return;
    try {
        dataSet_->fetchMore();
    } catch (const std::exception& e) {
        // On failure the rows already shown stay and erroLeitura reports the message.
        emit erroLeitura(QString::fromStdString(e.what()));
    }
}

void DataSetModel::aboutToRemoveRow(data::DataSet&, int row) {
    ++mudando_;
    beginRemoveRows({}, row, row);
}

void DataSetModel::rowRemoved(data::DataSet&, int) {
    --linhas_;
    endRemoveRows();
    --mudando_;
}

void DataSetModel::rowChanged(data::DataSet&, int row) {
    // Rows out of range, or a model with no columns (where the last column index would be -1), are
    // ignored.
    if (row < 0 || row >= linhas_ || colunas_.empty()) return;
    // The whole row is refreshed because the notification does not say which field changed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetModel::currentRowChanged(data::DataSet& ds) { emit linhaAtualMudou(ds.recNo() - 1); }

void DataSetModel::dataSetDestroyed(data::DataSet&) {
    beginResetModel();
    // No removeObserver here: the dataset is being destroyed and only the pointer is dropped.
    dataSet_ = nullptr;
    lerColunas();
    endResetModel();
    emit linhaAtualMudou(-1);
}

DataSetModel* LigarGrade(QTableView& grade, data::DataSet* dataSet,
                         std::vector<ColunaGrade> colunas) {
    auto* modelo = new DataSetModel(&grade);  // owned by the grid
    // Columns are set while no dataset is attached, so lerColunas reads fields only once, in
    // setDataSet, against the chosen list.
    modelo->setColunas(std::move(colunas));
    modelo->setDataSet(dataSet);
    grade.setModel(modelo);
    grade.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade.setSelectionBehavior(QAbstractItemView::SelectRows);
    grade.setSelectionMode(QAbstractItemView::SingleSelection);
    grade.setAlternatingRowColors(true);
    grade.verticalHeader()->setDefaultSectionSize(grade.fontMetrics().height() + 6);

    QTableView* g = &grade;
    auto seguir = [g, modelo](int linha) {
        QItemSelectionModel* sel = g->selectionModel();
        if (!sel) return;
        // A row outside the model, including -1, clears the selection instead of pointing at a row
        // that does not exist.
        if (linha < 0 || linha >= modelo->rowCount()) {
            sel->clearSelection();
            return;
        }
        // Already on that row: returns without touching the selection, which would otherwise fire
        // currentRowChanged back into the dataset.
        if (sel->currentIndex().row() == linha && sel->isRowSelected(linha)) return;
        // Keeps the current column; with no current index its column is -1, and std::max turns
        // that into 0.
        const QModelIndex i = modelo->index(linha, std::max(0, sel->currentIndex().column()));
        sel->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        g->scrollTo(i);
    };
    QObject::connect(modelo, &DataSetModel::linhaAtualMudou, g, seguir);
    // The other direction: the operator's choice of row moves the dataset. selectionModel exists
    // only once setModel has run above.
    QObject::connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, g,
                     [modelo](const QModelIndex& atual) {
                         data::DataSet* ds = modelo->dataSet();
                         // Ignored while the dataset is changing rows itself (mudando) or is
                         // already on that record, which stops the two handlers from feeding each
                         // other.
                         if (!ds || !ds->active() || !atual.isValid() || modelo->mudando()) return;
                         if (ds->recNo() == atual.row() + 1) return;
                         try {
                             ds->moveTo(atual.row() + 1);
                         } catch (...) {
                             // The row could not be left (a pending edit failed to post): the
                             // grid goes back to the dataset's row.
                             emit modelo->linhaAtualMudou(ds->recNo() - 1);
                         }
                     });
    // Brings the grid to the dataset's current row once, as the signal only reports later moves.
    if (dataSet && dataSet->active()) seguir(dataSet->recNo() - 1);
    AjustarColunas(grade);
    return modelo;
}

namespace {

// The minimums of a grid and the sizing on every change of its rows; a child of the grid.
class AjusteColunas final : public QObject {
public:
    explicit AjusteColunas(QTableView& grade) : QObject(&grade), grade_(grade) {
        // The object name is how AjustarColunas finds this helper again instead of adding a second
        // one.
        setObjectName(kNome);
    }
    static constexpr const char* kNome = "varmetAjusteColunas";

    void seguir(QAbstractItemModel* modelo) {
        // modelo_ is a QPointer, so a deleted model reads as null here and the old connections are
        // not used.
        if (modelo == modelo_) return;
        if (modelo_) QObject::disconnect(modelo_, nullptr, this, nullptr);
        modelo_ = modelo;
        if (!modelo_) return;
        QObject::connect(modelo_, &QAbstractItemModel::modelReset, this, [this] { ajustar(); });
        QObject::connect(modelo_, &QAbstractItemModel::rowsInserted, this, [this] { ajustar(); });
        ajustar();
    }
    void setMinimas(std::vector<ColunaMinima> minimas) {
        minimas_ = std::move(minimas);
        ajustar();
    }
    void ajustar() {
        // Columns are sized to their contents first and then only widened to the minimums, never
        // narrowed below their content.
        grade_.resizeColumnsToContents();
        for (const ColunaMinima& m : minimas_) {
            // The minimum is the larger of largura and the sample's width: largura 80 with a
            // sample 120 pixels wide gives 120.
            const int minimo = std::max(m.largura, m.amostra.isEmpty()
                                                       ? 0
                                                       : LarguraColuna(grade_, m.amostra));
            if (grade_.columnWidth(m.coluna) < minimo) grade_.setColumnWidth(m.coluna, minimo);
        }
    }

private:
    QTableView& grade_;
    QPointer<QAbstractItemModel> modelo_;
    std::vector<ColunaMinima> minimas_;
};

} // namespace

int LarguraColuna(const QTableView& grade, const QString& texto) {
    // Each side gets the focus-frame margin plus 1: a metric of 2 gives 3 per side, so 100-pixel
    // text needs 106, plus 1 for the grid line when the grid is shown.
    const int margem = grade.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grade) + 1;
    return grade.fontMetrics().horizontalAdvance(texto) + 2 * margem + (grade.showGrid() ? 1 : 0);
}

void AjustarColunas(QTableView& grade, std::vector<ColunaMinima> minimas) {
    // The cast holds because only AjusteColunas objects are given this name as direct children of
    // a grid.
    auto* ajuste = static_cast<AjusteColunas*>(
        grade.findChild<QObject*>(AjusteColunas::kNome, Qt::FindDirectChildrenOnly));
    if (!ajuste) ajuste = new AjusteColunas(grade);  // owned by the grid
    // Follows whichever model the grid has now, so call it after the model is set.
    ajuste->seguir(grade.model());
    ajuste->setMinimas(std::move(minimas));
}

DataSetModel* LigarGrade(QTableView& grade, data::DataSet* dataSet) {
    // An empty column list shows every visible field.
    return LigarGrade(grade, dataSet, {});
}

} // namespace varmet::ui
