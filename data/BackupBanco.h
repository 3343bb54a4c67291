#pragma once

// A database backup through the Firebird backup service (Services API), with the service's
// verbose progress lines.

#include <functional>
#include <string>

namespace varmet::config {
class TconfigINI;
}

namespace varmet::data {

struct ParametrosBackup {
    // Host of the service manager; empty: the embedded service manager of this process (the
    // database opened in local mode).
    std::string host;
    std::string banco; // the database as the service sees it
    std::string usuario;
    std::string senha;   // never shown or logged
    std::string arquivo; // the backup file (written by the service)
};

// From the configuration file: SERVER exactly "LOCAL" gives the embedded service on the
// program folder's database file (the database the connection opens in local mode); otherwise
// the service of SERVER (its default service port; PORTA is not used) on SERVER_PATH. The
// database login is USER_NAME / PASSWORD.
ParametrosBackup ParametrosBackupDaConfiguracao(const config::TconfigINI& config,
                                                const std::string& arquivo);

// Runs the backup and calls `linha` with every progress line of the service, in order. A
// failure of the service throws DatabaseError.
void ExecutarBackup(const ParametrosBackup& parametros,
                    const std::function<void(const std::string&)>& linha);

} // namespace varmet::data
