#pragma once

#include <stdexcept>
#include <string>

namespace varmet::engine {

// The one exception family of the fiscal engine; its message is the Portuguese text shown to
// the operator.
class EMotorDFeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised for the messages of the DAMDFE side of the MDF-e engine.
class EMotorMDFeException : public EMotorDFeException {
public:
    using EMotorDFeException::EMotorDFeException;
};

} // namespace varmet::engine
