/*
 * Opens, creates, drops and closes the program's Firebird attachment through the client library's
 * dispatcher, and runs its single transaction, with Command as a small prepared statement over it.
 * Both open and create first close any previous attachment, store the parameters and empty the
 * primary-key cache, then attach with a parameter block from buildDpb. Commands and datasets
 * register as ConnectionClient: before the attachment or transaction goes away, each registered
 * client is told, so it lets go of its statements and cursors first. A Command is prepared on its
 * first execute, and it is prepared again only after setSql or a connection close.
 */
#include "data/Connection.h"

#include "data/Command.h"
#include "data/SinaisEncerramento.h"
#include "data/SqlText.h"
#include "data/fb/Fb.h"

#include <ibase.h>

#include <algorithm>
#include <map>

using namespace Firebird;

namespace varmet::data {

// State behind Connection. clients holds pointers the connection does not own. keys caches
// primary-key columns by upper-cased table name, and it is emptied on every open and create.
struct Connection::Impl {
    fb::Connection fb;
    ConnectionParams params;
    std::vector<ConnectionClient*> clients;
    std::map<std::string, std::vector<std::string>> keys;
};

namespace {

// Builds the database parameter block. It always sets the user name and the UTF8 connection
// character set, and sets the password only when one is given. Example: creating=true gives UTF8
// storage, dialect 3, 8192-byte pages and forced writes 0, while open(params, true) gives forced
// writes 1 instead.
std::vector<unsigned char> buildDpb(const ConnectionParams& p, bool creating, bool forcedWrites = false) {
    fb::Status st;
    IXpbBuilder* dpb = fb::Util()->getXpbBuilder(st.get(), IXpbBuilder::DPB, nullptr, 0);
    std::unique_ptr<IXpbBuilder, fb::DisposeOnly<IXpbBuilder>> guard(dpb);
    dpb->insertString(st.get(), isc_dpb_user_name, p.userName.c_str());
    if (!p.password.empty()) {
        dpb->insertString(st.get(), isc_dpb_password, p.password.c_str());
    }
    dpb->insertString(st.get(), isc_dpb_lc_ctype, "UTF8");
    if (p.protocol == Protocol::Local) {
        // The embedded engine only: never fall back to a server on this machine.
        dpb->insertString(st.get(), isc_dpb_config, "Providers=Engine12");
    }
    if (forcedWrites) {
        dpb->insertInt(st.get(), isc_dpb_force_write, 1);
    }
    if (creating) {
        dpb->insertString(st.get(), isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(st.get(), isc_dpb_sql_dialect, 3);
        dpb->insertInt(st.get(), isc_dpb_page_size, 8192);
        // Building the schema writes many pages; synchronous writes are switched on once it is
        // done (Connection::setForcedWrites).
        dpb->insertInt(st.get(), isc_dpb_force_write, 0);
    }
    // The bytes are copied into the returned vector because the guard disposes of the builder, and
    // with it its buffer, when the function returns.
    const unsigned char* b = dpb->getBuffer(st.get());
    return {b, b + dpb->getBufferLength(st.get())};
}

} // namespace

Connection::Connection() : impl_(std::make_unique<Impl>()) {}

// close() first gives each client connectionClosing. Any client still registered then gets
// connectionDestroyed, so it stops using this object. Each loop runs over a copy of the list, so a
// client that unregisters during its callback does not invalidate the iteration.
Connection::~Connection() {
    close();
    for (auto* c : std::vector<ConnectionClient*>(impl_->clients)) c->connectionDestroyed();
}

void Connection::open(const ConnectionParams& params) { open(params, false); }

// The parameters are stored before the attach, so params() reports the last attempt even when it
// fails. The dispatcher is released by its guard once the attachment exists or the attach has
// thrown.
void Connection::open(const ConnectionParams& params, bool switchOnForcedWrites) {
    close();
    impl_->params = params;
    impl_->keys.clear();
    fb::Status st;
    try {
        const auto dpb = buildDpb(params, false, switchOnForcedWrites);
        IProvider* provider = fb::Master()->getDispatcher();
        std::unique_ptr<IProvider, fb::ReleaseOnly<IProvider>> guard(provider);
        impl_->fb.attachment_.reset(provider->attachDatabase(
            st.get(), params.attachString().c_str(), static_cast<unsigned>(dpb.size()), dpb.data()));
        SinaisEncerramento::Reassumir();  // the client library took SIGTERM and SIGINT
    } catch (const FbException& e) {
        // The message names the database through describe(), which holds no password.
        throw fb::ToDatabaseError(
            e, "Não foi possível conectar ao banco de dados \"" + params.describe() + "\".");
    }
}

void Connection::open(const config::TconfigINI& config) {
    // A configuration that names no database, or a local database not created yet, is told
    // as such instead of as a connection failure on an odd path.
    std::string erro = ErroConfiguracao(config);
    // The parameters are built even when the configuration check has already failed. Only the
    // first error found, configuration before local file, is thrown.
    const ConnectionParams params = ParametrosConexao(config);
    if (erro.empty()) erro = ErroBancoLocal(params);
    if (!erro.empty()) {
        // The connection is left detached when the configuration is refused, just as a failed
        // connect would leave it.
        close();
        throw DatabaseError(ErrorKind::Other, 0, erro, {});
    }
    open(params);
}

// Follows the same steps as open, but calls createDatabase with the creating parameter block, so
// the new database starts with forced writes off.
void Connection::create(const ConnectionParams& params) {
    close();
    impl_->params = params;
    impl_->keys.clear();
    fb::Status st;
    try {
        const auto dpb = buildDpb(params, true);
        IProvider* provider = fb::Master()->getDispatcher();
        std::unique_ptr<IProvider, fb::ReleaseOnly<IProvider>> guard(provider);
        impl_->fb.attachment_.reset(provider->createDatabase(
            st.get(), params.attachString().c_str(), static_cast<unsigned>(dpb.size()), dpb.data()));
        SinaisEncerramento::Reassumir();
    } catch (const FbException& e) {
        throw fb::ToDatabaseError(
            e, "Não foi possível criar o banco de dados \"" + params.describe() + "\".");
    }
}

// The order matters. Clients free their statements while the attachment still exists, then the
// transaction is rolled back, and only then does the attachment detach.
void Connection::close() {
    if (!impl_->fb.attached()) return;
    for (auto* c : std::vector<ConnectionClient*>(impl_->clients)) c->connectionClosing();
    impl_->fb.transaction_.reset();  // rolls back
    impl_->fb.attachment_.reset();   // detaches
}

// Clients are told and the transaction is dropped before the drop is attempted. If the drop fails,
// the attachment is still let go of, so the connection ends detached and the error is thrown.
void Connection::dropDatabase() {
    if (!impl_->fb.attached()) return;
    for (auto* c : std::vector<ConnectionClient*>(impl_->clients)) c->connectionClosing();
    impl_->fb.transaction_.reset();
    fb::Status st;
    try {
        impl_->fb.attachment_->dropDatabase(st.get());
        (void)impl_->fb.attachment_.release();  // released by a successful drop
    } catch (const FbException& e) {
        impl_->fb.attachment_.reset();
        throw fb::ToDatabaseError(e, "Não foi possível remover o banco de dados.");
    }
}

bool Connection::connected() const { return impl_->fb.attached(); }
const ConnectionParams& Connection::params() const { return impl_->params; }
bool Connection::inTransaction() const { return impl_->fb.inTransaction(); }

namespace {
// Throws an Other error with code 0 when no attachment exists. Every transaction and catalogue
// call begins with this check.
void requireConnected(const Connection& c) {
    if (!c.connected()) {
        throw DatabaseError(ErrorKind::Other, 0, "Não há conexão com o banco de dados.", "");
    }
}
} // namespace

// When no transaction has started yet, there is nothing to commit and the call returns. Clients
// are not told, because the transaction stays open.
void Connection::CommitRetaining() {
    requireConnected(*this);
    if (!impl_->fb.transaction_) return;
    fb::Status st;
    try {
        impl_->fb.transaction_->commitRetaining(st.get());
    } catch (const FbException& e) {
        throw fb::ToDatabaseError(e, "");
    }
}

void Connection::RollbackRetaining() {
    requireConnected(*this);
    if (!impl_->fb.transaction_) return;
    fb::Status st;
    try {
        impl_->fb.transaction_->rollbackRetaining(st.get());
    } catch (const FbException& e) {
        throw fb::ToDatabaseError(e, "");
    }
}

// Clients hear transactionEnding before the commit, so a dataset can read the rows its cursor
// still holds. The handle is released only after a successful commit. A failed commit keeps the
// transaction, so a Rollback can still follow.
void Connection::Commit() {
    requireConnected(*this);
    if (!impl_->fb.transaction_) return;
    for (auto* c : std::vector<ConnectionClient*>(impl_->clients)) c->transactionEnding();
    fb::Status st;
    try {
        impl_->fb.transaction_->commit(st.get());
        (void)impl_->fb.transaction_.release();
    } catch (const FbException& e) {
        throw fb::ToDatabaseError(e, "");
    }
}

// Unlike Commit, a failed rollback still lets go of the transaction handle, so inTransaction turns
// false either way.
void Connection::Rollback() {
    requireConnected(*this);
    if (!impl_->fb.transaction_) return;
    for (auto* c : std::vector<ConnectionClient*>(impl_->clients)) c->transactionEnding();
    fb::Status st;
    try {
        impl_->fb.transaction_->rollback(st.get());
        (void)impl_->fb.transaction_.release();
    } catch (const FbException& e) {
        impl_->fb.transaction_.reset();
        throw fb::ToDatabaseError(e, "");
    }
}

// Each call builds a temporary Command, which registers with this connection, prepares the
// statement, binds the named values and unregisters when it is destroyed. Nothing is cached
// between calls.
std::uint64_t Connection::execute(const std::string& sql,
                                  const std::vector<std::pair<std::string, Value>>& params) {
    Command cmd(*this, sql);
    for (const auto& [name, value] : params) cmd.setParam(name, value);
    return cmd.execute();
}

// The name is upper-cased before it is compared with the catalogue. A count above zero from the
// probe means the relation exists.
bool Connection::tableExists(const std::string& table) {
    requireConnected(*this);
    fb::Statement stmt(impl_->fb,
                       "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
    return stmt.run({Value(UpperAscii(table))}) > 0;
}

// Cached per upper-cased name. For example, "orders" and "ORDERS" share one entry, so the
// catalogue is queried once per table per connection.
const std::vector<std::string>& Connection::primaryKey(const std::string& table) {
    requireConnected(*this);
    const std::string name = UpperAscii(table);
    if (auto it = impl_->keys.find(name); it != impl_->keys.end()) return it->second;
    fb::Statement stmt(impl_->fb,
                       "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                       "WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "ORDER BY S.RDB$FIELD_POSITION");
    std::vector<std::string> key;
    stmt.run({Value(name)}, [&](std::vector<Value>&& row) {
        key.push_back(PlainText(row[0]));
    });
    // An empty result, meaning a table without a primary key, is cached too. The reference stays
    // valid because map entries do not move until keys is cleared on the next open or create.
    return impl_->keys[name] = std::move(key);
}

// Throws when detached, so callers that prepare statements through fb() fail with the same message
// as the other calls.
fb::Connection& Connection::fb() {
    requireConnected(*this);
    return impl_->fb;
}

// No duplicate check is made. removeClient erases every occurrence of the client.
void Connection::addClient(ConnectionClient& client) { impl_->clients.push_back(&client); }

void Connection::removeClient(ConnectionClient& client) {
    auto& v = impl_->clients;
    v.erase(std::remove(v.begin(), v.end(), &client), v.end());
}

// ---- Command ----

Command::Command(Connection& connection, std::string sql) : connection_(&connection) {
    // Registers first, so the connection can reach this command before any statement exists.
    // setSql leaves the command unprepared.
    connection_->addClient(*this);
    setSql(std::move(sql));
}

// The statement is freed before the command unregisters. After connectionDestroyed, connection_ is
// null and there is no one to unregister from.
Command::~Command() {
    statement_.reset();
    if (connection_) connection_->removeClient(*this);
}

// Dropping the prepared statement and the parameter order makes the next execute parse and prepare
// the new text. Parameter values set earlier are kept.
void Command::setSql(std::string sql) {
    statement_.reset();
    sql_ = std::move(sql);
    order_.clear();
}

// Parses sql_ again on each call, independent of whether it has been prepared.
std::vector<std::string> Command::paramNames() const { return ParseNamedParameters(sql_).names; }

// Names are stored upper-cased, so ":Nome" and setParam("NOME", ...) meet.
void Command::setParam(const std::string& name, Value value) {
    params_[UpperAscii(name)] = std::move(value);
}

// A name that was never set yields a default Value.
Value Command::param(const std::string& name) const {
    auto it = params_.find(UpperAscii(name));
    return it == params_.end() ? Value{} : it->second;
}

// Prepares lazily. ParseNamedParameters turns the named marks into positional ones, and order_
// keeps the names in mark order. Arguments are then taken from params_ in that order on every run.
std::uint64_t Command::execute() {
    if (!connection_) {
        throw DatabaseError(ErrorKind::Other, 0, "Não há conexão com o banco de dados.", "");
    }
    if (!statement_) {
        auto parsed = ParseNamedParameters(sql_);
        statement_ = std::make_unique<fb::Statement>(connection_->fb(), parsed.positional);
        order_ = std::move(parsed.order);
    }
    std::vector<Value> args;
    args.reserve(order_.size());
    for (const auto& name : order_) args.push_back(param(name));
    return statement_->run(args);
}

// Lets go of the prepared statement while the attachment still exists. The next execute prepares
// again if the connection is reopened.
void Command::connectionClosing() { statement_.reset(); }

// With connection_ null, execute throws the no-connection error and the destructor skips
// removeClient.
void Command::connectionDestroyed() {
    statement_.reset();
    connection_ = nullptr;
}

} // namespace varmet::data
