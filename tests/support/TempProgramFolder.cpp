/*
 * Creates a uniquely named folder under the system temporary directory and points VARMET_HOME at
 * it for as long as the object lives. On destruction the earlier VARMET_HOME is put back, or unset
 * if there was none, and then the whole folder tree is deleted. writeConfig and installSchemas
 * fill the folder, and ReadFile returns a file's bytes.
 */
#include "tests/support/TempProgramFolder.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace varmet::testing {

TempProgramFolder::TempProgramFolder() {
    std::random_device rd;
    // Each name joins two random numbers. create_directory returns false when the name already
    // exists, so up to 100 names are tried before the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("varmet-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            break;
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("cannot create a temporary program folder");
    }
    // The earlier value is saved before it is overwritten so the destructor can restore it. A
    // variable that is set but empty still counts as present.
    if (const char* prev = std::getenv("VARMET_HOME")) {
        hadPreviousHome_ = true;
        previousHome_ = prev;
    }
    ::setenv("VARMET_HOME", path_.c_str(), 1);
}

TempProgramFolder::~TempProgramFolder() {
    if (hadPreviousHome_) {
        ::setenv("VARMET_HOME", previousHome_.c_str(), 1);
    } else {
        ::unsetenv("VARMET_HOME");
    }
    // The error_code overload swallows removal failures, so the destructor never throws.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempProgramFolder::writeConfig(const std::string& iniText) const {
    std::filesystem::create_directories(path_ / "MDFe");
    std::ofstream(path_ / "MDFe" / "Config_mdfe.ini", std::ios::binary) << iniText;
}

void TempProgramFolder::installSchemas() const {
    std::filesystem::copy(VARMET_TEST_SCHEMAS_DIR, path_ / "Schemas",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace varmet::testing
