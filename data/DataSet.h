#pragma once

// The dataset layer: a parameterised SELECT read into memory, its fields, editing written back
// with generated statements, events for the data rules, master-detail links, lookup fields and
// observers for the screens. Everything runs on the GUI thread.
//
// Statement and parameters
//   setSql("SELECT * FROM MDFE_CTE WHERE ID_EMPRESA = :ID_EMPRESA AND ...") — ":NAME" parameters
//   (names compared in upper case), set with setParam("ID_EMPRESA", 3); unset ones are null.
//   open() runs it in the connection's pending transaction and reads every row into memory.
//   prepare() builds the field list without reading rows, so a data module can set labels,
//   required flags and handlers on its fields before the first open. Fields keep their settings
//   across close/open and across SQL changes that keep the column.
//
// Fields (see Field.h): type, size, required (NOT NULL columns start required), display label,
//   tag, onGetText/onSetText/onChange handlers. field("NAME") throws when absent; findField()
//   returns nullptr.
//
// States and navigation
//   Inactive → open() → Browse; edit() → Edit; append()/insert() → Insert; post()/cancel() →
//   Browse. first/last/next/prior/moveTo(recNo)/locate; bof()/eof() behave like the classic
//   loop `ds.first(); while (!ds.eof()) { ...; ds.next(); }`. recNo() is 1-based (0 when empty).
//   Moving to another row (and append/insert, close) first finishes a pending edit of this set
//   and of its details: a modified row is posted, an untouched one cancelled (checkBrowseMode).
//
// Writing back (post, deleteRecord)
//   Rows are written to the update table: by default the table of the first column that comes
//   from a table (setUpdateTable to choose); only fields of that table are written. The row is
//   found by the table's primary key (setKeyFields to choose other columns), using the values
//   the row had before the edit, so a key may be changed. INSERT writes the non-null fields,
//   UPDATE the fields that changed (nothing is sent when none did), DELETE uses the key. Every
//   value goes as a parameter; identifiers come from the database's own metadata, quoted.
//   An UPDATE matches also on the values the changed columns had when the row was read (columns
//   with onLoad/onStore excepted), so a change another workstation committed meanwhile is never
//   overwritten: when no row matches, the edit is cancelled, the set is read again and the post
//   fails with ErrorKind::StaleRow and kMsgRegistroAlterado. A row locked by another transaction
//   fails with ErrorKind::LockConflict. A DELETE that finds no row fails ("registro não
//   encontrado"). Statements run in the pending transaction and are never committed here
//   (Connection::CommitRetaining does that). Before writing, a text longer than its column is
//   refused (FieldError "\r\nO Campo \"<label>\" aceita no máximo N caracteres!", focus asked
//   for the field) instead of the server's truncation error. On a database error, onUpdateError
//   is called and the DatabaseError is rethrown (a NOT NULL column left empty comes back as
//   "O Campo \"<label>\" é obrigatório!"); the row stays in Edit/Insert with the values typed (except
//   for StaleRow, above). setReadOnly(true) refuses editing.
//
// Events (member `events`, each optional; an exception thrown by a before-event aborts the
// operation and leaves the state as it was, e.g. beforePost throwing keeps the row in Edit)
//   beforeOpen, afterOpen, beforeClose, afterClose, beforeInsert, afterInsert, onNewRecord,
//   beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel, beforeDelete,
//   afterDelete, afterScroll, onUpdateError. onNewRecord runs after the link fields were filled
//   from the master; its assignments do not count as modifications (a new row nobody touched is
//   cancelled, not posted, when the user moves away). afterScroll runs after open (when not
//   empty), after every move, after insert/append, delete and cancel of an insert, and on a
//   detail after its master moved.
//
// Master-detail: detail.setMaster(&master, {{"ID_CHAVE"}, {"ID_MUNICIPIO", "ID_CIDADES_IBGE"}})
//   Each link names the detail field and the master field (the same name when the second is
//   omitted). On insert the detail's link fields receive the master's current values. When the
//   master moves, posts, cancels, deletes, opens or closes, the detail follows it:
//   - a link whose master field name is also a parameter of the detail's SQL is a SCOPE link:
//     the parameter takes the master's value and the detail re-reads only when the scope values
//     differ from those it last read (or after its cache was invalidated);
//   - a link that is not a parameter is a LOCAL link: the detail keeps every row of its scope in
//     memory with an index on its local link fields and shows the rows whose values equal the
//     master's, in the order read, without a query.
//   So a detail whose SQL filters only on the manifest's keys (and links on ID_CHAVE locally)
//   reads all documents' units of a manifest in one query, and walking a tree of thousands of
//   masters costs one query per dataset rather than one per master row. A detail whose SQL has
//   every link as a parameter re-reads for each master row (the classic form).
//   When a master row is deleted, or its link values change by a post, the whole subtree below
//   it re-reads (the database's cascades may have changed those rows). A detail of a closed or
//   empty master shows no rows. Details are not opened or closed with their master: the data
//   module does that in the master's afterOpen/afterClose events.
//
// Reading in windows (setFetchWindow(200), a dataset without a master): open() and refresh()
//   read the first rows only and keep the statement's cursor open; fetchMore() reads the next
//   window and appends it (observers: aboutToAppendRows / rowsAppended), as a grid asks while
//   it scrolls. Whatever needs a row not read yet reads on: next() at the last row read,
//   moveTo(), locate(), last(), refresh() going back to its row. recordCount() counts the rows
//   read so far (canFetchMore() tells whether more follow). Nothing is read while a row is
//   being edited. A transaction finished with Commit/Rollback closes the server's cursors: the
//   rows left are read first.
//
// Lookup fields: addLookupField({"lookCIDADE", {"ID_MUNICIPIO"}, &qryCIDADES,
//   {"ID_CIDADES_IBGE"}, "DESCRICAO", 100}) adds a read-only field whose value is the result field
//   of the lookup dataset's row whose key fields equal this row's key fields (null when none or
//   when the lookup dataset is closed). The lookup set is indexed once per change of its data.
//
// Stored form: a field's onLoad/onStore (Field.h) convert between what the database holds and
//   what the program works with (secrets kept protected at rest).
//
// Observers (DataSetObserver.h) let ui/ bind grids (QAbstractTableModel) and single controls;
//   valueAt()/textAt() read any visible row without moving the current one, so handlers and
//   lookups see that row.
//
// Example (a data module's manifest and one child):
//   DataSet tabMDFE(cnx, "tabMDFE"), tabLACRE(cnx, "tabMDFE_LACRE");
//   tabMDFE.setSql("SELECT * FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE "
//                  "AND ID_SERIE = :ID_SERIE");
//   tabLACRE.setSql("SELECT * FROM MDFE_LACRE WHERE ID_EMPRESA = :ID_EMPRESA AND "
//                   "ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE ORDER BY LACRE");
//   tabLACRE.setMaster(&tabMDFE, {{"ID_EMPRESA", ""}, {"ID_MDFE", ""}, {"ID_SERIE", ""}});
//   tabMDFE.events.afterOpen = [&](DataSet&) { tabLACRE.open(); };
//   tabMDFE.events.afterClose = [&](DataSet&) { tabLACRE.close(); };
//   tabLACRE.events.beforePost = [](DataSet& d) { ValidarCamposObrigatorios(d); };
//   tabLACRE.events.onUpdateError = [&](DataSet&, const DatabaseError& e) { TratarErro(e); };
//   tabMDFE.prepare();                       // fields exist: labels, handlers
//   tabMDFE.field("VEICULO_PLACA").setDisplayLabel("Placa");
//   tabMDFE.setParam("ID_MDFE", 12); ...; tabMDFE.open();
//   tabLACRE.append(); tabLACRE.field("LACRE").setText("123"); tabLACRE.post();
//   cnx.CommitRetaining();
//
// Values from several datasets written in one unit of work (a manifest and its children) stay
// pending in the one transaction until the screen commits or rolls back. After a rollback the
// rows held in memory may no longer match the database: reopen the datasets that wrote.

