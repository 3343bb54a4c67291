/*
 * Relays a data::DataSet's observer notifications as four coarse Qt signals. Any row insertion,
 * append, removal or change becomes dadosMudaram. A reset also emits linhaMudou, and replacing or
 * losing the dataset emits all four, so listeners read everything again.
 */
#include "ui/DataSource.h"

#include "data/DataSet.h"

namespace varmet::ui {

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource() {
    if (dataSet_) dataSet_->removeObserver(*this);
}

void TDataSource::setDataSet(data::DataSet* dataSet) {
    // Setting the same dataset again does nothing, so the observer is never registered twice.
    if (dataSet == dataSet_) return;
    if (dataSet_) dataSet_->removeObserver(*this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->addObserver(*this);
    emit dataSetMudou();
    emit estadoMudou();
    emit dadosMudaram();
    emit linhaMudou();
}

void TDataSource::reset(data::DataSet&) {
    emit dadosMudaram();
    emit linhaMudou();
}
void TDataSource::rowInserted(data::DataSet&, int) { emit dadosMudaram(); }
void TDataSource::rowsAppended(data::DataSet&, int, int) { emit dadosMudaram(); }
void TDataSource::rowRemoved(data::DataSet&, int) { emit dadosMudaram(); }
void TDataSource::rowChanged(data::DataSet&, int) { emit dadosMudaram(); }
void TDataSource::currentRowChanged(data::DataSet&) { emit linhaMudou(); }
void TDataSource::stateChanged(data::DataSet&) { emit estadoMudou(); }

void TDataSource::dataSetDestroyed(data::DataSet&) {
    // Only the pointer is dropped; no removeObserver, since the dataset is already going away.
    dataSet_ = nullptr;
    emit dataSetMudou();
    emit estadoMudou();
    emit dadosMudaram();
    emit linhaMudou();
}

} // namespace varmet::ui
