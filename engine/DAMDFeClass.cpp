#include "engine/DAMDFeClass.h"

#include "config/ProgramFolder.h"
#include "engine/MotorMDFe.h"

namespace varmet::engine {

TDAMDFeClass::~TDAMDFeClass() {
    if (motor_ != nullptr && motor_->DAMDFE() == this) {
        motor_->SetDAMDFE(nullptr);
    }
}

std::string TDAMDFeClass::PathPDF() const {
    const auto ini = pathPDF_.find_first_not_of(" \t\r\n");
    std::string pasta =
        ini == std::string::npos ? std::string() : pathPDF_.substr(ini, pathPDF_.find_last_not_of(" \t\r\n") - ini + 1);
    if (pasta.empty()) {
        pasta = (config::ProgramFolder() / "pdf").string();
    }
    if (!pasta.ends_with('/')) {
        pasta += '/';
    }
    return pasta;
}

} // namespace varmet::engine
