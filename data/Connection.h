#pragma once

#include "data/ConnectionParams.h"
#include "data/DatabaseError.h"
#include "data/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace varmet::config {
class TconfigINI;
}

namespace varmet::data {

namespace fb {
class Connection;
}

// Something that holds server resources of a connection (prepared statements): told before the
// connection closes, so that it frees them while the attachment still exists.
class ConnectionClient {
public:
    virtual void connectionClosing() = 0;
    virtual void connectionDestroyed() = 0;
    // The pending transaction is about to finish (Commit, Rollback): its cursors close with it.
    virtual void transactionEnding() {}

protected:
    ~ConnectionClient() = default;
};

// The one connection of the program to its Firebird database (client library, OO API).
//
// Character set UTF8. One transaction (read committed, record versions, no wait): it is started
// when a statement first needs it and never finished automatically. CommitRetaining and
// RollbackRetaining make the pending work durable or undo it while keeping the transaction open;
// Commit and Rollback finish it (a later statement starts a new one). Closing the connection
// rolls back what was never committed.
//
// Errors are thrown as DatabaseError: ErrorKind from the server's status vector, what() a
// Portuguese text with the server's reason, serverMessage() the server's text alone. The password
// never appears in a message.
//
// Datasets and commands register with their connection; closing it closes them first. A
// connection must outlive its datasets or be destroyed after closing them (both are safe).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database (closing a previous one first).
    void open(const ConnectionParams& params);
    // Same, switching the database's synchronous writes on (create() builds without them).
    void open(const ConnectionParams& params, bool switchOnForcedWrites);
    // Runs the connection set-up (ParametrosConexao) on the configuration file, then opens.
    // A configuration that names no database (ErroConfiguracao) or a local database file not
    // created yet (ErroBancoLocal) fails with that message before any attempt to connect.
    void open(const config::TconfigINI& config);
    // Creates the database (UTF8, dialect 3, page size 8 KiB, synchronous writes off until the
    // next open(params, true)) and stays connected to it. Fails
    // when the file already exists.
    void create(const ConnectionParams& params);
    // Closes datasets and commands of this connection, rolls back what was never committed and
    // detaches. Does nothing when not connected.
    void close();
    // Drops (deletes) the connected database and disconnects.
    void dropDatabase();

    bool connected() const;
    // The parameters of the current (or last) connection. Holds the password: never log it.
    const ConnectionParams& params() const;

    bool inTransaction() const;
    void CommitRetaining();
    void RollbackRetaining();
    void Commit();
    void Rollback();

    // Runs one statement with named parameters (":NAME", matched without regard to case) in the
    // pending transaction; returns the rows changed.
    std::uint64_t execute(const std::string& sql,
                          const std::vector<std::pair<std::string, Value>>& params = {});
    // True when the table (or view) exists.
    bool tableExists(const std::string& table);
    // Primary-key columns of a table, in key order (cached per connection).
    const std::vector<std::string>& primaryKey(const std::string& table);

    // Internal to the data layer.
    fb::Connection& fb();
    void addClient(ConnectionClient& client);
    void removeClient(ConnectionClient& client);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace varmet::data
