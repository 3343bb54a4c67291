/*
 * Maps the named settings of the workstation's configuration file to keys in its sections, each
 * with a default used when the key is absent. TconfigINIconexao gets its owner TconfigINI at
 * construction and reaches the file only through it. As a result, every getter and setter of both
 * classes goes to the same IniFile, which reads or rewrites the file at each call.
 */
#include "config/ConfigINI.h"

#include "config/ProgramFolder.h"

namespace varmet::config {

namespace {
constexpr const char* kBanco = "BANCO";
constexpr const char* kConfig = "CONFIG";
} // namespace

// The file is not required to exist: reading a missing file yields the defaults.
std::filesystem::path ConfigFilePath() { return ProgramFolder() / "MDFe" / "Config_mdfe.ini"; }

std::string TconfigINIconexao::Server() const { return owner().readString(kBanco, "SERVER", ""); }
std::string TconfigINIconexao::Server_Port() const {
    // The port stays as text; "3050" when PORTA is absent.
    return owner().readString(kBanco, "PORTA", "3050");
}
std::string TconfigINIconexao::LocalBanco() const {
    return owner().readString(kBanco, "SERVER_PATH", "");
}
std::string TconfigINIconexao::UserName() const {
    return owner().readString(kBanco, "USER_NAME", "SYSDBA");
}
std::string TconfigINIconexao::Password() const {
    return owner().readString(kBanco, "PASSWORD", "");
}
void TconfigINIconexao::setServer(const std::string& value) {
    owner().writeString(kBanco, "SERVER", value);
}
void TconfigINIconexao::setServer_Port(const std::string& value) {
    owner().writeString(kBanco, "PORTA", value);
}

// conexao_ holds a reference to *this, and the unique_ptr member ties its lifetime to the owner it
// refers to.
TconfigINI::TconfigINI(std::filesystem::path file)
    : IniFile(std::move(file)), conexao_(std::make_unique<TconfigINIconexao>(*this)) {}

TconfigINI::~TconfigINI() = default;

int TconfigINI::GetWindowWidth() const { return readInteger(kConfig, "FormPrincipalWidth", 1200); }
int TconfigINI::GetWindowHeigth() const { return readInteger(kConfig, "FormPrincipalHeigth", 768); }
TWindowState TconfigINI::GetWindowState() const {
    // Only exact "Normal" gives a normal window; a missing key reads as "Maximizado", and that or
    // any other text maximises.
    return readString(kConfig, "FormWindowState", "Maximizado") == "Normal"
               ? TWindowState::wsNormal
               : TWindowState::wsMaximized;
}

// readBool goes through readInteger, so any non-zero number is true, and text that is not a number
// falls back to false.
bool TconfigINI::MDFEInserirDefault() const { return readBool("MDFE", "InserirDefault", false); }
void TconfigINI::setMDFEInserirDefault(bool value) { writeBool("MDFE", "InserirDefault", value); }

std::string TconfigINI::EMAILcontabilidade() const {
    return readString("XML", "EmailContabilidade", "");
}
void TconfigINI::setEMAILcontabilidade(const std::string& value) {
    writeString("XML", "EmailContabilidade", value);
}

} // namespace varmet::config
