#pragma once

#include "data/DataSetObserver.h"

#include <QObject>

namespace varmet::data {
class DataSet;
class Field;
}

namespace varmet::ui {

// Points a screen at a dataset and turns the dataset's notices into Qt signals, so that buttons,
// labels and navigators follow it. The dataset may be changed or removed at any time; a dataset
// destroyed first is simply let go.
class TDataSource final : public QObject, private data::DataSetObserver {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    data::DataSet* dataSet() const { return dataSet_; }
    void setDataSet(data::DataSet* dataSet);

Q_SIGNALS:
    // The dataset was set, replaced or removed.
    void dataSetMudou();
    // Opened, closed, state changed (Browse, Edit, Insert).
    void estadoMudou();
    // Rows were read again, added, removed or changed.
    void dadosMudaram();
    // The current row moved.
    void linhaMudou();

private:
    void reset(data::DataSet&) override;
    void rowInserted(data::DataSet&, int) override;
    void rowsAppended(data::DataSet&, int, int) override;
    void rowRemoved(data::DataSet&, int) override;
    void rowChanged(data::DataSet&, int) override;
    void currentRowChanged(data::DataSet&) override;
    void stateChanged(data::DataSet&) override;
    void dataSetDestroyed(data::DataSet&) override;

    data::DataSet* dataSet_ = nullptr;
};

} // namespace varmet::ui
