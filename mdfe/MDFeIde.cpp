#include "mdfe/MDFeIde.h"

#include <charconv>

namespace varmet::mdfe {

std::string TinfMDFe::VersaoStr() const {
    if (versao <= 0) {
        return "versao=\"1.00\"";
    }
    // to_chars never uses the process locale (a decimal comma would break the attribute). The
    // buffer holds any double in fixed notation (the largest has 309 integer digits).
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, versao, std::chars_format::fixed, 2);
    return "versao=\"" + std::string(buf, r.ptr) + "\"";
}

} // namespace varmet::mdfe
