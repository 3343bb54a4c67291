/*
 * Sets a DAMDFE component's cancelled and closed marks, and the cancellation protocol, from a
 * row's situation on construction and clears all three on destruction, so the marks last only for
 * the object's scope.
 */
#include "lifecycle/MarcasDAMDFe.h"

#include "engine/DAMDFeClass.h"
#include "mdfe/TextoXml.h"

namespace varmet::lifecycle {

namespace {

void Limpar(engine::TMotorMDFeDAMDFeClass& d) {
    d.Cancelada = false;
    d.Encerrado = false;
    d.Protocolo.clear();
}

} // namespace

MarcasDAMDFe::MarcasDAMDFe(engine::TMotorMDFeDAMDFeClass* damdfe, const std::string& situacao,
                           const std::string& protocoloCancelamento)
    : damdfe_(damdfe) {
    if (damdfe_ == nullptr)
        return;
    // Clearing first drops any protocol left in the component, so a closed or unmarked manifest
    // never shows a stale one.
    Limpar(*damdfe_);
    const std::string_view s = mdfe::TrimBlanks(situacao);
    damdfe_->Cancelada = s == "C";
    damdfe_->Encerrado = s == "F";
    if (s == "C")
        damdfe_->Protocolo = protocoloCancelamento;
}

MarcasDAMDFe::~MarcasDAMDFe() {
    if (damdfe_ != nullptr)
        Limpar(*damdfe_);
}

} // namespace varmet::lifecycle
