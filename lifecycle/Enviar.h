#pragma once

// Transmission of a built manifest and recording of its events.
//
//   lifecycle::Configurar(dtm);
//   dtm.MotorMDFe.Manifestos().Clear();
//   lifecycle::GerarMDFE(dtm, numero, serie);   // qryMDFE open on it, one manifest held
//   lifecycle::Enviar(dtm);                     // TdtmMDFE.Enviar

#include "mdfe/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::mdfe {
class TRetInfEvento;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgEnviadoComSucesso = "MDF-e enviado com sucesso!";
inline constexpr const char* kMsgErroAoEnviar = "Erro ao enviar !  cStat: ";
inline constexpr const char* kMsgDuplicidadeGravada =
    "A SEFAZ informou que já recebeu este MDF-e: a situação que ela registrou foi gravada e "
    "nenhum outro documento foi enviado.";
inline constexpr const char* kMsgErroImpressao =
    "O MDF-e foi autorizado e gravado, mas o DAMDFE não pôde ser impresso:";

// The batch number of a transmission started at that moment: "yyyymmddhhnnss".
std::string LoteDoMomento(mdfe::DateTime momento);

// TdtmMDFE.Enviar: signs and validates the held manifest, stores its key and signed XML on its
// MDFE row (committed, whatever follows), sends it as a batch numbered by the module's clock and
// waits for the receipt. An authorisation (100, or 150 authorised late) is stored and committed
// first (situation "E", key, protocol, the document with its protocol, time, reason, status);
// only then is the DAMDFE printed, whose failure is told apart and leaves the row as it is. A
// refusal as duplicate (204) runs the situation query of the key instead of sending anything
// else, and stores what the authority holds. Raises only when validation fails, the schema or
// a document key that is not a valid key of its model (ErroChavesDocumentos; nothing stored
// then). Every other failure — refusal, communication, database — is rolled back and shown as
// a warning with the receipt status; the row keeps situation "A" with the key and XML of this
// attempt, which the situation query can bring in later. Expects the engine configured,
// qryMDFE open on the manifest and the collection holding exactly it.
void Enviar(data::TdtmMDFE& dtm);

// TdtmMDFE.SalvarEvento: inserts one MDFE_EVENTO row of manifest vID, series vID_SERIE of the
// current company for the event the engine has just sent (its first answer: time, protocol,
// status, reason, XML), numbered by the event and per-type sequence generators (in that order).
// Neither commits nor catches: the caller does both.
void SalvarEvento(data::TdtmMDFE& dtm, int vID, int vID_SERIE, const std::string& vTipo,
                  const std::string& vJustificativa, mdfe::DateTime vDataHoraEvento,
                  std::int64_t vNumeroLote);

// The same row for an event answer found elsewhere (a situation query): `ret` gives time,
// protocol, status and reason, `xml` the XML column, `lote` LOTE (none: null).
void SalvarEventoRegistrado(data::TdtmMDFE& dtm, int vID, int vID_SERIE, const std::string& vTipo,
                            const std::string& vJustificativa, mdfe::DateTime vDataHoraEvento,
                            std::optional<std::int64_t> lote, const mdfe::TRetInfEvento& ret,
                            const std::string& xml);

} // namespace varmet::lifecycle
