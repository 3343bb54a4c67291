#include "ui/DataSetModel.h"

#include "data/DataSet.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace varmet::ui {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() {
    if (dataSet_) dataSet_->removeObserver(*this);
}

void DataSetModel::setDataSet(data::DataSet* dataSet) {
    if (dataSet == dataSet_) return;
    beginResetModel();
    if (dataSet_) dataSet_->removeObserver(*this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->addObserver(*this);
    lerColunas();
    endResetModel();
    emit linhaAtualMudou(dataSet_ && dataSet_->active() ? dataSet_->recNo() - 1 : -1);
}

void DataSetModel::lerColunas() {
    colunas_.clear();
    linhas_ = 0;
    if (!dataSet_ || !dataSet_->active()) return;
    for (int i = 0; i < dataSet_->fieldCount(); ++i) {
        if (dataSet_->field(i).visible()) colunas_.push_back(i);
    }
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
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    return QString::fromStdString(dataSet_->textAt(index.row(), campoDaColuna(index.column())));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (!dataSet_ || section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(dataSet_->field(campoDaColuna(section)).displayLabel());
}

void DataSetModel::aboutToReset(data::DataSet&) {
    if (resetando_) return;
    resetando_ = true;
    ++mudando_;
    beginResetModel();
}

void DataSetModel::reset(data::DataSet& ds) {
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
    ++linhas_;
    endInsertRows();
    --mudando_;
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
    if (row < 0 || row >= linhas_ || colunas_.empty()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetModel::currentRowChanged(data::DataSet& ds) { emit linhaAtualMudou(ds.recNo() - 1); }

void DataSetModel::dataSetDestroyed(data::DataSet&) {
    beginResetModel();
    dataSet_ = nullptr;
    lerColunas();
    endResetModel();
    emit linhaAtualMudou(-1);
}

DataSetModel* LigarGrade(QTableView& grade, data::DataSet* dataSet) {
    auto* modelo = new DataSetModel(&grade);  // owned by the grid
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
        if (linha < 0 || linha >= modelo->rowCount()) {
            sel->clearSelection();
            return;
        }
        if (sel->currentIndex().row() == linha && sel->isRowSelected(linha)) return;
        const QModelIndex i = modelo->index(linha, std::max(0, sel->currentIndex().column()));
        sel->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        g->scrollTo(i);
    };
    QObject::connect(modelo, &DataSetModel::linhaAtualMudou, g, seguir);
    QObject::connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, g,
                     [modelo](const QModelIndex& atual) {
                         data::DataSet* ds = modelo->dataSet();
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
    if (dataSet && dataSet->active()) seguir(dataSet->recNo() - 1);
    return modelo;
}

} // namespace varmet::ui
