#pragma once

// Cancellation and closing of an authorised manifest: the confirm handlers of the
// cancellation and closing dialogs, without the window. Both send one event through the
// module's engine and, once the authority registered it (status 135), store the manifest's
// new situation and the MDFE_EVENTO row in one commit.
//
//   if (lifecycle::Cancelar(dtm, xmlAutorizado, justificativa)) { /* reopen, query */ }

#include "lifecycle/Situacao.h"
#include "mdfe/DateTime.h"

#include <cstdint>
#include <string>

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgJustificativaCurta =
    "A justificativa deve ter ao menos 15 caracteres!";
inline constexpr const char* kPerguntaCancelar = "Deseja realmente cancelar o MDF-e ?";
inline constexpr const char* kPerguntaEncerrar = "Deseja realmente encerrar o MDF-e ?";
inline constexpr const char* kMsgCancelamentoEfetuado = "Cancelamento efetuado!";
inline constexpr const char* kMsgEncerramentoEfetuado = "Encerramento efetuado!";
inline constexpr const char* kMsgErroGravarEvento =
    "Ocorreram erros ao gravar o evento no banco de dados";
inline constexpr const char* kXMotivoCancelado = "101 - MDF-e canceladoa";
inline constexpr const char* kMsgJaEncerrado =
    "O MDF-e já está encerrado na SEFAZ: a situação foi atualizada.";

// The event batch number of that moment: the ten digits "yymmddhhmm" as a number (beyond
// 32 bits from 2022 on; LOTE is a BIGINT).
std::int64_t LoteEvento(mdfe::DateTime momento);

// What the closing dialog shows of the manifest: number "000000", series "000", emission.
struct DadosEncerramento {
    std::string modelo = "58";
    std::string numero;
    std::string serie;
    mdfe::DateTime dataHora;
};
// Loads the XML into the engine's collection (cleared first) and reads it.
DadosEncerramento DadosParaEncerramento(data::TdtmMDFE& dtm, const std::string& xmlAutorizado);

// Confirm of the cancellation dialog. Refuses a justification shorter than 15 characters once
// trimmed (sent as typed otherwise), asks the operator, and returns false when the answer is
// no. On acceptance stores situation "C" with the event's time, protocol, XML and status, and
// the event row ("CANC", the justification), commits, says so and returns true. Every failure
// raises with the operator's message and leaves nothing written; the manifest's number and
// series are taken from the XML.
bool Cancelar(data::TdtmMDFE& dtm, const std::string& xmlAutorizado,
              const std::string& justificativa);

// Confirm of the closing dialog: as Cancelar for the closing event, dated today in the
// municipality of the first unloading; stores situation "F" and the event row ("ENC"). When
// the authority answers that the manifest is closed already (132), the row is stored as a
// closing stores it (kMsgJaEncerrado) and the answer is true too: the situation query that
// follows brings the closing event in.
bool Encerrar(data::TdtmMDFE& dtm, const std::string& xmlAutorizado);

} // namespace varmet::lifecycle
