/*
 * Checks the program's INI configuration: where the file lives, the default for each setting when
 * the file or key is absent, the rules for reading keys, sections, quotes and repeats, and writes
 * that reach the disk at once while keeping the rest of the file. Each test gets its own temporary
 * program folder and writes the file there before building TconfigINI, which rereads the file on
 * every call. IniText covers the same parsing on text held in memory.
 */
#include "config/ConfigINI.h"
#include "config/IniText.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace varmet::config;
using varmet::testing::ReadFile;
using varmet::testing::TempProgramFolder;

namespace {

// Keeps only the permission bits, e.g. a regular file with mode 0100644 gives 0644; a failed stat
// leaves st zeroed and gives 0.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(ConfigINI, MissingFileGivesEveryDefault) {
    TempProgramFolder home;
    const TconfigINI ini;  // MDFe/ does not even exist
    // The path is MDFe/Config_mdfe.ini under the program folder, reported even when the file is
    // absent.
    EXPECT_EQ(ini.fileName(), home.path() / "MDFe" / "Config_mdfe.ini");
    EXPECT_EQ(ini.Conexao().Server(), "");
    EXPECT_EQ(ini.Conexao().Server_Port(), "3050");
    EXPECT_EQ(ini.Conexao().LocalBanco(), "");
    EXPECT_EQ(ini.Conexao().UserName(), "SYSDBA");
    EXPECT_EQ(ini.Conexao().Password(), "");  // no password built into the program
    EXPECT_EQ(ini.GetWindowWidth(), 1200);
    EXPECT_EQ(ini.GetWindowHeigth(), 768);
    EXPECT_EQ(ini.GetWindowState(), TWindowState::wsMaximized);
    EXPECT_FALSE(ini.MDFEInserirDefault());
    EXPECT_EQ(ini.EMAILcontabilidade(), "");
}

TEST(ConfigINI, ReadsWithPrivateProfileRules) {
    TempProgramFolder home;
    // Byte-order mark, CRLF, names in other cases, blanks and quotes around values, comments,
    // a repeated key (the first wins) and a key outside any section (ignored).
    home.writeConfig("\xEF\xBB\xBF" "SERVER=ignored\r\n; comment\r\n[banco]\r\n"
                     "  server =  LOCAL  \r\nPorta=\"3051\"\r\nporta=9999\r\n"
                     "Server_Path='C:\\dados\\x.fdb'\r\n[Config]\r\nformprincipalwidth=800\r\n"
                     "FormPrincipalHeigth=abc\r\nFormWindowState=Normal\r\n");
    const TconfigINI ini;
    // Key and section names match without case and blanks around them are trimmed, so [banco] and
    // "  server =" are found.
    EXPECT_EQ(ini.Conexao().Server(), "LOCAL");
    // The first Porta wins over the later porta, and its double quotes are stripped.
    EXPECT_EQ(ini.Conexao().Server_Port(), "3051");
    EXPECT_EQ(ini.Conexao().LocalBanco(), "C:\\dados\\x.fdb");
    EXPECT_EQ(ini.GetWindowWidth(), 800);
    EXPECT_EQ(ini.GetWindowHeigth(), 768);  // not a number: the default
    EXPECT_EQ(ini.GetWindowState(), TWindowState::wsNormal);
}

TEST(ConfigINI, WindowStateAndBooleanValues) {
    struct Case {
        const char* state;
        TWindowState expected;
    };
    // Normal gives wsNormal while lowercase normal does not, so the value's case matters even
    // though key names match without case.
    for (const Case c : {Case{"Normal", TWindowState::wsNormal}, {"normal", TWindowState::wsMaximized},
                         {"Maximizado", TWindowState::wsMaximized}, {"", TWindowState::wsMaximized}}) {
        TempProgramFolder home;
        home.writeConfig(std::string("[CONFIG]\nFormWindowState=") + c.state + "\n");
        EXPECT_EQ(TconfigINI().GetWindowState(), c.expected) << c.state;
    }
    struct Bool {
        const char* text;
        bool expected;
    };
    // 2, 1, -1 and $0A read as true; 0, abc, true and empty read as false, so words are not read
    // as booleans.
    for (const Bool b : {Bool{"2", true}, {"1", true}, {"-1", true}, {"0", false}, {"$0A", true},
                         {"abc", false}, {"true", false}, {"", false}}) {
        TempProgramFolder home;
        home.writeConfig(std::string("[MDFE]\nInserirDefault=") + b.text + "\n");
        EXPECT_EQ(TconfigINI().MDFEInserirDefault(), b.expected) << b.text;
    }
}

