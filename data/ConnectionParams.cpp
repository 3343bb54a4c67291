/*
 * Turns the configuration file's connection section into ConnectionParams and checks, before any
 * connect, that the file names a database. ParametrosConexao reads the keys, and attachString
 * composes what the client library attaches to. ErroConfiguracao and ErroBancoLocal return a
 * message to show, or an empty string when there is nothing to report.
 */
#include "data/ConnectionParams.h"

#include "config/ConfigINI.h"
#include "config/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace varmet::data {

// Example: server "db1", port "3050", database "/data/x.fdb" gives "db1/3050:/data/x.fdb". An
// empty port gives "db1:/data/x.fdb", and local mode gives the path alone.
std::string ConnectionParams::attachString() const {
    if (protocol == Protocol::Local) {
        return database;
    }
    return port.empty() ? server + ":" + database : server + "/" + port + ":" + database;
}

// The port, user and password are read in both modes, though in local mode attachString ignores
// the port.
ConnectionParams ParametrosConexao(const config::TconfigINI& config) {
    const auto& conexao = config.Conexao();
    ConnectionParams p;
    const std::string server = conexao.Server();
    p.port = conexao.Server_Port();
    p.userName = conexao.UserName();
    p.password = conexao.Password();
    // The comparison is exact and case-sensitive, so "local" selects TCP/IP to a host of that
    // name.
    if (server == "LOCAL") {
        p.protocol = Protocol::Local;
        p.server.clear();
        p.database = (config::ProgramFolder() / "MDFe" / "Dados" / "MDFE.FDB").string();
    } else {
        p.protocol = Protocol::TcpIp;
        p.server = server;
        p.database = conexao.LocalBanco();
    }
    return p;
}

namespace {

constexpr const char* kSecaoServidor =
    "veja a seção \"Server mode\" do README (SERVER, PORTA, SERVER_PATH, USER_NAME e PASSWORD "
    "do servidor Firebird)";

std::string Aspas(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

// True for an empty string and for one made only of spaces and tabs, for example "  \t". Other
// whitespace counts as content.
bool Vazio(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

} // namespace

// Checks in this order: the file, then SERVER, then SERVER_PATH when not local, and returns the
// first problem found.
std::string ErroConfiguracao(const config::TconfigINI& config) {
    const auto& arquivo = config.fileName();
    std::error_code ec;
    // The error_code overload does not throw. A path that cannot be examined is reported as a
    // missing file.
    if (!std::filesystem::is_regular_file(arquivo, ec)) {
        return "O arquivo de configuração " + Aspas(arquivo) +
               " não existe.\r\n\r\nCrie-o com a seção [BANCO]:\r\n"
               "- para o banco de dados local, a linha SERVER=LOCAL e depois o comando "
               "\"varmet-db criar\", que cria o banco em MDFe/Dados/MDFE.FDB;\r\n"
               "- para um servidor, " +
               std::string(kSecaoServidor) + ".";
    }
    const auto& conexao = config.Conexao();
    const std::string server = conexao.Server();
    if (Vazio(server)) {
        return "A chave SERVER da seção [BANCO] do arquivo de configuração " + Aspas(arquivo) +
               " está vazia.\r\n\r\nInforme SERVER=LOCAL para o banco de dados local, ou o "
               "endereço do servidor Firebird: " +
               std::string(kSecaoServidor) + ".";
    }
    if (server != "LOCAL" && Vazio(conexao.LocalBanco())) {
        return "A chave SERVER_PATH da seção [BANCO] do arquivo de configuração " +
               Aspas(arquivo) + " está vazia.\r\n\r\nInforme o caminho do banco de dados no "
               "servidor \"" + server + "\" (por exemplo /var/lib/firebird/3.0/data/MDFE.FDB); " +
               std::string(kSecaoServidor) + ".";
    }
    return {};
}

std::string ErroBancoLocal(const ConnectionParams& params) {
    std::error_code ec;
    // For TCP/IP nothing is checked here, because the file lives on the server. In local mode a
    // failed existence check is reported as a missing database.
    if (params.protocol != Protocol::Local || std::filesystem::exists(params.database, ec)) {
        return {};
    }
    return "O banco de dados local " + Aspas(params.database) +
           " não existe.\r\n\r\nCrie-o com o comando \"varmet-db criar\", na pasta do programa.";
}

} // namespace varmet::data
