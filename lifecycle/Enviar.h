#pragma once

// Transmission of a built manifest and recording of its events.
//
//   lifecycle::Configurar(dtm);
//   dtm.MotorMDFe.Manifestos().Clear();
//   lifecycle::GerarMDFE(dtm, numero, serie);   // qryMDFE open on it, one manifest held
//   lifecycle::Enviar(dtm);                     // TdtmMDFE.Enviar

#include "mdfe/DateTime.h"

#include <cstdint>
#include <string>

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgEnviadoComSucesso = "MDF-e enviado com sucesso!";
inline constexpr const char* kMsgErroAoEnviar = "Erro ao enviar !  cStat: ";

// The batch number of a transmission started at that moment: "yyyymmddhhnnss".
std::string LoteDoMomento(mdfe::DateTime momento);

// TdtmMDFE.Enviar: signs and validates the held manifest, stores its key and signed XML on its
// MDFE row (committed, whatever follows), sends it as a batch numbered by the module's clock,
// waits for the receipt, prints the authorised DAMDFE and stores the authorisation (situation
// "E", key, protocol, the document with its protocol, time, reason, status 100), committed.
// Raises only when validation fails, the schema or a document key that is not a valid key of
// its model (ErroChavesDocumentos; nothing stored then). Every later failure — refusal,
// communication, database — is rolled back and shown as a warning with the receipt status;
// the row keeps the key and XML of this attempt and situation "A". Expects the engine
// configured, qryMDFE open on the manifest and the collection holding exactly it.
void Enviar(data::TdtmMDFE& dtm);

// TdtmMDFE.SalvarEvento: inserts one MDFE_EVENTO row of manifest vID, series vID_SERIE of the
// current company for the event the engine has just sent (its first answer: time, protocol,
// status, reason, XML), numbered by the event and per-type sequence generators (in that order).
// Neither commits nor catches: the caller does both.
void SalvarEvento(data::TdtmMDFE& dtm, int vID, int vID_SERIE, const std::string& vTipo,
                  const std::string& vJustificativa, mdfe::DateTime vDataHoraEvento,
                  std::int64_t vNumeroLote);

} // namespace varmet::lifecycle