TEST(ConfigINI, WritesGoToTheFileAtOnceKeepingTheRest) {
    TempProgramFolder home;
    home.writeConfig("; estação 3\r\n[BANCO]\r\nSERVER=LOCAL\r\n\r\n[CONFIG]\r\nFormWindowState=Normal\r\n");
    const auto file = home.path() / "MDFe" / "Config_mdfe.ini";
    ::chmod(file.c_str(), 0644);
    TconfigINI ini;
    ini.setMDFEInserirDefault(true);
    ini.setEMAILcontabilidade("contador@exemplo.com.br");
    ini.Conexao().setServer_Port("3052");
    // A new key goes at the end of its section, before the blank line; new sections are appended
    // at the end, and the comment and CRLF line ends stay as they were.
    EXPECT_EQ(ReadFile(file),
              "; estação 3\r\n[BANCO]\r\nSERVER=LOCAL\r\nPORTA=3052\r\n\r\n[CONFIG]\r\n"
              "FormWindowState=Normal\r\n[MDFE]\r\nInserirDefault=1\r\n"
              "[XML]\r\nEmailContabilidade=contador@exemplo.com.br\r\n");
    // A second object sees the change at once (nothing is cached).
    EXPECT_TRUE(TconfigINI().MDFEInserirDefault());
    // Setting false writes 0.
    ini.setMDFEInserirDefault(false);
    EXPECT_FALSE(TconfigINI().MDFEInserirDefault());
    EXPECT_NE(ReadFile(file).find("InserirDefault=0\r\n"), std::string::npos);
    EXPECT_EQ(modeOf(file), 0644u);  // an existing file keeps its permissions
}

TEST(ConfigINI, CreatedFileIsPrivateAndMissingFolderIsAnError) {
    TempProgramFolder home;
    TconfigINI ini;
    // Writing when the MDFe folder is missing throws IniError and creates no folder; the value
    // stays at its default.
    EXPECT_THROW(ini.setMDFEInserirDefault(true), IniError);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "MDFe"));
    EXPECT_FALSE(ini.MDFEInserirDefault());

    std::filesystem::create_directory(home.path() / "MDFe");
    ini.setEMAILcontabilidade("a@b.c\nX=1");  // a line break cannot forge another key
    // A file created by a write gets mode 0600.
    EXPECT_EQ(modeOf(ini.fileName()), 0600u);
    // The line break is stored as a space, so the text stays one value and no X key appears.
    EXPECT_EQ(ini.EMAILcontabilidade(), "a@b.c X=1");
    EXPECT_FALSE(ini.valueExists("XML", "X"));
}

TEST(IniText, ParsesTextHeldInMemory) {
    const auto ini = IniText::parse("[MDFe_MG_P]\nStatusServico=https://a\n[mdfe_mg_p]\nX=1\n"
                                    "[Outra]\nK=\"v\"\nsem_igual\n=semchave\n");
    // Section names match without case and a repeated section is dropped whole, so X from the
    // second block is not listed.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"MDFe_MG_P", "Outra"}));
    EXPECT_EQ(ini.keys("MDFE_MG_P"), (std::vector<std::string>{"StatusServico"}));
    EXPECT_EQ(ini.value("mdfe_mg_p", "statusservico"), "https://a");
    EXPECT_EQ(ini.value("Outra", "K"), "v");
    // A line without '=' and a line with nothing before '=' give no value.
    EXPECT_FALSE(ini.value("Outra", "sem_igual"));
    EXPECT_FALSE(ini.value("Nenhuma", "K"));
}

} // namespace
