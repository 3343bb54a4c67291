#pragma once

// One MDF-e in memory. Member names are the layout's tag names; every group and list exists
// from construction on and is filled in place.

#include "mdfe/MDFeComplementos.h"
#include "mdfe/MDFeDocumentos.h"
#include "mdfe/MDFeIde.h"
#include "mdfe/MDFeLacres.h"
#include "mdfe/MDFeModais.h"
#include "mdfe/MDFeNFF.h"
#include "mdfe/MDFeRodo.h"
#include "mdfe/ProcMDFe.h"
#include "mdfe/Signature.h"

namespace varmet::mdfe {

class TMDFe {
public:
    TinfMDFe infMDFe;
    TIde Ide;
    Temit emit;
    // All four modal groups exist; Ide.modal selects the one written.
    Trodo rodo;
    Taereo aereo;
    Taquav aquav;
    Tferrov ferrov;
    TinfDoc infDoc;
    TSegCollection seg;
    Ttot tot;
    TlacresCollection lacres;
    TautXMLCollection autXML;
    TinfAdic infAdic;
    TinfRespTec infRespTec;
    TinfSolicNFF infSolicNFF;
    TinfPAA infPAA;
    TinfMDFeSupl infMDFeSupl;
    TprodPred prodPred;
    TProcMDFe procMDFe;
    TSignature signature;

    bool operator==(const TMDFe&) const = default;
};

} // namespace varmet::mdfe