#include "data/Connection.h"
#include "data/DataSetObserver.h"
#include "data/Field.h"
#include "data/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace varmet::data {

namespace fb {
class Cursor;
class Statement;
}

enum class DataSetState { Inactive, Browse, Edit, Insert };

// One master-detail link: the detail's field and the master's field (same name when empty).
struct MasterLink {
    std::string detailField;
    std::string masterField;
};

// Definition of a lookup field.
struct LookupField {
    std::string name;
    std::vector<std::string> keyFields;        // fields of this dataset
    DataSet* lookupDataSet = nullptr;
    std::vector<std::string> lookupKeyFields;  // fields of the lookup dataset, same order
    std::string resultField;                   // field of the lookup dataset shown
    int size = 0;                              // width in characters
    std::string displayLabel;
};

struct DataSetEvents {
    using Handler = std::function<void(DataSet&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, onNewRecord;
    Handler beforeEdit, afterEdit;
    Handler beforePost, afterPost;
    Handler beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete;
    Handler afterScroll;
    // Called with the database error of a failed INSERT/UPDATE/DELETE; the error is rethrown.
    std::function<void(DataSet&, const DatabaseError&)> onUpdateError;
};

class DataSet final : public ConnectionClient {
public:
    explicit DataSet(Connection& connection, std::string name = {});
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const std::string& name() const { return name_; }
    Connection& connection() const;

