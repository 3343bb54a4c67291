/*
 * Keeps the rows of one SELECT in memory for browsing and editing, and writes edits back through
 * generated INSERT, UPDATE and DELETE statements on a chosen update table. rows_ holds every row
 * read, addressed by id, and alive_ marks the deleted ones. view_ lists the ids currently shown,
 * cur_ is a position in view_, and index_ groups ids by their local-link key. Rows arrive from an
 * open cursor in windows of fetchWindow_, while a detail reads its whole scope at once. A detail's
 * links to its master are split at open into statement parameters, which re-read the rows, and
 * local keys, which filter rows in memory. Every change bumps dataVersion_, which lookup fields
 * use to rebuild their key maps.
 */
#include "data/DataSet.h"

#include "data/SqlText.h"
#include "data/fb/Fb.h"

#include <algorithm>

namespace varmet::data {

namespace {

// Terminates each part of a composite key, so the parts ("A","BC") and ("AB","C") give different
// keys.
constexpr char kKeySep = '\x1f';

// Maps each column type to the field type of the same name. A value outside the switch falls back
// to Text.
FieldType fieldTypeOf(fb::ColumnType t) {
    switch (t) {
    case fb::ColumnType::Integer: return FieldType::Integer;
    case fb::ColumnType::BigInt: return FieldType::BigInt;
    case fb::ColumnType::Text: return FieldType::Text;
    case fb::ColumnType::FixedChar: return FieldType::FixedChar;
    case fb::ColumnType::Decimal: return FieldType::Decimal;
    case fb::ColumnType::Float: return FieldType::Float;
    case fb::ColumnType::Date: return FieldType::Date;
    case fb::ColumnType::Time: return FieldType::Time;
    case fb::ColumnType::DateTime: return FieldType::DateTime;
    case fb::ColumnType::Memo: return FieldType::Memo;
    case fb::ColumnType::Blob: return FieldType::Blob;
    case fb::ColumnType::Boolean: return FieldType::Boolean;
    }
    return FieldType::Text;
}

// Data-layer errors raised here have kind Other, code 0 and no server message.
[[noreturn]] void fail(const std::string& text) {
    throw DatabaseError(ErrorKind::Other, 0, text, "");
}

// Restores a member on scope exit.
template <class T> class Restore {
public:
    // Saves the current value and assigns the new one at once. The destructor puts the saved value
    // back, even when an exception leaves the scope.
    Restore(T& ref, T value) : ref_(ref), old_(ref) { ref_ = value; }
    ~Restore() { ref_ = old_; }

private:
    T& ref_;
    T old_;
};

} // namespace

// Registers as a client, so closing or destroying the connection reaches this dataset.
DataSet::DataSet(Connection& connection, std::string name)
    : connection_(&connection), name_(std::move(name)) {
    connection_->addClient(*this);
}

// Observers hear of the destruction while the dataset is still whole. The dataset then leaves its
// master's detail list and orphans its own details. The cursor is freed before the statement and
// the generated statements.
DataSet::~DataSet() {
    for (auto* o : std::vector<DataSetObserver*>(observers_)) o->dataSetDestroyed(*this);
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    for (auto* d : details_) d->master_ = nullptr;
    cursor_.reset();
    statement_.reset();
    dml_.clear();
    if (connection_) connection_->removeClient(*this);
}

Connection& DataSet::connection() const {
    if (!connection_) fail("Não há conexão com o banco de dados.");
    return *connection_;
}

// Runs the callback over a copy of the observer list, so an observer that removes itself during
// the callback does not break the loop.
template <class F> void DataSet::notify(F&& f) {
    for (auto* o : std::vector<DataSetObserver*>(observers_)) f(*o);
}

void DataSet::focusField(Field& field) {
    notify([&](DataSetObserver& o) { o.focusRequested(*this, field); });
}

void DataSet::addObserver(DataSetObserver& observer) {
    // An observer already present is not added again, so it is told each event only once.
    if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) {
        observers_.push_back(&observer);
    }
}

