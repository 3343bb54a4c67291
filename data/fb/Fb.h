#pragma once

// Internal: thin owners around the Firebird 3 OO API. Only the data layer's .cpp files include
// this header (the Firebird headers stay private to the layer).

#include "data/DatabaseError.h"
#include "data/Value.h"

#include <firebird/Interface.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varmet::data::fb {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// A status object with the throwing wrapper the calls take; disposed with the object.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }
    operator Firebird::ThrowStatusWrapper*() { return &wrapper_; }

private:
    Firebird::IStatus* raw_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// The DatabaseError for a failed call: kind from the status vector, server text formatted by the
// client library, `context` as the Portuguese lead.
DatabaseError ToDatabaseError(const Firebird::FbException& e, const std::string& context);
DatabaseError ToDatabaseError(const Firebird::IStatus* status, const std::string& context);

// Releasers: finish the object when it is still open (ignoring errors), then release it.
struct AttachmentCloser { void operator()(Firebird::IAttachment* a) const; };
struct TransactionCloser { void operator()(Firebird::ITransaction* t) const; };
struct StatementCloser { void operator()(Firebird::IStatement* s) const; };
struct ResultSetCloser { void operator()(Firebird::IResultSet* r) const; };
struct BlobCloser { void operator()(Firebird::IBlob* b) const; };
struct Releaser { void operator()(Firebird::IReferenceCounted* r) const { if (r) r->release(); } };
template <class T> struct ReleaseOnly { void operator()(T* p) const { if (p) p->release(); } };
template <class T> struct DisposeOnly { void operator()(T* p) const { if (p) p->dispose(); } };

using AttachmentPtr = std::unique_ptr<Firebird::IAttachment, AttachmentCloser>;
using TransactionPtr = std::unique_ptr<Firebird::ITransaction, TransactionCloser>;
using StatementPtr = std::unique_ptr<Firebird::IStatement, StatementCloser>;
using ResultSetPtr = std::unique_ptr<Firebird::IResultSet, ResultSetCloser>;
using BlobPtr = std::unique_ptr<Firebird::IBlob, BlobCloser>;
using MetadataPtr = std::unique_ptr<Firebird::IMessageMetadata, ReleaseOnly<Firebird::IMessageMetadata>>;

// The field type of the dataset layer for a described column.
enum class ColumnType { Integer, BigInt, Text, FixedChar, Decimal, Float, Date, Time, DateTime, Memo, Blob, Boolean };

struct Column {
    std::string name;      // alias as selected
    std::string field;     // column name in its table (empty for expressions)
    std::string relation;  // table (empty for expressions)
    ColumnType type = ColumnType::Text;
    unsigned sqlType = 0;
    int subType = 0;
    int scale = 0;         // decimals of NUMERIC/DECIMAL
    int size = 0;          // characters of CHAR/VARCHAR
    unsigned length = 0;   // bytes in the message
    bool nullable = true;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

class Connection;
class Statement;

// An open select of a Statement whose rows are read on demand, in the pending transaction. One
// cursor per statement at a time; destroying it closes it (the statement may then run again).
class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    // Reads the next row into `row`; false at the end (the cursor is then closed).
    bool next(std::vector<Value>& row);
    bool atEnd() const { return !rs_; }

private:
    friend class Statement;
    Cursor(Statement& statement, ResultSetPtr rs) : statement_(statement), rs_(std::move(rs)) {}
    Statement& statement_;
    ResultSetPtr rs_;
};

// One prepared statement with positional parameters ('?'), executed in the connection's pending
// transaction. Select statements are read to the end in one call.
class Statement {
public:
    Statement(Connection& connection, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::vector<Column>& columns() const { return columns_; }
    std::size_t parameterCount() const { return inputTypes_.size(); }
    bool returnsRows() const { return !columns_.empty(); }

    // Runs the statement; for a select, calls onRow for every row read. Returns the number of
    // rows changed (insert, update, delete) or read.
    std::uint64_t run(const std::vector<Value>& args, const std::function<void(std::vector<Value>&&)>& onRow = {});
    // Opens a select, leaving its rows to be read with Cursor::next.
    std::unique_ptr<Cursor> openCursor(const std::vector<Value>& args);

private:
    friend class Cursor;
    bool fetchRow(Firebird::IResultSet* rs, std::vector<Value>& row);
    struct InputMessage;
    void buildInput(const std::vector<Value>& args, InputMessage& msg);
    Value readColumn(const Column& c, const unsigned char* buffer);

    Connection& connection_;
    std::string sql_;
    StatementPtr stmt_;
    MetadataPtr output_;
    std::vector<Column> columns_;
    struct InputType { unsigned sqlType; int subType; unsigned charset; };
    std::vector<InputType> inputTypes_;
    MetadataPtr described_;  // server's input description (used for null arguments)
    std::vector<unsigned char> outBuffer_;
    unsigned statementType_ = 0;
};

// The attachment and its one pending transaction.
class Connection {
public:
    Firebird::IAttachment* attachment() { return attachment_.get(); }
    bool attached() const { return attachment_ != nullptr; }
    // The pending transaction, started when first needed.
    Firebird::ITransaction* transaction();
    bool inTransaction() const { return transaction_ != nullptr; }

    AttachmentPtr attachment_;
    TransactionPtr transaction_;
};

} // namespace varmet::data::fb
