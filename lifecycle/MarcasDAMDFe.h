#pragma once

// The marks of a DAMDFE for one print, preview or PDF, taken from the row's situation at that
// moment: cancelled ("C", with the cancellation protocol in the protocol box), closed ("F"),
// none otherwise. They hold while the object lives; afterwards the component carries no mark,
// so no later print of another manifest shows one.
//
//   lifecycle::MarcasDAMDFe marcas(dtm.MotorMDFe.DAMDFE(), linha.situacao, linha.xmlCancProtocolo);
//   dtm.MotorMDFe.Manifestos().Imprimir();

#include <string>

namespace varmet::engine {
class TMotorMDFeDAMDFeClass;
}

namespace varmet::lifecycle {

class MarcasDAMDFe {
public:
    // No component: nothing to mark.
    MarcasDAMDFe(engine::TMotorMDFeDAMDFeClass* damdfe, const std::string& situacao,
                 const std::string& protocoloCancelamento = {});
    ~MarcasDAMDFe();
    MarcasDAMDFe(const MarcasDAMDFe&) = delete;
    MarcasDAMDFe& operator=(const MarcasDAMDFe&) = delete;

private:
    engine::TMotorMDFeDAMDFeClass* damdfe_;
};

} // namespace varmet::lifecycle
