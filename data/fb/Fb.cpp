/*
 * Wraps the Firebird OO client API for the dataset layer: a process-wide master interface, status
 * objects, and deleters that close attachments, transactions, statements, result sets and blobs.
 * Connection starts its transaction lazily. Statement prepares SQL once, recording each output
 * column's type, offset and null offset; for each execution it builds an input message typed by
 * the argument Values themselves. Cursor fetches rows into the statement's shared output buffer,
 * and readColumn decodes them into Values. Engine failures leave as DatabaseError through
 * ToDatabaseError, and date-times travel as milliseconds from 1899-12-30, converted to ISC days
 * and ten-thousandths of a second.
 */
#include "data/fb/Fb.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace varmet::data::fb {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr int kDaysFrom1858To1899 = 15018;  // ISC_DATE of 1899-12-30
constexpr unsigned kCharsetUtf8 = 4;

// ISC dates count days, with 15018 falling on 1899-12-30, and ISC times count ten-thousandths of a
// second, so time / 10 is milliseconds; date 15019 with time 36000000 gives 86400000 + 3600000 ms,
// one hour into 1899-12-31.
mdfe::DateTime fromIsc(ISC_DATE date, ISC_TIME time) {
    return mdfe::DateTime::fromMilliseconds(
        (static_cast<std::int64_t>(date) - kDaysFrom1858To1899) * kMsPerDay + time / 10);
}

// Floor division keeps the time of day within one day for moments before 1899-12-30: ms = -1 gives
// days -1 and rest 86399999, so date 15017 and time 863999990.
void toIsc(const mdfe::DateTime& t, ISC_DATE& date, ISC_TIME& time) {
    const std::int64_t ms = t.milliseconds();
    std::int64_t days = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    date = static_cast<ISC_DATE>(days + kDaysFrom1858To1899);
    time = static_cast<ISC_TIME>(rest * 10);
}

// These are the bytes the server reserves per character in each character set, used to turn a byte
// length into a character count.
int bytesPerChar(unsigned charset) {
    switch (charset) {
    case 4: return 4;  // UTF8
    case 3: return 3;  // UNICODE_FSS
    default: return 1;
    }
}

// A negative scale marks a NUMERIC or DECIMAL stored as a scaled integer, blob subtype 1 is text,
// and types not listed fall back to Blob.
ColumnType typeOf(unsigned sqlType, int subType, int scale) {
    switch (sqlType) {
    case SQL_SHORT:
    case SQL_LONG: return scale < 0 ? ColumnType::Decimal : ColumnType::Integer;
    case SQL_INT64: return scale < 0 ? ColumnType::Decimal : ColumnType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ColumnType::Float;
    case SQL_TEXT: return ColumnType::FixedChar;
    case SQL_VARYING: return ColumnType::Text;
    case SQL_TYPE_DATE: return ColumnType::Date;
    case SQL_TYPE_TIME: return ColumnType::Time;
    case SQL_TIMESTAMP: return ColumnType::DateTime;
    case SQL_BLOB: return subType == 1 ? ColumnType::Memo : ColumnType::Blob;
    case SQL_BOOLEAN: return ColumnType::Boolean;
    default: return ColumnType::Blob;
    }
}

// buildInput calls this with the value's own scale, so rounding keeps its digits; the loop pads
// units only when the rounded value has fewer decimals than asked, e.g. units 15 at scale 1 asked
// at scale 3 become 1500.
std::int64_t scaledUnits(const mdfe::Decimal& d, int scale) {
    // units at exactly `scale` decimals (the value is rounded first when it has more).
    const auto r = d.rounded(scale);
    std::int64_t units = r.units();
    for (int s = r.scale(); s < scale; ++s) units *= 10;
    return units;
}

} // namespace

// Fetched once on first use as a function-local static and shared by all callers.
IMaster* Master() {
    static IMaster* master = fb_get_master_interface();
    return master;
}

IUtil* Util() { return Master()->getUtilInterface(); }

// Each Status owns a fresh status object from the master and disposes of it when it goes out of
// scope.
Status::Status() : raw_(Master()->getStatus()), wrapper_(raw_) {}
Status::~Status() { raw_->dispose(); }