void DataSet::removeObserver(DataSetObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

// ---------------------------------------------------------------- statement and parameters

void DataSet::setSql(std::string sql) {
    // Closes first, because the open rows belong to the old statement. The text is parsed here, so
    // paramOrder_ and hasParam are ready before prepare.
    close();
    sql_ = std::move(sql);
    cursor_.reset();
    statement_.reset();
    dml_.clear();
    const auto parsed = ParseNamedParameters(sql_);
    positionalSql_ = parsed.positional;
    paramOrder_ = parsed.order;
}

// An empty name leaves the choice to prepare, which takes the first column that has a relation.
// Fields already prepared get their origin recomputed, so only columns of the new table stay
// writable. The generated statements are dropped because they name the old table.
void DataSet::setUpdateTable(std::string table) {
    updateTable_ = UpperAscii(table);
    updateTableChosen_ = !updateTable_.empty();
    dml_.clear();
    if (statement_) {
        for (auto& f : fields_) {
            if (f->kind_ != FieldKind::Data) continue;
            const auto& c = statement_->columns()[static_cast<std::size_t>(f->column_)];
            const bool own = !c.relation.empty() && c.relation == updateTable_;
            f->originTable_ = own ? c.relation : std::string();
            f->originColumn_ = own ? c.field : std::string();
        }
    }
}

void DataSet::setKeyFields(std::vector<std::string> fields) {
    // Upper-cased to match originColumn_ and primaryKey names in keyColumns.
    for (auto& f : fields) f = UpperAscii(f);
    keyFieldNames_ = std::move(fields);
}

std::vector<std::string> DataSet::paramNames() const { return ParseNamedParameters(sql_).names; }

// paramOrder_ already holds upper-cased names, so the lookup is case-insensitive.
bool DataSet::hasParam(const std::string& name) const {
    const auto n = UpperAscii(name);
    return std::find(paramOrder_.begin(), paramOrder_.end(), n) != paramOrder_.end();
}

void DataSet::setParam(const std::string& name, Value value) {
    params_[UpperAscii(name)] = std::move(value);
}

Value DataSet::param(const std::string& name) const {
    const auto it = params_.find(UpperAscii(name));
    return it == params_.end() ? Value{} : it->second;
}

// Does nothing once prepared. A dataset is prepared once per SQL text, and only setSql or a
// connection close prepares it again.
void DataSet::prepare() {
    if (statement_) return;
    if (sql_.empty()) fail("O conjunto de dados \"" + name_ + "\" não tem comando SQL.");
    statement_ = std::make_unique<fb::Statement>(connection().fb(), positionalSql_);
    const auto& columns = statement_->columns();
    if (!updateTableChosen_) {
        updateTable_.clear();
        for (const auto& c : columns) {
            if (!c.relation.empty()) {
                updateTable_ = c.relation;
                break;
            }
        }
    }

    notify([&](DataSetObserver& o) { o.aboutToReset(*this); });
    // Keep the Field objects (and their settings) of columns that are still selected.
    std::vector<std::unique_ptr<Field>> old = std::move(fields_);
    fields_.clear();
    // Lookup fields are set aside and appended after all data fields. Data field i therefore sits
    // at fields_[i] and reads row column i, and writeUpdate and writeDelete index fields_ by
    // column number on that basis.
    std::vector<std::unique_ptr<Field>> lookups;
    for (auto& f : old) {
        if (f && f->kind_ == FieldKind::Lookup) lookups.push_back(std::move(f));
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        std::string name = c.name;
        // Repeated names (a join selecting two ID columns) get a suffix.
        for (int n = 1; std::any_of(fields_.begin(), fields_.end(),
                                    [&](const auto& f) { return f->name_ == name; });
             ++n) {
            // Example: with three columns named ID, the second becomes "ID_1". For the third, "ID"
            // and "ID_1" are both taken, so n goes up to 2 and it becomes "ID_2".
            name = c.name + "_" + std::to_string(n);
        }
        std::unique_ptr<Field> field;
        for (auto& f : old) {
            if (f && f->name_ == name) {
                field = std::move(f);
                break;
            }
        }
        const FieldType type = fieldTypeOf(c.type);
        // A new column, or one whose type changed, gets a fresh Field. A changed one keeps its
        // label, tag, visibility, read-only flag and text and change handlers. Required comes from
        // the old field or, for a new column, from the column being NOT NULL.
        if (!field || field->type_ != type) {
            const bool wasRequired = field ? field->required_ : !c.nullable;
            auto fresh = std::make_unique<Field>(*this, name, type, FieldKind::Data);
            if (field) {
                fresh->displayLabel_ = field->displayLabel_;
                fresh->tag_ = field->tag_;
                fresh->visible_ = field->visible_;
                fresh->readOnly_ = field->readOnly_;
                fresh->onGetText = std::move(field->onGetText);
                fresh->onSetText = std::move(field->onSetText);
                fresh->onChange = std::move(field->onChange);
            }
            fresh->required_ = wasRequired;
            field = std::move(fresh);
        }
        // Column metadata is refreshed for reused fields too, because the new statement may place
        // or size the column differently.
        field->column_ = static_cast<int>(i);
        field->size_ = c.size;
        field->scale_ = c.scale;
        // Only columns read from the update table get an origin. The generated statements write
        // only fields with an origin.
        const bool own = !c.relation.empty() && c.relation == updateTable_;
        field->originTable_ = own ? c.relation : std::string();
        field->originColumn_ = own ? c.field : std::string();
        fields_.push_back(std::move(field));
    }
    // dataColumns_ is the row width that startInsert gives a new blank row.
    dataColumns_ = static_cast<int>(columns.size());
    for (auto& f : lookups) fields_.push_back(std::move(f));
    fieldIndex_.clear();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = static_cast<int>(i);
        fieldIndex_[fields_[i]->name_] = static_cast<int>(i);
    }
    notify([&](DataSetObserver& o) { o.reset(*this); });
}

Field* DataSet::findField(const std::string& name) const {
    auto it = fieldIndex_.find(name);
    // The exact name is tried first, then the upper-cased one. So "id" finds the field "ID", while
    // lookup fields match as they were named.
    if (it == fieldIndex_.end()) it = fieldIndex_.find(UpperAscii(name));
    return it == fieldIndex_.end() ? nullptr : fields_[static_cast<std::size_t>(it->second)].get();
}

Field& DataSet::field(const std::string& name) const {
    if (auto* f = findField(name)) return *f;
    throw FieldError("Campo \"" + name + "\" não encontrado em \"" + name_ + "\".");
}

Field& DataSet::addLookupField(const LookupField& d) {
    if (active()) fail("Campos de pesquisa são definidos com o conjunto de dados fechado.");
    // Lookup fields can be added only while the dataset is closed. There must be at least one key
    // field, with as many lookup-set keys as keys here. A broken definition is a logic_error, not
    // a database error.
    if (!d.lookupDataSet || d.keyFields.empty() || d.keyFields.size() != d.lookupKeyFields.size()) {
        throw std::logic_error("addLookupField: incomplete definition of " + d.name);
    }
    auto f = std::make_unique<Field>(*this, d.name, FieldType::Text, FieldKind::Lookup);
    f->size_ = d.size;
    f->displayLabel_ = d.displayLabel;
    f->lookupKeyFields_ = d.keyFields;
    f->lookupDataSet_ = d.lookupDataSet;
    f->lookupDataSetKeys_ = d.lookupKeyFields;
    f->lookupResultField_ = d.resultField;
    // The field is appended, so it stays after the data fields, as prepare later keeps it.
    f->index_ = static_cast<int>(fields_.size());
    fieldIndex_[f->name_] = f->index_;
    fields_.push_back(std::move(f));
    return *fields_.back();
}

// ---------------------------------------------------------------- reading

std::vector<Value> DataSet::scopeOfMaster(bool& haveScope) const {
    std::vector<Value> scope;
    // Without a master, the scope is empty and always present. With a master, there is a scope
    // only while the master is open and on a row, and its values follow scopeMasterFields_ order.
    if (!master_) {
        haveScope = true;
        return scope;
    }
    haveScope = master_->active() && master_->cur_ >= 0;
    if (!haveScope) return scope;
    scope.reserve(scopeMasterFields_.size());
    for (const auto& name : scopeMasterFields_) {
        scope.push_back(master_->currentValue(master_->field(name)));
    }
    return scope;
}

