#pragma once

// The payment group of the freight contract (infPag), shared by the manifest and by the
// payment-of-operation event: written the same way by both and read the same way by both.

#include "mdfe/Gerador.h"
#include "mdfe/Leitor.h"
#include "mdfe/MDFeRodo.h"

namespace varmet::mdfe {

// Writes one infPag group; with alertasContagem the lists over 990 items raise count alerts.
// indAltoDesemp belongs to the manifest's payments only (comAltoDesempenho).
void GerarInfPag(TGerador& g, const TinfPagCollectionItem& pag, bool alertasContagem,
                 bool comAltoDesempenho);

// Reads every infPag group at `nivel` (inside the group at nivel - 1) into `destino`; its
// lists are read at nivel + 1.
void LerInfPag(TLeitor& l, int nivel, TinfPagCollection& destino);

} // namespace varmet::mdfe
