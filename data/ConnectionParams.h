#pragma once

#include <string>

namespace varmet::config {
class TconfigINI;
}

namespace varmet::data {

// How the connection reaches the database.
enum class Protocol {
    Local,  // the database file opened by the embedded engine, in this process (no server)
    TcpIp,  // a Firebird server over TCP/IP
};

// The parameters of the connection, as the connection set-up fills them.
struct ConnectionParams {
    Protocol protocol = Protocol::Local;
    std::string server;    // host name or address; empty in local mode
    std::string port;      // TCP port as text ("3050")
    std::string database;  // file path (local) or path/alias as the server sees it
    std::string userName;
    std::string password;  // never shown or logged

    // What the client library attaches to: the file path in local mode,
    // "SERVER/PORTA:DATABASE" over TCP/IP ("SERVER:DATABASE" when the port is empty).
    std::string attachString() const;
    // Where the database is, for messages: like attachString(); never carries the password.
    std::string describe() const { return attachString(); }
};

// The connection set-up, run immediately before every connect: reads SERVER, PORTA,
// SERVER_PATH, USER_NAME and PASSWORD from the configuration file. SERVER exactly "LOCAL" gives
// the local protocol with the database "MDFe/Dados/MDFE.FDB" under the program folder (SERVER_PATH
// is ignored); anything else gives TCP/IP to SERVER on PORTA with SERVER_PATH.
ConnectionParams ParametrosConexao(const config::TconfigINI& config);

// What keeps the configuration file from naming a database, as the message a person reads: the
// file missing, SERVER empty, or SERVER_PATH empty for a server; each says which file or key and
// how to put it right (the README's server section, "varmet-db criar"). Empty when the file
// names a database.
std::string ErroConfiguracao(const config::TconfigINI& config);

// The local database file missing (local mode only), with how to create it; empty otherwise.
std::string ErroBancoLocal(const ConnectionParams& params);

} // namespace varmet::data