void DataSet::readScope(const std::vector<Value>& scope, bool haveScope, bool keepOnFailure) {
    std::vector<Row> read;
    cursor_.reset();
    if (haveScope) {
        std::vector<Value> args;
        args.reserve(paramOrder_.size());
        // Arguments follow the statement's mark order. A scope parameter takes the master's value
        // at the same position, and any other parameter takes setParam's value. Example: with
        // ":EMPRESA" linked and ":ANO" set, EMPRESA comes from the master and ANO from params_.
        for (const auto& name : paramOrder_) {
            const auto it = std::find(scopeParams_.begin(), scopeParams_.end(), name);
            args.push_back(it != scopeParams_.end()
                               ? scope[static_cast<std::size_t>(it - scopeParams_.begin())]
                               : param(name));
        }
        try {
            // Windows only for a dataset of its own: a detail needs its whole scope indexed.
            cursor_ = statement_->openCursor(args);
            read = readFromCursor(master_ ? 0 : static_cast<std::size_t>(fetchWindow_));
        } catch (const DatabaseError& e) {
            cursor_.reset();
            // keepOnFailure, which refresh uses, leaves the rows already shown in place. Otherwise
            // a failed read leaves the dataset empty.
            if (!keepOnFailure) dropRows();
            throw DatabaseError(e.kind(), e.code(),
                                "Erro ao ler os dados de \"" + (name_.empty() ? sql_ : name_) + "\".",
                                e.serverMessage());
        } catch (...) {
            cursor_.reset();
            if (!keepOnFailure) dropRows();
            throw;
        }
    }
    // dropRows also resets cursor_, so the new cursor is held aside and put back. Without a scope,
    // the rows are simply dropped, and cacheValid_ stays false.
    auto cursor = std::move(cursor_);
    dropRows();
    cursor_ = std::move(cursor);
    if (!haveScope) return;
    rows_ = std::move(read);
    alive_.assign(rows_.size(), true);
    // The scope the rows were read for lets followMaster skip a re-read when the master moves to a
    // row with the same scope.
    lastScope_ = scope;
    cacheValid_ = true;
    buildIndex();
}

// A limit of 0 reads to the end. Reaching the end lets go of the cursor, so canFetchMore turns
// false. onLoad converts only the rows read in this call.
std::vector<DataSet::Row> DataSet::readFromCursor(std::size_t limit) {
    std::vector<Row> read;
    if (!cursor_) return read;
    Row row;
    while ((limit == 0 || read.size() < limit) && cursor_->next(row)) read.push_back(std::move(row));
    if (cursor_->atEnd()) cursor_.reset();
    for (const auto& f : fields_) {
        if (f->kind_ != FieldKind::Data || !f->onLoad) continue;
        const auto c = static_cast<std::size_t>(f->column_);
        for (auto& r : read) r[c] = f->onLoad(*f, r[c]);
    }
    return read;
}

// No rows are read while a row is being edited or inserted, so fetchMore returns 0 and last, next
// and locate work on the rows already held.
bool DataSet::canFetchMore() const { return cursor_ != nullptr && !editing(); }

// Returns how many rows were appended. A read error drops the cursor, keeping the rows already
// held, so nothing more is fetched.
int DataSet::fetchMore() {
    if (!canFetchMore()) return 0;
    try {
        return appendRows(readFromCursor(static_cast<std::size_t>(fetchWindow_)));
    } catch (const DatabaseError& e) {
        cursor_.reset();
        throw DatabaseError(e.kind(), e.code(),
                            "Erro ao ler os dados de \"" + (name_.empty() ? sql_ : name_) + "\".",
                            e.serverMessage());
    }
}

// New rows take view positions first to first+count-1, are indexed by their local key and bump
// dataVersion_. When no row was current, the first one appended becomes current. quiet_ suppresses
// the notices but not the changes.
int DataSet::appendRows(std::vector<Row>&& read) {
    if (read.empty()) return 0;
    const int first = static_cast<int>(view_.size());
    const int count = static_cast<int>(read.size());
    if (!quiet_) notify([&](DataSetObserver& o) { o.aboutToAppendRows(*this, first, count); });
    for (auto& r : read) {
        view_.push_back(rows_.size());
        rows_.push_back(std::move(r));
        alive_.push_back(true);
        addToIndex(rows_.size() - 1);
    }
    const bool hadNoRow = cur_ < 0;
    if (hadNoRow) {
        cur_ = 0;
        bof_ = eof_ = false;
    }
    ++dataVersion_;
    if (quiet_) return count;
    notify([&](DataSetObserver& o) { o.rowsAppended(*this, first, count); });
    if (hadNoRow) notify([&](DataSetObserver& o) { o.currentRowChanged(*this); });
    return count;
}

void DataSet::fetchAll() {
    while (canFetchMore()) fetchMore();
}

// Returns the view position of the first newly fetched row that satisfies wanted, or -1 once the
// cursor is exhausted. Rows already held before the call are not tested.
template <class Pred> int DataSet::fetchUntil(Pred wanted) {
    while (canFetchMore()) {
        const int from = static_cast<int>(view_.size());
        if (fetchMore() == 0) break;
        for (int i = from; i < static_cast<int>(view_.size()); ++i) {
            if (wanted(rows_[view_[static_cast<std::size_t>(i)]])) return i;
        }
    }
    return -1;
}

void DataSet::transactionEnding() {
    // The server closes the cursor with the transaction: read what it still holds.
    try {
        // appendRows is used so observers hear of the final rows as a normal append.
        if (cursor_) appendRows(readFromCursor(0));
    } catch (...) {
        // Finishing the transaction must not fail for a list: the rows read so far stay.
    }
    cursor_.reset();
}

// Empties the rows and the cursor but leaves state_ and before_ alone. Callers set those
// themselves.
void DataSet::dropRows() {
    cursor_.reset();
    rows_.clear();
    alive_.clear();
    index_.clear();
    view_.clear();
    cur_ = -1;
    cacheValid_ = false;
    ++dataVersion_;
}

// Example: local detail fields EMPRESA=3 and UNIDADE=7 give the key text of 3, the separator, the
// key text of 7 and the separator again. localKeyOfMaster builds the same shape from the master's
// current row, so the two compare directly.
std::string DataSet::localKeyOfRow(const Row& row) const {
    std::string key;
    for (const auto& name : localDetailFields_) {
        key += KeyText(row[static_cast<std::size_t>(field(name).column_)]);
        key += kKeySep;
    }
    return key;
}

std::string DataSet::localKeyOfMaster() const {
    std::string key;
    for (const auto& name : localMasterFields_) {
        key += KeyText(master_->currentValue(master_->field(name)));
        key += kKeySep;
    }
    return key;
}

void DataSet::buildIndex() {
    index_.clear();
    // Without local links the index stays empty, and rebuildView shows every live row instead.
    if (localDetailFields_.empty()) return;
    for (std::size_t id = 0; id < rows_.size(); ++id) {
        if (alive_[id]) index_[localKeyOfRow(rows_[id])].push_back(id);
    }
}

void DataSet::addToIndex(std::size_t id) {
    if (!localDetailFields_.empty()) index_[localKeyOfRow(rows_[id])].push_back(id);
}

