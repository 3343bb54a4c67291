#include "data/ConnectionParams.h"

#include "config/ConfigINI.h"
#include "config/ProgramFolder.h"

namespace varmet::data {

std::string ConnectionParams::attachString() const {
    if (protocol == Protocol::Local) {
        return database;
    }
    return port.empty() ? server + ":" + database : server + "/" + port + ":" + database;
}

ConnectionParams ParametrosConexao(const config::TconfigINI& config) {
    const auto& conexao = config.Conexao();
    ConnectionParams p;
    const std::string server = conexao.Server();
    p.port = conexao.Server_Port();
    p.userName = conexao.UserName();
    p.password = conexao.Password();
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

} // namespace varmet::data
