#pragma once

#include "mdfe/Documentos.h"

#include <string>
#include <string_view>

namespace varmet::engine::detail {

using mdfe::ErroCNPJ;
using mdfe::ErroCPF;

// Keeps digits only / digits and the letters A-Z (upper-cased).
std::string SomenteNumeros(std::string_view texto);
std::string SomenteAlfanumericos(std::string_view texto);

} // namespace varmet::engine::detail
