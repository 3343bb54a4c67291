#pragma once

#include <stdexcept>
#include <string>

namespace varmet::mdfe {

// Error raised by the document layer (reader conversions, time-zone settings). The message is
// the Portuguese text shown to the person.
class ErroMDFe : public std::runtime_error {
public:
    explicit ErroMDFe(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

} // namespace varmet::mdfe