    // ---- statement and parameters ----
    // Changing the text closes the dataset.
    void setSql(std::string sql);
    const std::string& sql() const { return sql_; }
    void prepare();
    bool prepared() const { return statement_ != nullptr; }
    void setUpdateTable(std::string table);
    const std::string& updateTable() const { return updateTable_; }
    void setKeyFields(std::vector<std::string> fields);
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }

    std::vector<std::string> paramNames() const;
    bool hasParam(const std::string& name) const;
    void setParam(const std::string& name, Value value);
    Value param(const std::string& name) const;
    void clearParams() { params_.clear(); }

    // ---- open / close ----
    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    bool active() const { return state_ != DataSetState::Inactive; }
    // Reads the rows again (and the details below), keeping the current row by its key. When
    // the read fails the rows held stay (the current row goes back to the first) and the error
    // is thrown.
    void refresh();
    DataSetState state() const { return state_; }
    bool editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    // A field was assigned since edit()/append() (onNewRecord's assignments excepted).
    bool modified() const { return modified_; }

    // ---- reading in windows ----
    // Rows read per window; 0 (the default) reads every row on open.
    void setFetchWindow(int rows) { fetchWindow_ = rows > 0 ? rows : 0; }
    int fetchWindow() const { return fetchWindow_; }
    // More rows wait in the open cursor (and no row is being edited).
    bool canFetchMore() const;
    // Reads the next window; the number of rows added.
    int fetchMore();
    void fetchAll();