// Builds the error from the fully formatted status text and from one walk over the raw status
// vector.
DatabaseError ToDatabaseError(const IStatus* status, const std::string& context) {
    // The buffer starts zeroed and formatStatus is given one byte less, so a terminating zero
    // stays at the end.
    char text[4096] = {};
    Util()->formatStatus(text, sizeof text - 1, const_cast<IStatus*>(status));
    ErrorKind kind = ErrorKind::Other;
    long first = 0;
    long code = 0;
    // Texts of a rule of the database itself (an exception raised by a trigger): its name, then
    // its message.
    std::vector<std::string> textosRegra;
    // A column that refused its value: its name and the value shown, the first two texts after
    // the validation code.
    std::vector<std::string> textosColuna;
    // Entries are a type code followed by one value, except isc_arg_cstring, which carries a
    // length and a pointer and so takes three slots. The kind comes from the first code that
    // matches, while `code` holds the latest code so that the strings after it can be attributed
    // to it.
    const intptr_t* v = const_cast<IStatus*>(status)->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t type = v[0];
        // The strings after a validation error name the column and the value it refused.
        if (type == isc_arg_string && code == isc_not_valid && textosColuna.size() < 2) {
            textosColuna.emplace_back(reinterpret_cast<const char*>(v[1]));
        }
        if (type == isc_arg_gds) {
            code = static_cast<long>(v[1]);
            if (first == 0) first = code;
            if (kind == ErrorKind::Other) {
                if (code == isc_unique_key_violation || code == isc_no_dup) kind = ErrorKind::UniqueKey;
                else if (code == isc_foreign_key) kind = ErrorKind::ForeignKey;
                else if (code == isc_lock_conflict || code == isc_deadlock || code == isc_update_conflict)
                    kind = ErrorKind::LockConflict;
            }
        } else if (type == isc_arg_string && code == isc_random &&
                   (first == isc_except || first == isc_except2)) {
            // Strings after isc_random count only when the error began as a database exception;
            // the second of them is the exception's message.
            textosRegra.emplace_back(reinterpret_cast<const char*>(v[1]));
        }
        v += (type == isc_arg_cstring) ? 3 : 2;
    }
    // Such a rule speaks to the person in its own words: its message alone, without the
    // exception's name and the trigger's line.
    DatabaseError erro =
        textosRegra.size() >= 2 ? DatabaseError(kind, first, context, textosRegra[1])
        // A row another workstation is changing: what to do, not the server's "deadlock".
        : kind == ErrorKind::LockConflict ? DatabaseError(kind, first, kMsgRegistroEmEdicao, "")
                                          : DatabaseError(kind, first, context, text);
    // Only the first string after the validation code names the column: "T"."C" becomes "C" after
    // the erase, and C once the quotes are removed.
    std::string coluna = textosColuna.empty() ? std::string() : textosColuna[0];
    // "TABLE"."COLUMN" (or COLUMN alone): the column's name without table and quotes.
    if (const auto ponto = coluna.rfind("\".\""); ponto != std::string::npos) coluna.erase(0, ponto + 2);
    coluna.erase(std::remove(coluna.begin(), coluna.end(), '"'), coluna.end());
    // The column is attached to every error, empty when no validation error was reported.
    erro.setInvalidColumn(std::move(coluna),
                          textosColuna.size() > 1 ? textosColuna[1] : std::string());
    return erro;
}

DatabaseError ToDatabaseError(const FbException& e, const std::string& context) {
    return ToDatabaseError(e.getStatus(), context);
}

// A successful detach also releases the interface, so release is called only when detach fails, to
// drop the reference anyway; the closers below follow the same pattern.
void AttachmentCloser::operator()(IAttachment* a) const {
    if (!a) return;
    CheckStatusWrapper st(Master()->getStatus());
    a->detach(&st);
    if (st.getState() & IStatus::STATE_ERRORS) a->release();
    st.dispose();
}

// A transaction dropped through this pointer is rolled back, not committed.
void TransactionCloser::operator()(ITransaction* t) const {
    if (!t) return;
    CheckStatusWrapper st(Master()->getStatus());
    t->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS) t->release();
    st.dispose();
}