// Takes the key explicitly, because after an edit the row's values no longer give the key it was
// filed under.
void DataSet::removeFromIndex(std::size_t id, const std::string& key) {
    if (localDetailFields_.empty()) return;
    const auto it = index_.find(key);
    if (it == index_.end()) return;
    auto& ids = it->second;
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// A detail whose master has no current row shows nothing. A detail with local links shows a copy
// of its master key's index bucket. Anything else shows every live row in id order. The first row
// becomes current, and bof is set.
void DataSet::rebuildView() {
    view_.clear();
    const bool masterHasRow = master_ && master_->active() && master_->cur_ >= 0;
    if (master_ && !masterHasRow) {
        // A detail of a closed or empty master shows no rows.
    } else if (master_ && !localDetailFields_.empty()) {
        const auto it = index_.find(localKeyOfMaster());
        if (it != index_.end()) view_ = it->second;
    } else {
        view_.reserve(rows_.size());
        for (std::size_t id = 0; id < rows_.size(); ++id) {
            if (alive_[id]) view_.push_back(id);
        }
    }
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    ++dataVersion_;
}

void DataSet::open() {
    if (active()) return;
    if (events.beforeOpen) events.beforeOpen(*this);
    prepare();
    // Split the links: parameters of the statement read the master's scope, the others filter
    // the rows held in memory.
    scopeParams_.clear();
    scopeMasterFields_.clear();
    localDetailFields_.clear();
    localMasterFields_.clear();
    for (const auto& l : links_) {
        // An empty master field means the detail field's name is used on both sides. Example: a
        // link on EMPRESA becomes a scope parameter when the SQL has ":EMPRESA". Otherwise it
        // becomes a local filter comparing the detail's EMPRESA with the master's EMPRESA.
        const std::string masterField = UpperAscii(l.masterField.empty() ? l.detailField : l.masterField);
        field(l.detailField);  // must exist
        if (std::find(paramOrder_.begin(), paramOrder_.end(), masterField) != paramOrder_.end()) {
            scopeParams_.push_back(masterField);
            scopeMasterFields_.push_back(masterField);
        } else {
            localDetailFields_.push_back(field(l.detailField).name());
            localMasterFields_.push_back(masterField);
        }
    }
    bool haveScope = false;
    const auto scope = scopeOfMaster(haveScope);
    notify([&](DataSetObserver& o) { o.aboutToReset(*this); });
    try {
        readScope(scope, haveScope);
    } catch (...) {
        // The reset notice balances the earlier aboutToReset. state_ stays Inactive, so the
        // dataset remains closed.
        notify([&](DataSetObserver& o) { o.reset(*this); });
        throw;
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    rebuildView();
    notify([&](DataSetObserver& o) { o.reset(*this); });
    notify([&](DataSetObserver& o) { o.stateChanged(*this); });
    // Details follow only after state_ is Browse and the view exists, because scopeOfMaster and
    // rebuildView in a detail read this dataset's current row.
    detailsFollow();
    if (events.afterOpen) events.afterOpen(*this);
    if (!view_.empty() && events.afterScroll) events.afterScroll(*this);
}

void DataSet::close() {
    if (!active()) return;
    if (events.beforeClose) events.beforeClose(*this);
    notify([&](DataSetObserver& o) { o.aboutToReset(*this); });
    // Pending edits are dropped with the rows and are not posted.
    cursor_.reset();
    rows_.clear();
    alive_.clear();
    view_.clear();
    index_.clear();
    before_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    cacheValid_ = false;
    state_ = DataSetState::Inactive;
    ++dataVersion_;
    notify([&](DataSetObserver& o) { o.reset(*this); });
    notify([&](DataSetObserver& o) { o.stateChanged(*this); });
    detailsFollow();
    if (events.afterClose) events.afterClose(*this);
}

void DataSet::refresh() {
    requireActive();
    // Pending edits here and in every open detail are posted or cancelled first, so the re-read
    // cannot overwrite unsaved values.
    checkBrowseMode();
    detailsCheckBrowseMode();
    // Return to the same row afterwards, by its key when there is one.
    std::vector<int> keyCols;
    std::vector<Value> keyValues;
    if (const Row* row = displayRow()) {
        try {
            // When there is no update table or key, keyColumns throws. The refresh then falls back
            // to returning to the same position.
            keyCols = keyColumns();
            for (int c : keyCols) keyValues.push_back((*row)[static_cast<std::size_t>(c)]);
        } catch (const DatabaseError&) {
            keyCols.clear();
        }
    }
    const int oldPos = cur_;
    bool haveScope = false;
    const auto scope = scopeOfMaster(haveScope);
    notify([&](DataSetObserver& o) { o.aboutToReset(*this); });
    try {
        // A failed read keeps the rows held (a list stays as it was shown).
        readScope(scope, haveScope, true);
    } catch (...) {
        rebuildView();
        notify([&](DataSetObserver& o) { o.reset(*this); });
        throw;
    }
    rebuildView();
    // Rows read on while looking for the row are part of this reset: no append is announced.
    Restore<bool> quiet(quiet_, true);
    if (!view_.empty()) try {
        int found = -1;
        if (!keyCols.empty()) {
            const auto sameKey = [&](const Row& r) {
                bool same = true;
                for (std::size_t k = 0; k < keyCols.size() && same; ++k) {
                    same = r[static_cast<std::size_t>(keyCols[k])] == keyValues[k];
                }
                return same;
            };
            for (std::size_t i = 0; i < view_.size() && found < 0; ++i) {
                if (sameKey(rows_[view_[i]])) found = static_cast<int>(i);
            }
            if (found < 0) found = fetchUntil(sameKey);
        } else if (oldPos >= 0) {
            // Example: with oldPos 120 and a window of 50, the loop fetches until at least 121
            // rows are held. If only 80 rows exist, found is 79, the last row.
            while (oldPos >= static_cast<int>(view_.size()) && fetchMore() > 0) {
            }
            found = std::min(oldPos, static_cast<int>(view_.size()) - 1);
        }
        if (found >= 0) {
            cur_ = found;
            bof_ = eof_ = false;
        }
    } catch (...) {
        notify([&](DataSetObserver& o) { o.reset(*this); });
        throw;
    }
    notify([&](DataSetObserver& o) { o.reset(*this); });
    notify([&](DataSetObserver& o) { o.currentRowChanged(*this); });
    // Details are marked stale before following, so they re-read even when their scope values did
    // not change.
    invalidateSubtree();
    detailsFollow();
    if (!view_.empty() && events.afterScroll) events.afterScroll(*this);
}

// ---------------------------------------------------------------- master-detail

void DataSet::setMaster(DataSet* master, std::vector<MasterLink> links) {
    // Walks up the proposed master chain. Reaching this dataset would make it its own ancestor.
    for (DataSet* m = master; m; m = m->master_) {
        if (m == this) throw std::logic_error("setMaster: a dataset cannot be its own master");
    }
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    links_ = std::move(links);
    if (master_) master_->details_.push_back(this);
    cacheValid_ = false;
    // An open dataset is reopened, so the new links are split and its rows are read again.
    if (active()) {
        close();
        open();
    }
}

void DataSet::followMaster() {
    if (!active()) return;
    checkBrowseMode();
    bool haveScope = false;
    const auto scope = scopeOfMaster(haveScope);
    notify([&](DataSetObserver& o) { o.aboutToReset(*this); });
    try {
        if (!haveScope) {
            // A closed master drops the rows. An empty one only hides them: rows are entered
            // under masters that are empty a moment before (a new document has no unit yet), and
            // dropping the cache there would re-read the whole scope for every such row.
            if (!master_->active()) readScope(scope, false);
        } else if (!cacheValid_ || scope != lastScope_) {
            readScope(scope, true);
        }
    } catch (...) {
        rebuildView();
        notify([&](DataSetObserver& o) { o.reset(*this); });
        throw;
    }
    rebuildView();
    notify([&](DataSetObserver& o) { o.reset(*this); });
    notify([&](DataSetObserver& o) { o.currentRowChanged(*this); });
    detailsFollow();
    if (!view_.empty() && events.afterScroll) events.afterScroll(*this);
}

// Marks every descendant stale without reading. Each one re-reads on its next followMaster.
void DataSet::invalidateSubtree() {
    for (auto* d : details_) {
        d->cacheValid_ = false;
        d->invalidateSubtree();
    }
}

void DataSet::detailsFollow() {
    for (auto* d : details_) d->followMaster();
}

// Descendants are settled deepest first: each detail's own details before the detail itself.
// Closed details are skipped with their subtree.
void DataSet::detailsCheckBrowseMode() {
    for (auto* d : details_) {
        if (!d->active()) continue;
        d->detailsCheckBrowseMode();
        d->checkBrowseMode();
    }
}

// ---------------------------------------------------------------- navigation

void DataSet::requireActive() const {
    if (!active()) fail("O conjunto de dados \"" + name_ + "\" está fechado.");
}

void DataSet::moveToIndex(int index) {
    // Moving to the current row or to an invalid position is silent: no notices, no detail follow
    // and no afterScroll. Callers set bof_ and eof_ before calling.
    if (index == cur_ || index < 0 || index >= static_cast<int>(view_.size())) return;
    cur_ = index;
    notify([&](DataSetObserver& o) { o.currentRowChanged(*this); });
    detailsFollow();
    if (events.afterScroll) events.afterScroll(*this);
}

void DataSet::first() {
    requireActive();
    checkBrowseMode();
    detailsCheckBrowseMode();
    bof_ = true;
    eof_ = view_.empty();
    moveToIndex(0);
}

void DataSet::last() {
    requireActive();
    checkBrowseMode();
    detailsCheckBrowseMode();
    // Every remaining row is read first, so the last position is the true end.
    fetchAll();
    eof_ = true;
    bof_ = view_.empty();
    moveToIndex(static_cast<int>(view_.size()) - 1);
}

void DataSet::next() {
    requireActive();
    checkBrowseMode();
    detailsCheckBrowseMode();
    // At the last row held, one more window is read before eof is declared.
    if (cur_ + 1 >= static_cast<int>(view_.size())) fetchMore();
    if (cur_ + 1 < static_cast<int>(view_.size())) {
        bof_ = eof_ = false;
        moveToIndex(cur_ + 1);
    } else {
        eof_ = true;
    }
}

void DataSet::prior() {
    requireActive();
    checkBrowseMode();
    detailsCheckBrowseMode();
    if (cur_ > 0) {
        bof_ = eof_ = false;
        moveToIndex(cur_ - 1);
    } else {
        bof_ = true;
    }
}

// recNo is 1-based: recNo 1 moves to position 0. Rows are read until recNo of them are held or the
// cursor ends, and false is returned when the row does not exist.
bool DataSet::moveTo(int recNo) {
    requireActive();
    checkBrowseMode();
    detailsCheckBrowseMode();
    while (recNo > static_cast<int>(view_.size()) && fetchMore() > 0) {
    }
    if (recNo < 1 || recNo > static_cast<int>(view_.size())) return false;
    bof_ = eof_ = false;
    moveToIndex(recNo - 1);
    return true;
}

bool DataSet::locate(const std::vector<std::string>& names, const std::vector<Value>& values) {
    requireActive();
    if (names.size() != values.size()) throw std::logic_error("locate: fields and values differ");
    checkBrowseMode();
    detailsCheckBrowseMode();
    std::vector<const Field*> fs;
    std::vector<std::string> wanted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        fs.push_back(&field(names[i]));
        wanted.push_back(KeyText(values[i]));
    }
    // Values are compared through KeyText, the same text used for link keys. Reading through
    // valueAt lets lookup fields be searched too.
    const auto matches = [&](int i) {
        bool same = true;
        for (std::size_t k = 0; k < fs.size() && same; ++k) {
            same = KeyText(valueAt(i, fs[k]->index_)) == wanted[k];
        }
        return same;
    };
    int found = -1;
    for (int i = 0; i < static_cast<int>(view_.size()) && found < 0; ++i) {
        if (matches(i)) found = i;
    }
    // Rows not read yet are read until the row turns up.
    for (int from = static_cast<int>(view_.size()); found < 0 && fetchMore() > 0;
         from = static_cast<int>(view_.size())) {
        for (int i = from; i < static_cast<int>(view_.size()) && found < 0; ++i) {
            if (matches(i)) found = i;
        }
    }
    if (found < 0) return false;
    bof_ = eof_ = false;
    moveToIndex(found);
    return true;
}

// ---------------------------------------------------------------- values

const DataSet::Row* DataSet::displayRow() const {
    // displayOverride_ lets valueAt and textAt read another row without moving cur_.
    const int pos = displayOverride_ >= 0 ? displayOverride_ : cur_;
    if (pos < 0 || pos >= static_cast<int>(view_.size())) return nullptr;
    return &rows_[view_[static_cast<std::size_t>(pos)]];
}

DataSet::Row* DataSet::currentRow() {
    if (cur_ < 0 || cur_ >= static_cast<int>(view_.size())) return nullptr;
    return &rows_[view_[static_cast<std::size_t>(cur_)]];
}

Value DataSet::currentValue(const Field& f) const {
    if (f.kind_ == FieldKind::Lookup) return lookupValue(f);
    const Row* row = displayRow();
    if (!row || f.column_ < 0) return {};
    return (*row)[static_cast<std::size_t>(f.column_)];
}

Value DataSet::valueAt(int row, int fieldIndex) const {
    auto* self = const_cast<DataSet*>(this);
    // The override is set for this one read and restored on return, even if field() throws.
    Restore<int> r(self->displayOverride_, row);
    return currentValue(field(fieldIndex));
}

std::string DataSet::textAt(int row, int fieldIndex) const {
    auto* self = const_cast<DataSet*>(this);
    Restore<int> r(self->displayOverride_, row);
    return field(fieldIndex).text();
}

// Empty when the lookup set is closed or there is no row here. The key is built from this row's
// key fields and looked up in a map from the lookup set's visible key values to view positions.
Value DataSet::lookupValue(const Field& f) const {
    DataSet* l = f.lookupDataSet_;
    if (!l || !l->active() || !displayRow()) return {};
    std::string key;
    for (const auto& name : f.lookupKeyFields_) {
        key += KeyText(currentValue(field(name)));
        key += kKeySep;
    }
    // Indexed once per change of the lookup set's rows.
    if (f.lookupVersion_ != l->dataVersion_) {
        f.lookupRows_.clear();
        f.lookupVersion_ = l->dataVersion_;
        std::vector<const Field*> keys;
        for (const auto& name : f.lookupDataSetKeys_) keys.push_back(&l->field(name));
        for (int i = 0; i < static_cast<int>(l->view_.size()); ++i) {
            const Row& r = l->rows_[l->view_[static_cast<std::size_t>(i)]];
            std::string k;
            for (const auto* kf : keys) {
                k += KeyText(r[static_cast<std::size_t>(kf->column_)]);
                k += kKeySep;
            }
            f.lookupRows_.emplace(std::move(k), i);
        }
    }
    const auto it = f.lookupRows_.find(key);
    if (it == f.lookupRows_.end()) return {};
    return l->valueAt(it->second, l->field(f.lookupResultField_).index_);
}

// ---------------------------------------------------------------- editing

void DataSet::requireEditable() const {
    requireActive();
    if (readOnly_) fail("O conjunto de dados \"" + name_ + "\" é somente leitura.");
}

void DataSet::assign(Field& f, const Value& v) {
    // The value is converted to the field's type and scale before it is stored. A conversion
    // failure throws before modified_ changes.
    if (f.readOnly()) throw FieldError("O campo \"" + f.displayLabel() + "\" não pode ser alterado.");
    if (!editing()) {
        throw FieldError("O conjunto de dados \"" + name_ +
                         "\" não está em modo de edição ou inclusão.");
    }
    Row* row = currentRow();
    (*row)[static_cast<std::size_t>(f.column_)] = ConvertForField(v, f.type_, f.scale_, f.displayLabel());
    modified_ = true;
    ++dataVersion_;
    notify([&](DataSetObserver& o) { o.fieldChanged(*this, f); });
    notify([&](DataSetObserver& o) { o.rowChanged(*this, cur_); });
    if (f.onChange) f.onChange(f);
}

void DataSet::checkBrowseMode() {
    // An edit or insert with no assigned change is cancelled, not written. An untouched new row is
    // discarded this way.
    if (!editing()) return;
    if (modified_) {
        post();
    } else {
        cancel();
    }
}

void DataSet::startInsert(bool appendAtEnd) {
    requireEditable();
    checkBrowseMode();
    detailsCheckBrowseMode();
    if (events.beforeInsert) events.beforeInsert(*this);
    // The new row gets the next id. Append places it at the end of the view, and insert places it
    // before the current row, or at the end when there is none.
    const std::size_t id = rows_.size();
    rows_.emplace_back(static_cast<std::size_t>(dataColumns_));
    alive_.push_back(true);
    const int pos = (appendAtEnd || cur_ < 0) ? static_cast<int>(view_.size()) : cur_;
    notify([&](DataSetObserver& o) { o.aboutToInsertRow(*this, pos); });
    view_.insert(view_.begin() + pos, id);
    cur_ = pos;
    bof_ = eof_ = false;
    ++dataVersion_;
    notify([&](DataSetObserver& o) { o.rowInserted(*this, pos); });
    state_ = DataSetState::Insert;
    // before_ is the blank row taken before the link columns are filled.
    before_ = rows_[id];
    // Link columns take the master's current values.
    if (master_ && master_->active() && master_->cur_ >= 0) {
        for (const auto& l : links_) {
            Field& df = field(l.detailField);
            const Field& mf = master_->field(l.masterField.empty() ? l.detailField : l.masterField);
            rows_[id][static_cast<std::size_t>(df.column_)] =
                ConvertForField(master_->currentValue(mf), df.type_, df.scale_, df.displayLabel());
        }
    }
    // If onNewRecord throws, the new row is removed by cancel and the exception continues.
    try {
        if (events.onNewRecord) events.onNewRecord(*this);
    } catch (...) {
        modified_ = false;
        cancel();
        throw;
    }
    // Cleared after the link values and onNewRecord defaults are set, so a row carrying only those
    // counts as unmodified.
    modified_ = false;
    notify([&](DataSetObserver& o) { o.stateChanged(*this); });
    notify([&](DataSetObserver& o) { o.currentRowChanged(*this); });
    detailsFollow();
    if (events.afterInsert) events.afterInsert(*this);
    if (events.afterScroll) events.afterScroll(*this);
}

void DataSet::append() { startInsert(true); }
void DataSet::insert() { startInsert(false); }

void DataSet::edit() {
    requireEditable();
    if (editing()) return;
    // Editing an empty view becomes an append.
    if (view_.empty()) {
        append();
        return;
    }
    if (events.beforeEdit) events.beforeEdit(*this);
    before_ = *currentRow();
    state_ = DataSetState::Edit;
    modified_ = false;
    notify([&](DataSetObserver& o) { o.stateChanged(*this); });
    if (events.afterEdit) events.afterEdit(*this);
}

void DataSet::post() {
    if (!editing()) return;
    if (events.beforePost) events.beforePost(*this);
    const bool inserting = state_ == DataSetState::Insert;
    const std::size_t id = view_[static_cast<std::size_t>(cur_)];
    Row& row = rows_[id];
    bool written = true;
    // Over-long texts throw before anything is written, and the dataset stays in its editing
    // state.
    checkLengths(row, inserting);
    try {
        if (inserting) {
            writeInsert(row);
        } else {
            written = writeUpdate(row, before_);
        }
    } catch (const DatabaseError& e) {
        // A value the column refused is reported by the field's label, not the server's text.
        const DatabaseError traduzido = nameField(e);
        if (events.onUpdateError) events.onUpdateError(*this, traduzido);
        throw traduzido;
    }
    // Zero rows updated means the row changed in the database since it was read.
    // reloadAfterConflict then cancels, refreshes and throws.
    if (!written) reloadAfterConflict();
    // Did a value that a detail links on change? Then the database may have carried the change
    // to the detail rows (cascading update): those must be read again.
    bool linkChanged = false;
    if (!inserting) {
        for (const auto* d : details_) {
            for (const auto& l : d->links_) {
                const Field* mf = findField(l.masterField.empty() ? l.detailField : l.masterField);
                if (mf && mf->column_ >= 0 &&
                    row[static_cast<std::size_t>(mf->column_)] !=
                        before_[static_cast<std::size_t>(mf->column_)]) {
                    linkChanged = true;
                }
            }
        }
        // An edit that changed the local link values moves the row to its new index bucket.
        if (!localDetailFields_.empty()) {
            const std::string oldKey = localKeyOfRow(before_);
            if (oldKey != localKeyOfRow(row)) {
                removeFromIndex(id, oldKey);
                addToIndex(id);
            }
        }
    } else {
        addToIndex(id);
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    before_.clear();
    ++dataVersion_;
    notify([&](DataSetObserver& o) { o.rowChanged(*this, cur_); });
    notify([&](DataSetObserver& o) { o.stateChanged(*this); });
    // A changed link value may have been carried to the detail rows by the database, so the whole
    // subtree re-reads.
    if (linkChanged) invalidateSubtree();
    detailsFollow();
    if (events.afterPost) events.afterPost(*this);
}

// Checks only text columns of the update table, skipping nulls and, on update, unchanged values.
// Characters are counted, not bytes. Example: a size-10 column given 11 characters focuses the
// field and throws.
void DataSet::checkLengths(const Row& row, bool inserting) {
    for (const auto& f : fields_) {
        if (f->kind_ != FieldKind::Data || f->originColumn_.empty() || !f->isText()) continue;
        if (f->onStore) continue;  // written in another form, checked by its own rule
        const auto c = static_cast<std::size_t>(f->column_);
        if (IsNull(row[c]) || (!inserting && row[c] == before_[c])) continue;
        const int maximo = f->size_;
        if (maximo > 0 && CharacterCount(PlainText(row[c])) > static_cast<std::size_t>(maximo)) {
            focusField(*f);
            throw FieldError("\r\nO Campo \"" + f->displayLabel() + "\" aceita no máximo " +
                             std::to_string(maximo) + " caracteres!");
        }
    }
}

DatabaseError DataSet::nameField(const DatabaseError& e) const {
    // Texts longer than their column never get here (checkLengths); a NOT NULL column left
    // empty by a set that does not check its required fields does.
    if (e.invalidColumn().empty() || e.invalidValue() != "*** null ***") return e;
    for (const auto& f : fields_) {
        if (f->kind_ == FieldKind::Data &&
            UpperAscii(f->originColumn_) == UpperAscii(e.invalidColumn())) {
            DatabaseError traduzido(e.kind(), e.code(), "",
                                    "O Campo \"" + f->displayLabel() + "\" é obrigatório!");
            traduzido.setInvalidColumn(e.invalidColumn(), e.invalidValue());
            return traduzido;
        }
    }
    return e;
}

void DataSet::cancel() {
    if (!editing()) return;
    if (events.beforeCancel) events.beforeCancel(*this);
    const bool wasInsert = state_ == DataSetState::Insert;
    // A cancelled insert is removed from the view and marked dead. When it is the newest id, the
    // row is popped, so repeated insert and cancel does not grow rows_. The current position stays
    // where it was, clamped to the last row.
    if (wasInsert) {
        const int pos = cur_;
        const std::size_t id = view_[static_cast<std::size_t>(pos)];
        notify([&](DataSetObserver& o) { o.aboutToRemoveRow(*this, pos); });
        view_.erase(view_.begin() + pos);
        alive_[id] = false;
        rows_[id].clear();
        if (id + 1 == rows_.size()) {
            rows_.pop_back();
            alive_.pop_back();
        }
        cur_ = view_.empty() ? -1 : std::min(pos, static_cast<int>(view_.size()) - 1);
        eof_ = view_.empty();
        bof_ = view_.empty();
        notify([&](DataSetObserver& o) { o.rowRemoved(*this, pos); });
    } else {
        *currentRow() = before_;
        notify([&](DataSetObserver& o) { o.rowChanged(*this, cur_); });
    }
    state_ = DataSetState::Browse;
    modified_ = false;
    before_.clear();
    ++dataVersion_;
    notify([&](DataSetObserver& o) { o.stateChanged(*this); });
    if (wasInsert) {
        notify([&](DataSetObserver& o) { o.currentRowChanged(*this); });
        detailsFollow();
    }
    if (events.afterCancel) events.afterCancel(*this);
    if (wasInsert && !view_.empty() && events.afterScroll) events.afterScroll(*this);
}

void DataSet::deleteRecord() {
    requireEditable();
    // An unposted insert exists only in memory, so cancelling it is the whole delete.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    // An edit is cancelled first, so the delete matches the row by its values as read.
    if (state_ == DataSetState::Edit) cancel();
    if (view_.empty()) fail("Não há registro para excluir em \"" + name_ + "\".");
    detailsCheckBrowseMode();
    if (events.beforeDelete) events.beforeDelete(*this);
    const int pos = cur_;
    const std::size_t id = view_[static_cast<std::size_t>(pos)];
    try {
        // Memory changes only after the database delete succeeds. On failure, the row and its
        // position stay.
        writeDelete(rows_[id]);
    } catch (const DatabaseError& e) {
        if (events.onUpdateError) events.onUpdateError(*this, e);
        throw;
    }
    removeFromIndex(id, localKeyOfRow(rows_[id]));
    notify([&](DataSetObserver& o) { o.aboutToRemoveRow(*this, pos); });
    view_.erase(view_.begin() + pos);
    alive_[id] = false;
    rows_[id].clear();
    cur_ = view_.empty() ? -1 : std::min(pos, static_cast<int>(view_.size()) - 1);
    bof_ = view_.empty();
    eof_ = view_.empty();
    ++dataVersion_;
    notify([&](DataSetObserver& o) { o.rowRemoved(*this, pos); });
    notify([&](DataSetObserver& o) { o.currentRowChanged(*this); });
    // The database removed the children (cascade): read the subtree again.
    invalidateSubtree();
    detailsFollow();
    if (events.afterDelete) events.afterDelete(*this);
    if (!view_.empty() && events.afterScroll) events.afterScroll(*this);
}

// ---------------------------------------------------------------- generated statements

std::vector<int> DataSet::keyColumns() const {
    if (updateTable_.empty()) {
        fail("O conjunto de dados \"" + name_ + "\" não tem tabela para gravar.");
    }
    const std::vector<std::string>& names =
        keyFieldNames_.empty() ? connection().primaryKey(updateTable_) : keyFieldNames_;
    if (names.empty()) {
        fail("A tabela \"" + updateTable_ + "\" não tem chave primária; defina os campos-chave de \"" +
             name_ + "\".");
    }
    std::vector<int> cols;
    for (const auto& name : names) {
        const Field* found = nullptr;
        for (const auto& f : fields_) {
            if (f->kind_ == FieldKind::Data && f->originColumn_ == name) {
                found = f.get();
                break;
            }
        }
        if (!found) found = findField(name);
        if (!found || found->kind_ != FieldKind::Data) {
            fail("O campo-chave \"" + name + "\" não está entre os campos de \"" + name_ + "\".");
        }
        cols.push_back(found->column_);
    }
    return cols;
}

std::uint64_t DataSet::runDml(const std::string& sql, const std::vector<Value>& args) {
    // Statements are prepared once per exact SQL text. A NULL key writes "IS NULL" instead of a
    // mark, so it gives a different text and a separate statement.
    auto& stmt = dml_[sql];
    if (!stmt) stmt = std::make_unique<fb::Statement>(connection().fb(), sql);
    return stmt->run(args);
}

void DataSet::writeInsert(Row& row) {
    if (updateTable_.empty()) {
        fail("O conjunto de dados \"" + name_ + "\" não tem tabela para gravar.");
    }
    std::string cols;
    std::string marks;
    std::vector<Value> args;
    for (const auto& f : fields_) {
        // Only non-null update-table columns are listed, so the other columns take their database
        // defaults. With none, DEFAULT VALUES is used.
        if (f->kind_ != FieldKind::Data || f->originColumn_.empty()) continue;
        const Value& v = row[static_cast<std::size_t>(f->column_)];
        if (IsNull(v)) continue;
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += QuotedIdentifier(f->originColumn_);
        marks += "?";
        args.push_back(f->onStore ? f->onStore(*f, v) : v);
    }
    const std::string sql =
        cols.empty() ? "INSERT INTO " + QuotedIdentifier(updateTable_) + " DEFAULT VALUES"
                     : "INSERT INTO " + QuotedIdentifier(updateTable_) + " (" + cols +
                           ") VALUES (" + marks + ")";
    runDml(sql, args);
}

namespace {
// A null value becomes IS NULL and adds no argument. The other values are appended to args after
// any SET arguments, keeping them in mark order.
std::string whereKey(const std::vector<std::string>& names, const std::vector<Value>& values,
                     std::vector<Value>& args) {
    std::string where;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!where.empty()) where += " AND ";
        if (IsNull(values[i])) {
            where += QuotedIdentifier(names[i]) + " IS NULL";
        } else {
            where += QuotedIdentifier(names[i]) + " = ?";
            args.push_back(values[i]);
        }
    }
    return where;
}
} // namespace

