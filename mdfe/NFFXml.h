#pragma once

// infSolicNFF and infPAA, written and read the same way for the MDF-e and for its events.

#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"
#include "mdfe/MDFeNFF.h"

namespace varmet::mdfe {

// Each group is written only when its first field is given.
void GerarInfSolicNFF(TGerador& g, const TinfSolicNFF& solic);
void GerarInfPAA(TGerador& g, const TinfPAA& paa);

// Reads each group at `nivel` (inside the group at nivel - 1).
void LerInfSolicNFF(TLeitor& l, int nivel, TinfSolicNFF& solic);
void LerInfPAA(TLeitor& l, int nivel, TinfPAA& paa);

} // namespace varmet::mdfe
