// TdtmMDFE.GerarMDFE: one stored manifest into the engine's collection, generated.

#include "lifecycle/GerarMDFE.h"

#include "data/DtmMDFE.h"
#include "engine/Manifestos.h"

#include <stdexcept>

namespace varmet::lifecycle {

// Raises before Add when the query finds no row, so the collection is untouched; once Add has
// appended the item, a failure while filling leaves it half-built there.
void GerarMDFE(data::TdtmMDFE& dtm, int vID, int vID_SERIE) {
    dtm.qryMDFE.close();
    dtm.qryMDFE.setParam("ID_MDFE", vID);
    dtm.qryMDFE.setParam("ID_SERIE", vID_SERIE);
    dtm.qryMDFE.open();
    if (dtm.qryMDFE.isEmpty()) throw std::runtime_error(kMsgMDFeNaoEncontrado);

    engine::TManifestos& manifestos = dtm.MotorMDFe.Manifestos();
    PreencherMDFe(dtm, manifestos.Add().MDFe());
    manifestos.GerarMDFe();
}

} // namespace varmet::lifecycle