// Only changed columns are set. The WHERE clause matches the key's old values plus each changed
// column's old value, so a row changed elsewhere matches nothing. Example: NOME changed from A to
// B on ID 7 sets NOME where ID and NOME match, with arguments B, 7, A.
bool DataSet::writeUpdate(const Row& row, const Row& before) {
    std::string sets;
    std::vector<Value> args;
    // The changed columns as they were read: the row must still hold them.
    std::vector<std::string> readNames;
    std::vector<Value> readValues;
    for (const auto& f : fields_) {
        if (f->kind_ != FieldKind::Data || f->originColumn_.empty()) continue;
        const auto c = static_cast<std::size_t>(f->column_);
        if (row[c] == before[c]) continue;
        if (!sets.empty()) sets += ", ";
        sets += QuotedIdentifier(f->originColumn_) + " = ?";
        args.push_back(f->onStore ? f->onStore(*f, row[c]) : row[c]);
        // A value kept in a stored form (a protected secret) is not the one in memory.
        if (!f->onStore && !f->onLoad) {
            readNames.push_back(f->originColumn_);
            readValues.push_back(before[c]);
        }
    }
    // Nothing changed: no statement runs, and it counts as written.
    if (sets.empty()) return true;
    std::vector<std::string> keyNames;
    std::vector<Value> keyValues;
    for (int c : keyColumns()) {
        keyNames.push_back(fields_[static_cast<std::size_t>(c)]->originColumn_.empty()
                               ? fields_[static_cast<std::size_t>(c)]->name_
                               : fields_[static_cast<std::size_t>(c)]->originColumn_);
        keyValues.push_back(before[static_cast<std::size_t>(c)]);
    }
    keyNames.insert(keyNames.end(), readNames.begin(), readNames.end());
    keyValues.insert(keyValues.end(), readValues.begin(), readValues.end());
    const std::string sql = "UPDATE " + QuotedIdentifier(updateTable_) + " SET " + sets +
                            " WHERE " + whereKey(keyNames, keyValues, args);
    return runDml(sql, args) > 0;
}