    // ---- fields ----
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }
    Field& field(const std::string& name) const;
    Field* findField(const std::string& name) const;
    Field& addLookupField(const LookupField& definition);

    // ---- navigation ----
    int recordCount() const { return static_cast<int>(view_.size()); }
    bool isEmpty() const { return view_.empty(); }
    int recNo() const { return cur_ + 1; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();
    void next();
    void prior();
    // Moves to the 1-based row; false when out of range.
    bool moveTo(int recNo);
    // Moves to the first row whose fields equal the values (compared as KeyText); false (and no
    // move) when there is none.
    bool locate(const std::vector<std::string>& fields, const std::vector<Value>& values);
    // Value / display text of a field in any visible row (0-based), without moving.
    Value valueAt(int row, int fieldIndex) const;
    std::string textAt(int row, int fieldIndex) const;

    // ---- editing ----
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Posts a modified pending row, cancels an untouched one.
    void checkBrowseMode();

    // ---- master-detail ----
    void setMaster(DataSet* master, std::vector<MasterLink> links);
    DataSet* master() const { return master_; }
    const std::vector<MasterLink>& masterLinks() const { return links_; }

    // ---- events and observers ----
    DataSetEvents events;
    void addObserver(DataSetObserver& observer);
    void removeObserver(DataSetObserver& observer);
    // Asks the observers (the controls bound to this dataset) to move the input focus to the
    // control that edits the field; does nothing when none does.
    void focusField(Field& field);

    // Counts changes of the rows held (for caches such as lookup indexes).
    std::uint64_t dataVersion() const { return dataVersion_; }

    void connectionClosing() override;
    void connectionDestroyed() override;
    void transactionEnding() override;

private:
    friend class Field;
    using Row = std::vector<Value>;

    Value currentValue(const Field& f) const;
    Value lookupValue(const Field& f) const;
    void assign(Field& f, const Value& v);
    const Row* displayRow() const;
    Row* currentRow();

    // Reads the rows of the scope; on failure the rows held are dropped, or kept when asked.
    void readScope(const std::vector<Value>& scopeValues, bool haveScope,
                   bool keepOnFailure = false);
    void dropRows();
    // Reads up to `limit` rows of the open cursor (all when 0), onLoad applied.
    std::vector<Row> readFromCursor(std::size_t limit);
    // Adds rows read at the end of the view; their number.
    int appendRows(std::vector<Row>&& rows);
    // Reads windows until `wanted` returns true for a row read or the rows end; the position
    // in the view of that row, or -1.
    template <class Pred> int fetchUntil(Pred wanted);
    void buildIndex();
    std::string localKeyOfRow(const Row& row) const;
    std::string localKeyOfMaster() const;
    std::vector<Value> scopeOfMaster(bool& haveScope) const;
    void rebuildView();
    void followMaster();
    void invalidateSubtree();
    void detailsFollow();
    void detailsCheckBrowseMode();
    void moveToIndex(int index);
    void startInsert(bool appendAtEnd);
    // A text longer than its column is refused before anything is written.
    void checkLengths(const Row& row, bool inserting);
    // The error of a write whose NOT NULL column was left empty, naming its field.
    DatabaseError nameField(const DatabaseError& e) const;
    void writeInsert(Row& row);
    bool writeUpdate(const Row& row, const Row& before);
    [[noreturn]] void reloadAfterConflict();
    void writeDelete(const Row& row);
    std::uint64_t runDml(const std::string& sql, const std::vector<Value>& args);
    std::vector<int> keyColumns() const;
    void requireActive() const;
    void requireEditable() const;
    void addToIndex(std::size_t id);
    void removeFromIndex(std::size_t id, const std::string& key);

    template <class F> void notify(F&& f);

    Connection* connection_;
    std::string name_;
    std::string sql_;
    std::vector<std::string> paramOrder_;
    std::string positionalSql_;
    std::map<std::string, Value> params_;
    std::unique_ptr<fb::Statement> statement_;
    std::unique_ptr<fb::Cursor> cursor_;  // rows not read yet (reading in windows)
    int fetchWindow_ = 0;
    bool quiet_ = false;  // rows appended inside a reset the observers are told of
    std::unordered_map<std::string, std::unique_ptr<fb::Statement>> dml_;
    std::string updateTable_;
    bool updateTableChosen_ = false;
    std::vector<std::string> keyFieldNames_;
    bool readOnly_ = false;

    std::vector<std::unique_ptr<Field>> fields_;
    std::unordered_map<std::string, int> fieldIndex_;
    int dataColumns_ = 0;

    DataSetState state_ = DataSetState::Inactive;
    std::vector<Row> rows_;
    std::vector<bool> alive_;
    std::vector<std::size_t> view_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    Row before_;
    int displayOverride_ = -1;
    std::uint64_t dataVersion_ = 0;

    DataSet* master_ = nullptr;
    std::vector<MasterLink> links_;
    std::vector<DataSet*> details_;
    std::vector<std::string> scopeParams_;       // parameter names fed by the master
    std::vector<std::string> scopeMasterFields_; // master field per scope parameter
    std::vector<std::string> localDetailFields_;
    std::vector<std::string> localMasterFields_;
    std::vector<Value> lastScope_;
    bool cacheValid_ = false;
    std::unordered_map<std::string, std::vector<std::size_t>> index_;

    std::vector<DataSetObserver*> observers_;
};

} // namespace varmet::data
