/*
 * Keeps the link between a report component and an MDF-e engine. The engine keeps its own side
 * through SetDAMDFE/DAMDFE. Here the component checks that side before clearing it, so it never
 * detaches a different component. The print operations of this base class only fail. PathPDF
 * builds the output folder from the engine's first manifest and its file-path settings.
 */
#include "engine/DAMDFeClass.h"

#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"

namespace varmet::engine {

TMotorMDFeDAMDFeClass::~TMotorMDFeDAMDFeClass() {
    // Clearing the engine only when it still points to this one keeps a replacement component
    // attached.
    if (motor_ != nullptr && motor_->DAMDFE() == this) {
        motor_->SetDAMDFE(nullptr);
    }
}

void TMotorMDFeDAMDFeClass::SetMotorMDFe(TMotorDFe* motor) {
    if (motor == nullptr) {
        if (motor_ != nullptr && motor_->DAMDFE() == this) {
            motor_->SetDAMDFE(nullptr);
        }
        motor_ = nullptr;
        return;
    }
    // Any engine that is not a TMotorMDFe, other than none, is refused with an exception before
    // anything changes.
    auto* mdfe = dynamic_cast<TMotorMDFe*>(motor);
    if (mdfe == nullptr) {
        throw EMotorMDFeException("DAMDFe deve ser do tipo TMotorMDFe");
    }
    // A previous engine is released only if it still holds this component.
    if (motor_ != nullptr && motor_ != mdfe && motor_->DAMDFE() == this) {
        motor_->SetDAMDFE(nullptr);
    }
    // motor_ is not assigned in this method.
    mdfe->SetDAMDFE(this);
}

void TMotorMDFeDAMDFeClass::ImprimirDAMDFe(const mdfe::TMDFe*) {
    throw EMotorMDFeException("ImprimirDAMDFe");
}

void TMotorMDFeDAMDFeClass::ImprimirDAMDFePDF(const mdfe::TMDFe*) {
    throw EMotorMDFeException("ImprimirDAMDFePDF");
}

void TMotorMDFeDAMDFeClass::ImprimirEVENTO(const mdfe::TMDFe*) {
    throw EMotorMDFeException("ImprimirEVENTO");
}

void TMotorMDFeDAMDFeClass::ImprimirEVENTOPDF(const mdfe::TMDFe*) {
    throw EMotorMDFeException("ImprimirEVENTOPDF");
}

std::string TMotorMDFeDAMDFeClass::PathPDF() const {
    const std::string pasta = PastaPDFBase();
    // The plain base folder is returned when the separator option is off, no engine is attached,
    // or the collection is empty.
    if (!UsaSeparadorPathPDF || motor_ == nullptr || motor_->Manifestos().Count() == 0) {
        return pasta;
    }
    const auto& mdfe = motor_->Manifestos().Items(0).MDFe();
    auto& arquivos = motor_->Configuracoes().Arquivos();
    // With EmissaoPathMDFe off, the same manifest can land in a different folder depending on the
    // day it is printed.
    const mdfe::DateTime data = arquivos.EmissaoPathMDFe ? mdfe.Ide.dhEmi : mdfe::DateTime::now();
    std::string estendida = arquivos.GetPath(pasta, "MDFe", mdfe.emit.CNPJCPF, mdfe.emit.IE, data);
    // The trailing '/' lets callers append a file name directly.
    if (!estendida.ends_with('/')) {
        estendida += '/';
    }
    return estendida;
}

} // namespace varmet::engine
