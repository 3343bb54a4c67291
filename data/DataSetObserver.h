#pragma once

namespace varmet::data {

class DataSet;
class Field;

// Told about every change a view of a dataset must follow. Rows are 0-based positions among the
// dataset's visible rows (what recordCount() counts). "About to" calls come before the change
// and the others after it, as Qt item models need them (beginInsertRows / endInsertRows, ...).
// Every call has an empty default. An observer removes itself before it is destroyed; a dataset
// being destroyed says so with dataSetDestroyed().
class DataSetObserver {
public:
    virtual ~DataSetObserver() = default;

    // The field list or all rows change: open, close, re-read, master moved, SQL changed.
    virtual void aboutToReset(DataSet&) {}
    virtual void reset(DataSet&) {}
    // A row is added (append/insert) or removed (cancel of an insert, delete).
    virtual void aboutToInsertRow(DataSet&, int /*row*/) {}
    virtual void rowInserted(DataSet&, int /*row*/) {}
    virtual void aboutToRemoveRow(DataSet&, int /*row*/) {}
    virtual void rowRemoved(DataSet&, int /*row*/) {}
    // Rows read by a dataset that reads in windows were added at its end.
    virtual void aboutToAppendRows(DataSet&, int /*first*/, int /*count*/) {}
    virtual void rowsAppended(DataSet&, int /*first*/, int /*count*/) {}
    // Values of a row changed (assignment, post, cancel of an edit).
    virtual void rowChanged(DataSet&, int /*row*/) {}
    // A field of the current row was assigned (single controls refresh their text).
    virtual void fieldChanged(DataSet&, Field&) {}
    // The current row moved.
    virtual void currentRowChanged(DataSet&) {}
    // Inactive / Browse / Edit / Insert changed.
    virtual void stateChanged(DataSet&) {}
    virtual void dataSetDestroyed(DataSet&) {}
    // A rule asks for the input focus on the control that edits the field (DataSet::focusField).
    virtual void focusRequested(DataSet&, Field&) {}
};

} // namespace varmet::data