void StatementCloser::operator()(IStatement* s) const {
    if (!s) return;
    CheckStatusWrapper st(Master()->getStatus());
    s->free(&st);
    if (st.getState() & IStatus::STATE_ERRORS) s->release();
    st.dispose();
}

void ResultSetCloser::operator()(IResultSet* r) const {
    if (!r) return;
    CheckStatusWrapper st(Master()->getStatus());
    r->close(&st);
    if (st.getState() & IStatus::STATE_ERRORS) r->release();
    st.dispose();
}

// A blob dropped before it was closed is cancelled, discarding what was written to it.
void BlobCloser::operator()(IBlob* b) const {
    if (!b) return;
    CheckStatusWrapper st(Master()->getStatus());
    b->cancel(&st);
    if (st.getState() & IStatus::STATE_ERRORS) b->release();
    st.dispose();
}

// Started on first use and kept, so later calls return the same transaction for statements,
// cursors and blobs alike.
ITransaction* Connection::transaction() {
    if (!transaction_) {
        Status st;
        // Read committed with record versions, so that a transaction kept open for the whole
        // session still sees what others commit; no wait, so that a row locked by another
        // workstation fails at once (a duplicate key shows as a key violation) instead of
        // blocking the screen.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
        transaction_.reset(attachment_->startTransaction(st.get(), sizeof tpb, tpb));
    }
    return transaction_.get();
}

struct Statement::InputMessage {
    MetadataPtr metadata;
    std::vector<unsigned char> buffer;
};

// Prepares against the connection's transaction (starting it if needed) in dialect 3 and describes
// the output columns once, so each fetch only copies from fixed offsets; any engine failure
// becomes a DatabaseError whose context includes the SQL.
Statement::Statement(Connection& connection, const std::string& sql)
    : connection_(connection), sql_(sql) {
    Status st;
    try {
        stmt_.reset(connection_.attachment()->prepare(st.get(), connection_.transaction(), 0,
                                                      sql.c_str(), SQL_DIALECT_V6,
                                                      IStatement::PREPARE_PREFETCH_METADATA));
        statementType_ = stmt_->getType(st.get());
        output_.reset(stmt_->getOutputMetadata(st.get()));
        const unsigned n = output_->getCount(st.get());
        columns_.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            Column c;
            c.name = output_->getAlias(st.get(), i);
            c.field = output_->getField(st.get(), i);
            c.relation = output_->getRelation(st.get(), i);
            c.sqlType = output_->getType(st.get(), i);
            c.subType = output_->getSubType(st.get(), i);
            const int scale = output_->getScale(st.get(), i);
            // Kept as a positive count of decimal places; a NUMERIC(15,2) reports -2 and stores 2.
            c.scale = scale < 0 ? -scale : 0;
            c.type = typeOf(c.sqlType, c.subType, scale);
            if (c.type == ColumnType::Text || c.type == ColumnType::FixedChar) {
                // The size is in characters: a UTF8 VARCHAR(10) reports 40 bytes and gets 10.
                c.size = static_cast<int>(output_->getLength(st.get(), i)) /
                         bytesPerChar(output_->getCharSet(st.get(), i));
            }
            c.length = output_->getLength(st.get(), i);
            c.nullable = output_->isNullable(st.get(), i);
            c.offset = output_->getOffset(st.get(), i);
            c.nullOffset = output_->getNullOffset(st.get(), i);
            columns_.push_back(std::move(c));
        }
        // The output buffer follows output_'s layout and stays empty for statements that return no
        // columns.
        outBuffer_.resize(n ? output_->getMessageLength(st.get()) : 0);
        described_.reset(stmt_->getInputMetadata(st.get()));
        const unsigned np = described_->getCount(st.get());
        // Only each parameter's type, subtype and character set are kept here; buildInput asks
        // described_ for the rest when a null is passed.
        for (unsigned i = 0; i < np; ++i) {
            inputTypes_.push_back({described_->getType(st.get(), i),
                                   described_->getSubType(st.get(), i),
                                   described_->getCharSet(st.get(), i)});
        }
    } catch (const FbException& e) {
        throw ToDatabaseError(e, "Erro ao preparar o comando SQL:\n" + sql_);
    }
}

Statement::~Statement() = default;