void DataSet::reloadAfterConflict() {
    // The row in memory is not the one in the database: the edit goes, and what the other
    // workstation committed is shown instead of being overwritten.
    cancel();
    // cancel restores the edited values before refresh reads the database again. The StaleRow
    // error is always thrown afterwards.
    refresh();
    const DatabaseError erro(ErrorKind::StaleRow, 0, kMsgRegistroAlterado, "");
    if (events.onUpdateError) events.onUpdateError(*this, erro);
    throw erro;
}

void DataSet::writeDelete(const Row& row) {
    std::vector<std::string> keyNames;
    std::vector<Value> keyValues;
    for (int c : keyColumns()) {
        const auto& f = fields_[static_cast<std::size_t>(c)];
        keyNames.push_back(f->originColumn_.empty() ? f->name_ : f->originColumn_);
        keyValues.push_back(row[static_cast<std::size_t>(c)]);
    }
    std::vector<Value> args;
    const std::string sql = "DELETE FROM " + QuotedIdentifier(updateTable_) + " WHERE " +
                            whereKey(keyNames, keyValues, args);
    // No matching row, because it was changed or deleted elsewhere, is an error. The row stays in
    // memory.
    if (runDml(sql, args) == 0) {
        fail("O registro não foi encontrado na tabela \"" + updateTable_ +
             "\" para excluir; ele pode ter sido alterado ou excluído por outro usuário.");
    }
}

// ---------------------------------------------------------------- connection

void DataSet::connectionClosing() {
    // close runs the close events, which may throw. The state is then forced to Inactive, and the
    // statements are freed while the attachment still exists.
    try {
        close();
    } catch (...) {
        // Closing for a disconnect must not fail; the rows are dropped either way.
        state_ = DataSetState::Inactive;
    }
    cursor_.reset();
    statement_.reset();
    dml_.clear();
}

void DataSet::connectionDestroyed() {
    // The attachment is gone: the cursor's handle is only let go of.
    (void)cursor_.release();
    statement_.reset();
    dml_.clear();
    // With connection_ null, connection() fails on later use, and the destructor skips
    // removeClient.
    connection_ = nullptr;
}

} // namespace varmet::data
