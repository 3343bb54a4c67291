#pragma once

#include "config/IniFile.h"

#include <filesystem>
#include <memory>
#include <string>

namespace varmet::config {

class TconfigINI;

// The file "MDFe/Config_mdfe.ini" under the program folder.
std::filesystem::path ConfigFilePath();

// Base of the parts of the configuration file: reads and writes through its owner.
class TConfigINIBase {
public:
    explicit TConfigINIBase(TconfigINI& owner) : owner_(owner) {}
    virtual ~TConfigINIBase() = default;
    TConfigINIBase(const TConfigINIBase&) = delete;
    TConfigINIBase& operator=(const TConfigINIBase&) = delete;

protected:
    TconfigINI& owner() const { return owner_; }

private:
    TconfigINI& owner_;  // not owned
};

// The database-connection part, section BANCO. Every getter reads the file when called.
class TconfigINIconexao : public TConfigINIBase {
public:
    using TConfigINIBase::TConfigINIBase;

    std::string Server() const;       // SERVER, default empty; exactly "LOCAL" = embedded
    std::string Server_Port() const;  // PORTA, default "3050"
    std::string LocalBanco() const;   // SERVER_PATH, default empty
    std::string UserName() const;     // USER_NAME, default "SYSDBA"
    // PASSWORD, default empty (no password is built into the program). Never show or log it.
    std::string Password() const;

    void setServer(const std::string& value);
    void setServer_Port(const std::string& value);
};

// How the main window opens.
enum class TWindowState { wsNormal, wsMaximized };

// The workstation's configuration file. One process-wide instance is created at start-up
// (with ConfigFilePath()); tests create their own on a file of their choice.
class TconfigINI : public IniFile {
public:
    explicit TconfigINI(std::filesystem::path file = ConfigFilePath());
    ~TconfigINI() override;

    TconfigINIconexao& Conexao() const { return *conexao_; }

    int GetWindowWidth() const;   // CONFIG/FormPrincipalWidth, default 1200
    int GetWindowHeigth() const;  // CONFIG/FormPrincipalHeigth, default 768
    // CONFIG/FormWindowState: exactly "Normal" gives a normal window, anything else maximised.
    TWindowState GetWindowState() const;

    bool MDFEInserirDefault() const;  // MDFE/InserirDefault, default false
    void setMDFEInserirDefault(bool value);

    std::string EMAILcontabilidade() const;  // XML/EmailContabilidade, default empty
    void setEMAILcontabilidade(const std::string& value);

private:
    std::unique_ptr<TconfigINIconexao> conexao_;
};

} // namespace varmet::config