// Builds the message in two passes, first the metadata and then the buffer at its offsets. The
// metadata follows each argument's own type, leaving conversion to the described parameter type to
// the server.
void Statement::buildInput(const std::vector<Value>& args, InputMessage& msg) {
    Status st;
    const unsigned n = static_cast<unsigned>(inputTypes_.size());
    // Arguments must match parameters one to one; a mismatch throws std::logic_error before any
    // server call.
    if (args.size() != n) {
        throw std::logic_error("Statement: " + std::to_string(args.size()) + " argument(s) for " +
                               std::to_string(n) + " parameter(s)");
    }
    // With no parameters, msg stays empty and callers pass null metadata and a null buffer.
    if (n == 0) return;
    auto* builder = Master()->getMetadataBuilder(st.get(), n);
    std::unique_ptr<IMetadataBuilder, ReleaseOnly<IMetadataBuilder>> guard(builder);
    std::vector<BlobPtr> blobs;
    std::vector<ISC_QUAD> blobIds(n);
    for (unsigned i = 0; i < n; ++i) {
        const Value& v = args[i];
        const auto& in = inputTypes_[i];
        // A null takes the described type unchanged, since only its null indicator is sent.
        if (IsNull(v)) {
            builder->setType(st.get(), i, described_->getType(st.get(), i));
            builder->setSubType(st.get(), i, described_->getSubType(st.get(), i));
            builder->setLength(st.get(), i, described_->getLength(st.get(), i));
            builder->setScale(st.get(), i, described_->getScale(st.get(), i));
            builder->setCharSet(st.get(), i, described_->getCharSet(st.get(), i));
        } else if (std::holds_alternative<std::int64_t>(v)) {
            builder->setType(st.get(), i, SQL_INT64);
            builder->setLength(st.get(), i, 8);
            builder->setScale(st.get(), i, 0);
        } else if (const auto* d = std::get_if<mdfe::Decimal>(&v)) {
            builder->setType(st.get(), i, SQL_INT64);
            builder->setLength(st.get(), i, 8);
            // A decimal goes as a scaled 64-bit integer: 12.34 at scale 2 is sent as units 1234
            // with scale -2.
            builder->setScale(st.get(), i, -d->scale());
        } else if (std::holds_alternative<double>(v)) {
            builder->setType(st.get(), i, SQL_DOUBLE);
            builder->setLength(st.get(), i, 8);
        } else if (std::holds_alternative<mdfe::DateTime>(v)) {
            builder->setType(st.get(), i, SQL_TIMESTAMP);
            builder->setLength(st.get(), i, 8);
        } else {
            const auto& s = std::get<std::string>(v);
            // Text bound to a blob parameter is sent as a blob of that parameter's subtype and
            // character set; other text goes as VARCHAR in UTF-8.
            if (in.sqlType == SQL_BLOB) {
                builder->setType(st.get(), i, SQL_BLOB);
                builder->setSubType(st.get(), i, in.subType);
                builder->setLength(st.get(), i, 8);
                builder->setCharSet(st.get(), i, in.charset);
            } else {
                // Longer texts are refused with a DatabaseError before anything reaches the
                // server.
                if (s.size() > 32765) {
                    throw DatabaseError(ErrorKind::Other, 0,
                                        "Texto longo demais para um parâmetro (" +
                                            std::to_string(s.size()) + " bytes).",
                                        "");
                }
                builder->setType(st.get(), i, SQL_VARYING);
                // The length is at least 1, so an empty string still gets a usable VARCHAR slot.
                builder->setLength(st.get(), i, static_cast<unsigned>(std::max<std::size_t>(s.size(), 1)));
                builder->setCharSet(st.get(), i, kCharsetUtf8);
            }
        }
    }
    msg.metadata.reset(builder->getMetadata(st.get()));
    msg.buffer.assign(msg.metadata->getMessageLength(st.get()), 0);
    unsigned char* buf = msg.buffer.data();
    for (unsigned i = 0; i < n; ++i) {
        const Value& v = args[i];
        // The null indicator becomes -1 for a null and 0 for a value.
        auto* null = reinterpret_cast<short*>(buf + msg.metadata->getNullOffset(st.get(), i));
        unsigned char* p = buf + msg.metadata->getOffset(st.get(), i);
        *null = IsNull(v) ? -1 : 0;
        if (IsNull(v)) continue;
        if (const auto* iv = std::get_if<std::int64_t>(&v)) {
            std::memcpy(p, iv, 8);
        } else if (const auto* d = std::get_if<mdfe::Decimal>(&v)) {
            const std::int64_t units = scaledUnits(*d, d->scale());
            std::memcpy(p, &units, 8);
        } else if (const auto* f = std::get_if<double>(&v)) {
            std::memcpy(p, f, 8);
        } else if (const auto* t = std::get_if<mdfe::DateTime>(&v)) {
            ISC_TIMESTAMP ts;
            toIsc(*t, ts.timestamp_date, ts.timestamp_time);
            std::memcpy(p, &ts, sizeof ts);
        } else {
            const auto& s = std::get<std::string>(v);
            if (inputTypes_[i].sqlType == SQL_BLOB) {
                // Text blobs are written as UTF-8 text.
                const bool text = inputTypes_[i].subType == 1;
                // The parameter block declares the text as UTF-8 on both sides, so text blobs are
                // stored without conversion; binary blobs get no block.
                const unsigned char bpb[] = {
                    isc_bpb_version1,
                    isc_bpb_source_type, 1, 1, isc_bpb_source_interp, 1, kCharsetUtf8,
                    isc_bpb_target_type, 1, 1, isc_bpb_target_interp, 1, kCharsetUtf8};
                // If a write throws, the pointer's closer cancels the half-written blob.
                BlobPtr blob(connection_.attachment()->createBlob(
                    st.get(), connection_.transaction(), &blobIds[i], text ? sizeof bpb : 0,
                    text ? bpb : nullptr));
                std::size_t done = 0;
                while (done < s.size()) {
                    // Written in pieces of at most 32768 bytes, so 70000 bytes go as 32768, 32768
                    // and 4464.
                    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(s.size() - done, 32768));
                    blob->putSegment(st.get(), chunk, s.data() + done);
                    done += chunk;
                }
                blob->close(st.get());
                (void)blob.release();  // closed and released by close()
                std::memcpy(p, &blobIds[i], sizeof(ISC_QUAD));
            } else {
                // VARCHAR layout is a 2-byte length followed by the bytes; the size check above
                // keeps the length within range.
                const auto len = static_cast<unsigned short>(s.size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, s.data(), s.size());
            }
        }
    }
}

