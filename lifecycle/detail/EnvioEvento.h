#pragma once

// Sending one event of an authorised manifest through the data module's engine: the manifest's
// XML loaded into the collection, the event batch sent, the authority's answer judged. Shared by
// the cancellation and closing dialogs and the trip events (driver, documents, payment).

#include "mdfe/InfEvento.h"
#include "mdfe/MDFe.h"

#include <cstdint>
#include <string>

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::engine {
class Manifesto;
}

namespace varmet::lifecycle::detail {

// Clears the collection and loads the authorised XML; the loaded manifest. Raises
// kMsgXmlNaoEncontrado when there is no XML or it cannot be read.
engine::Manifesto& CarregarAutorizado(data::TdtmMDFE& dtm, const std::string& xml);

// Starts the engine's event batch `lote` with one event of the authorised manifest: issuer's
// CNPJ, time, key and the manifest's protocol filled; the caller fills the rest.
mdfe::TInfEvento& NovoEventoDoLote(data::TdtmMDFE& dtm, std::int64_t lote, const mdfe::TMDFe& mdfe,
                                   mdfe::DateTime momento);

// The authority answered that the manifest is closed already (132).
inline constexpr int kCStatEncerrado = 132;
struct ManifestoJaEncerrado {};

// Sends the event the engine's batch holds with lot `lote` and returns the authority's first
// answer. A refused batch raises `cabecalhoFalha` with the batch's lot, environment, authority,
// status and reason; a refused event raises `cabecalhoRecusa` with its code and reason; an
// answer 132 raises ManifestoJaEncerrado (the caller decides what it means).
const mdfe::TRetInfEvento& EnviarEventoDoLote(data::TdtmMDFE& dtm, std::int64_t lote,
                                              const std::string& cabecalhoFalha,
                                              const std::string& cabecalhoRecusa);

} // namespace varmet::lifecycle::detail
