#pragma once

#include "mdfe/CodigosComuns.h"
#include "mdfe/DateTime.h"

#include <string>

namespace varmet::mdfe {

// The authority's protocol of one manifest; a non-empty nProt makes the writer wrap the
// document in mdfeProc.
class TProcMDFe {
public:
    // Files to build mdfeProc from when the two texts below are empty.
    std::string PathMDFe;
    std::string PathRetConsReciMDFe;
    std::string PathRetConsSitMDFe;

    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chMDFe;
    DateTime dhRecbto;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
    std::string Versao;

    std::string XML_MDFe; // text of the signed manifest
    std::string XML_Prot; // text of the protMDFe element

    bool operator==(const TProcMDFe&) const = default;
};

} // namespace varmet::mdfe
