#pragma once

// The command module: the commands of varmet-cli with everything they link (database client,
// XML, signatures, HTTPS), built as a loadable library beside the executable. The launcher
// (varmet-cli) answers "ajuda" and usage errors from a catalogue of the module's commands built
// into it, and loads the module only to run a command. The entry points' names carry a version:
// a module of another build is refused instead of called with the wrong arguments.

namespace varmet::cli {

extern "C" {
// Runs "varmet-cli ARGUMENTOS" (argv[0] is the program) and returns the exit status.
using EntradaExecutar = int (*)(int argc, char** argv);
// One line per command: its words separated by spaces, a tab, its line in "ajuda".
using EntradaCatalogo = const char* (*)();
}

inline constexpr const char* kEntradaExecutar = "varmet_cli_executar_v1";
inline constexpr const char* kEntradaCatalogo = "varmet_cli_catalogo_v1";

} // namespace varmet::cli
