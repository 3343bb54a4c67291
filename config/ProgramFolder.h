#pragma once

#include <filesystem>

namespace varmet::config {

// The program folder: the folder of the running executable, or the folder named by the
// environment variable VARMET_HOME when it is set and not empty. Every path the program keeps
// "under the program folder" (configuration, local database, schemas, documents) hangs from it.
std::filesystem::path ProgramFolder();

// The folder of the running executable, whatever VARMET_HOME says (for data installed beside it).
std::filesystem::path ExecutableFolder();

} // namespace varmet::config
