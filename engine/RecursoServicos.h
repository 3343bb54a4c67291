#pragma once

#include <optional>
#include <string_view>

namespace varmet::engine {

// A text compiled into the program under a name (letter case ignored), or nothing when the
// program carries none of that name. "MotorMDFeServicos" is the MDF-e service directory.
std::optional<std::string_view> RecursoDoPrograma(std::string_view nome);

} // namespace varmet::engine
