/*
 * Resolves the program folder: VARMET_HOME when it is set and not empty, otherwise the
 * executable's folder, read from /proc/self/exe.
 */
#include "config/ProgramFolder.h"

#include <cstdlib>
#include <system_error>

namespace varmet::config {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the result falls back to the current working directory.
    if (ec || exe.empty()) {
        return std::filesystem::current_path();
    }
    return exe.parent_path();
}

std::filesystem::path ProgramFolder() {
    if (const char* home = std::getenv("VARMET_HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    return ExecutableFolder();
}

} // namespace varmet::config
