#pragma once

#include "engine/EMotorDFeException.h"

namespace varmet::engine {

class TMotorMDFe;

// The report component the engine prints through (the report layer supplies it). Attaching it
// to an engine sets its back-reference; its base operations print nothing.
class TDAMDFeClass {
public:
    virtual ~TDAMDFeClass() = default;
    TMotorMDFe* MotorMDFe() const { return motor_; }
    void SetMotorMDFe(TMotorMDFe* motor) { motor_ = motor; }

    virtual void ImprimirEVENTO() { throw EMotorDFeException("Impressão de evento não disponível"); }
    virtual void ImprimirEVENTOPDF() { throw EMotorDFeException("Impressão de evento não disponível"); }

private:
    TMotorMDFe* motor_ = nullptr;
};

} // namespace varmet::engine
