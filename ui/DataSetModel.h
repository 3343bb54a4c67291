#pragma once

#include "data/DataSetObserver.h"

#include <QAbstractTableModel>
#include <QString>

#include <string>
#include <vector>

class QTableView;

namespace varmet::data {
class DataSet;
}

namespace varmet::ui {

// A column chosen for a grid: the field shown and its title (the field's display label when
// empty).
struct ColunaGrade {
    std::string campo;
    std::string titulo;
};

// A dataset as a read-only Qt table: one row per visible row, one column per visible field,
// titled by the field's display label and showing its display text (Field::text(), so
// onGetText formats apply). Follows every change of the dataset; the dataset may be replaced or
// destroyed first.
class DataSetModel final : public QAbstractTableModel, private data::DataSetObserver {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    data::DataSet* dataSet() const { return dataSet_; }
    void setDataSet(data::DataSet* dataSet);
    // Shows only these columns, in this order, under these titles (fields the dataset lacks are
    // left out); an empty list goes back to every visible field.
    void setColunas(std::vector<ColunaGrade> colunas);
    // Index of the dataset field shown in a column.
    int campoDaColuna(int coluna) const { return colunas_.at(static_cast<std::size_t>(coluna)); }
    // True while the dataset is adding, removing or re-reading rows: a view's current index
    // moved by that is not the operator choosing a row.
    bool mudando() const { return mudando_ > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // A dataset that reads in windows gives the view its next window as it scrolls.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // The dataset's current row moved (0-based; -1 when none).
    void linhaAtualMudou(int linha);
    // Reading the next window failed (the rows shown stay; no more are read).
    void erroLeitura(const QString& mensagem);

private:
    void aboutToReset(data::DataSet&) override;
    void reset(data::DataSet&) override;
    void aboutToInsertRow(data::DataSet&, int row) override;
    void rowInserted(data::DataSet&, int row) override;
    void aboutToRemoveRow(data::DataSet&, int row) override;
    void rowRemoved(data::DataSet&, int row) override;
    void aboutToAppendRows(data::DataSet&, int first, int count) override;
    void rowsAppended(data::DataSet&, int first, int count) override;
    void rowChanged(data::DataSet&, int row) override;
    void currentRowChanged(data::DataSet&) override;
    void dataSetDestroyed(data::DataSet&) override;
    void lerColunas();

    data::DataSet* dataSet_ = nullptr;
    std::vector<int> colunas_;
    std::vector<ColunaGrade> escolhidas_;
    std::vector<std::string> titulos_;
    int linhas_ = 0;
    bool resetando_ = false;
    int mudando_ = 0;
};

// Shows the dataset in a read-only grid (whole-row selection, alternating row colours) whose
// selected row follows the dataset's current row both ways. The model is owned by the grid.
DataSetModel* LigarGrade(QTableView& grade, data::DataSet* dataSet);
// The same, showing only the columns given.
DataSetModel* LigarGrade(QTableView& grade, data::DataSet* dataSet, std::vector<ColunaGrade> colunas);

// The least a grid column must show: `largura` pixels, and `amostra` whole (for example the 44
// digits of an access key, or a date-time in its format).
struct ColunaMinima {
    int coluna = 0;
    int largura = 0;
    QString amostra;
};
// Sizes the grid's columns to their titles and contents whenever its rows are read again or a
// row is added, each column at least as its minimum says. LigarGrade installs it
// without minimums; calling it again replaces the minimums.
void AjustarColunas(QTableView& grade, std::vector<ColunaMinima> minimas = {});
// The width of a grid column showing `texto` whole (cell margins and grid line included).
int LarguraColuna(const QTableView& grade, const QString& texto);

} // namespace varmet::ui
