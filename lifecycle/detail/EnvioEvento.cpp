/*
 * Loads an authorised manifest into the engine, builds one event in its event batch and sends that
 * batch, turning the answer into the event's return or an exception. All functions share the
 * engine held by dtm: NovoEventoDoLote clears the batch, adds one event and hands back its
 * information for the caller to fill, then EnviarEventoDoLote sends batch `lote` and reads
 * EnvEvento.EventoRetorno. An answer with kCStatEncerrado, on the refused or the accepted path,
 * raises ManifestoJaEncerrado; other failures raise with the authority's fields, or let the
 * engine's own exception through when no answer came.
 */
#include "lifecycle/detail/EnvioEvento.h"

#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/Regras.h"
#include "engine/EMotorDFeException.h"
#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Situacao.h"

#include <stdexcept>

namespace varmet::lifecycle::detail {

namespace {

constexpr const char* kQuebra = "\r\n";

bool SoBrancos(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Looks at the batch's status and at its first event's status.
bool JaEncerrado(const mdfe::TRetEventoMDFe& retorno) {
    return retorno.cStat == kCStatEncerrado ||
           (!retorno.retEvento.Empty() && retorno.retEvento[0].cStat == kCStatEncerrado);
}

} // namespace

engine::Manifesto& CarregarAutorizado(data::TdtmMDFE& dtm, const std::string& xml) {
    auto& manifestos = dtm.MotorMDFe.Manifestos();
    manifestos.Clear();
    // A blank or unloadable text raises the missing-XML message; otherwise the single loaded
    // manifest is item 0.
    if (SoBrancos(xml) || !manifestos.LoadFromString(xml))
        throw std::runtime_error(kMsgXmlNaoEncontrado);
    return manifestos.Items(0);
}

const mdfe::TRetInfEvento& EnviarEventoDoLote(data::TdtmMDFE& dtm, std::int64_t lote,
                                              const std::string& cabecalhoFalha,
                                              const std::string& cabecalhoRecusa) {
    auto& motor = dtm.MotorMDFe;
    const auto& retorno = motor.WebServices().EnvEvento.EventoRetorno;
    // Builds the error from the batch's answer fields, each on its own line after the caller's
    // heading.
    const auto falhaDoEnvio = [&] {
        return std::runtime_error(
            cabecalhoFalha + kQuebra + "Lote: " + std::to_string(retorno.idLote) + kQuebra +
            "Ambiente: " + mdfe::ToCode(retorno.tpAmb) + kQuebra +
            "Orgao: " + std::to_string(retorno.cOrgao) + kQuebra +
            "Status: " + std::to_string(retorno.cStat) + kQuebra + "Motivo: " + retorno.xMotivo);
    };
    // Cleared first so that an answer left by an earlier batch is never read as this one's.
    motor.WebServices().EnvEvento.Clear();
    bool enviado = false;
    try {
        enviado = motor.EnviarEvento(lote);
    } catch (const engine::EMotorDFeException&) {
        // The engine raises on a refused batch: with an answer of the authority the operator
        // sees it in the dialog's own text; without one the engine's message stands.
        if (retorno.cStat == 0)
            throw;
        // A refused batch that reports the manifest as already closed raises the dedicated type,
        // which callers can handle apart.
        if (JaEncerrado(retorno))
            throw ManifestoJaEncerrado{};
        throw falhaDoEnvio();
    }
    if (JaEncerrado(retorno))
        throw ManifestoJaEncerrado{};
    // A false send or an answer without events raises with whatever the batch's answer holds.
    if (!enviado || retorno.retEvento.Empty())
        throw falhaDoEnvio();
    const mdfe::TRetInfEvento& ret = retorno.retEvento[0];
    // Any event status other than 135 raises with the caller's refusal heading, the code and the
    // reason.
    if (ret.cStat != 135) {
        throw std::runtime_error(cabecalhoRecusa + kQuebra + "Código:" + std::to_string(ret.cStat) +
                                 kQuebra + "Motivo: " + ret.xMotivo);
    }
    // The reference points into the engine's answer and stays valid only until the next Clear or
    // send.
    return ret;
}

mdfe::TInfEvento& NovoEventoDoLote(data::TdtmMDFE& dtm, std::int64_t lote, const mdfe::TMDFe& mdfe,
                                   mdfe::DateTime momento) {
    auto& evento = dtm.MotorMDFe.EventoMDFe();
    // The batch is emptied so that it holds only the event added below.
    evento.Evento.Clear();
    evento.idLote = lote;
    auto& inf = evento.Evento.New().InfEvento;
    // The issuer's document is reduced as a CNPJ; key and protocol number come from the manifest's
    // stored protocol.
    inf.CNPJCPF = data::SomenteNumerosCNPJ(dtm.emitente().CNPJ);
    inf.dhEvento = momento;
    inf.chMDFe = mdfe.procMDFe.chMDFe;
    inf.detEvento.nProt = mdfe.procMDFe.nProt;
    return inf;
}

} // namespace varmet::lifecycle::detail
