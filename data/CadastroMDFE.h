#pragma once

// Rules of entering one manifest that run outside the sets' events: the checks of a new manifest
// when it is confirmed, its definitive number, and copying the company's default manifest into a
// new one. The entry screen calls them; they need no window.

#include "mdfe/Decimal.h"

#include <string>

namespace varmet::data {

class TdtmDefault;
class TdtmMDFE;

// Checks the manifest open in dtm.tabMDFE (and its lists) before it is stored, new or altered,
// and throws std::runtime_error with the first failing message:
//   "Favor informar ao menos 1 local de carregamento." / "Favor informar o local de
//   descarregamento." / for the road mode the vehicle's body type, plate, tare, state and wheel
//   type (one of the layout's codes 1 to 6; 0 counts as not informed), a driver and (carrier
//   issuer) a CIOT / for a carrier issuer a CT-e in the current unloading municipality and an
//   insurance / for a non-carrier issuer an NF-e there / each payment whole (ConferirPagamento,
//   data/RegrasPagamento.h; the payment list is left on its last row).
// First the owner's RNTRC, type, state and name become required exactly when EMI_N_PROP is "S".
void ConferirMDFE(TdtmMDFE& dtm);

// The number a new manifest is stored under: the highest number of the company's other
// manifests in its MDF-e series + 1 (1 when none). The manifest's own row, already written
// when its lists were filled, does not count, so confirming does not skip a number.
int NumeroDefinitivoMDFE(TdtmDefault& dtmDefault, int idAtual);

// Copies the current company's default manifest (number 1, series 10000) into the new manifest
// being inserted in dtm.tabMDFE and posts it, then adds the first loading place, route state,
// unloading municipality and driver of the default manifest. Nothing happens for what the
// default manifest lacks. Uses the scratch query qryTmp, closed afterwards (also on failure).
void AplicarRegistroDefault(TdtmDefault& dtmDefault, TdtmMDFE& dtm);

// A decimal as the operator reads it (",#0.00"): thousands with ".", two decimals after ","
// ("1.234,50", "-0,05").
std::string FormatarValorMilhar(const mdfe::Decimal& valor);

} // namespace varmet::data