// Decodes one column from a fetched or returned message using the offsets recorded at prepare
// time; a nonzero null indicator gives a null Value.
Value Statement::readColumn(const Column& c, const unsigned char* buffer) {
    if (*reinterpret_cast<const short*>(buffer + c.nullOffset) != 0) {
        return {};
    }
    const unsigned char* p = buffer + c.offset;
    const auto scaled = [&](std::int64_t units) -> Value {
        // e.g. a NUMERIC(15,2) stored as 12345 reads as the decimal 123.45.
        if (c.scale > 0) return mdfe::Decimal::fromUnits(units, c.scale);
        return units;
    };
    switch (c.sqlType) {
    case SQL_SHORT: { std::int16_t v; std::memcpy(&v, p, 2); return scaled(v); }
    case SQL_LONG: { std::int32_t v; std::memcpy(&v, p, 4); return scaled(v); }
    case SQL_INT64: { std::int64_t v; std::memcpy(&v, p, 8); return scaled(v); }
    case SQL_FLOAT: { float v; std::memcpy(&v, p, 4); return static_cast<double>(v); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: { double v; std::memcpy(&v, p, 8); return v; }
    // Booleans read as the whole numbers 0 or 1.
    case SQL_BOOLEAN: return static_cast<std::int64_t>(*p != 0);
    case SQL_VARYING: {
        unsigned short len; std::memcpy(&len, p, 2);
        return std::string(reinterpret_cast<const char*>(p + 2), len);
    }
    case SQL_TEXT: {
        std::size_t len = c.length;
        const char* s = reinterpret_cast<const char*>(p);
        while (len > 0 && s[len - 1] == ' ') --len;  // CHAR comes padded with blanks
        return std::string(s, len);
    }
    // A DATE reads as midnight of its day.
    case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, p, 4); return fromIsc(d, 0); }
    // A TIME reads on 1899-12-30, the day DateTime counts as zero.
    case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, p, 4); return fromIsc(kDaysFrom1858To1899, t); }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts; std::memcpy(&ts, p, sizeof ts);
        return fromIsc(ts.timestamp_date, ts.timestamp_time);
    }
    // The blob is read whole into one string in reads of up to 32768 bytes until getSegment
    // reports anything but data; closing it then also releases it.
    case SQL_BLOB: {
        Status st;
        ISC_QUAD id; std::memcpy(&id, p, sizeof id);
        BlobPtr blob(connection_.attachment()->openBlob(st.get(), connection_.transaction(), &id, 0, nullptr));
        std::string out;
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            const int r = blob->getSegment(st.get(), sizeof chunk, chunk, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
                out.append(chunk, got);
            } else {
                break;
            }
        }
        blob->close(st.get());
        (void)blob.release();
        return out;
    }
    default: return {};
    }
}

