#pragma once

#include <filesystem>
#include <string>

namespace varmet::testing {

// A fresh, empty program folder for one test: created under the system's temporary folder,
// named by VARMET_HOME while the object lives (the previous value is restored afterwards) and
// removed with everything in it on destruction.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes MDFe/Config_mdfe.ini with the given text (creating MDFe/).
    void writeConfig(const std::string& iniText) const;
    // Copies the build's Schemas folder into the program folder.
    void installSchemas() const;

private:
    std::filesystem::path path_;
    std::string previousHome_;
    bool hadPreviousHome_ = false;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

} // namespace varmet::testing