// Fetches into the shared output buffer, so each fetch overwrites the last. Any result other than
// RESULT_OK, such as the end of data, gives false and leaves row untouched.
bool Statement::fetchRow(IResultSet* rs, std::vector<Value>& row) {
    Status st;
    if (rs->fetchNext(st.get(), outBuffer_.data()) != IStatus::RESULT_OK) return false;
    row.clear();
    row.reserve(columns_.size());
    for (const auto& c : columns_) row.push_back(readColumn(c, outBuffer_.data()));
    return true;
}

// Rows arrive in output_'s layout, which readColumn's offsets expect. The cursor keeps a reference
// to this statement, so the statement must outlive it.
std::unique_ptr<Cursor> Statement::openCursor(const std::vector<Value>& args) {
    Status st;
    try {
        InputMessage in;
        buildInput(args, in);
        ResultSetPtr rs(stmt_->openCursor(st.get(), connection_.transaction(), in.metadata.get(),
                                          in.buffer.empty() ? nullptr : in.buffer.data(),
                                          output_.get(), 0));
        return std::unique_ptr<Cursor>(new Cursor(*this, std::move(rs)));
    } catch (const FbException& e) {
        throw ToDatabaseError(e, "");
    }
}

Cursor::~Cursor() = default;

// At the end the result set is closed and the pointer released, so later calls return false at
// once. After an error the pointer is reset, so the closer runs before the DatabaseError is
// thrown.
bool Cursor::next(std::vector<Value>& row) {
    if (!rs_) return false;
    try {
        if (statement_.fetchRow(rs_.get(), row)) return true;
        Status st;
        rs_->close(st.get());
        (void)rs_.release();
        return false;
    } catch (const FbException& e) {
        rs_.reset();
        throw ToDatabaseError(e, "");
    }
}

// SELECTs run through a cursor, passing each row to onRow when one is given and returning the
// number of rows. Other statements are executed once, any single output row goes to onRow, and the
// affected-record count is returned.
std::uint64_t Statement::run(const std::vector<Value>& args,
                             const std::function<void(std::vector<Value>&&)>& onRow) {
    Status st;
    try {
        const bool isSelect = statementType_ == isc_info_sql_stmt_select ||
                              statementType_ == isc_info_sql_stmt_select_for_upd;
        if (isSelect) {
            const std::unique_ptr<Cursor> cursor = openCursor(args);
            std::uint64_t count = 0;
            std::vector<Value> row;
            while (cursor->next(row)) {
                ++count;
                if (onRow) onRow(std::move(row));
            }
            return count;
        }
        InputMessage in;
        buildInput(args, in);
        ITransaction* tra = connection_.transaction();
        stmt_->execute(st.get(), tra, in.metadata.get(), in.buffer.empty() ? nullptr : in.buffer.data(),
                       columns_.empty() ? nullptr : output_.get(),
                       columns_.empty() ? nullptr : outBuffer_.data());
        // A non-SELECT statement returns at most one row, which execute leaves in outBuffer_.
        if (!columns_.empty() && onRow) {
            std::vector<Value> row;
            for (const auto& c : columns_) row.push_back(readColumn(c, outBuffer_.data()));
            onRow(std::move(row));
        }
        return stmt_->getAffectedRecords(st.get());
    } catch (const FbException& e) {
        throw ToDatabaseError(e, "");
    }
}

} // namespace varmet::data::fb
