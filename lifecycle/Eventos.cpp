// The confirm handlers of the cancellation and closing dialogs.

#include "lifecycle/Eventos.h"

#include "config/Dialogos.h"
#include "data/Command.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/Regras.h"
#include "engine/EMotorDFeException.h"
#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Enviar.h"
#include "lifecycle/Manutencao.h"
#include "lifecycle/detail/EnvioEvento.h"

#include <cstdio>
#include <stdexcept>

namespace varmet::lifecycle {

namespace {

constexpr const char* kQuebra = "\r\n";

// Trims spaces, tabs, CR and LF at both ends; an all-blank string gives empty.
std::string Aparar(const std::string& s) {
    const auto i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return {};
    return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

// Zero-pads to at least digitos characters: Zeros(7, 3) gives "007".
std::string Zeros(int valor, int digitos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", digitos, valor);
    return buf;
}

enum class Tipo { Cancelamento, Encerramento };

using detail::kCStatEncerrado;
using detail::ManifestoJaEncerrado;

engine::Manifesto& Carregar(data::TdtmMDFE& dtm, const std::string& xml) {
    return detail::CarregarAutorizado(dtm, xml);
}

// Shared by cancellation and closing: it validates, asks the operator, sends one event and stores
// the result. It returns false only when the operator declines.
bool EnviarERegistrar(data::TdtmMDFE& dtm, const std::string& xml, Tipo tipo,
                      const std::string& justificativa, const LocalEncerramento& local = {}) {
    const bool cancelar = tipo == Tipo::Cancelamento;
    // The trimmed length is counted in bytes and must reach 15. The justification itself is sent
    // untrimmed.
    if (cancelar && Aparar(justificativa).size() < 15)
        throw std::runtime_error(kMsgJustificativaCurta);
    // The question comes before configuration and loading, so declining touches neither the engine
    // nor the database.
    if (!dtm.dialogos().perguntar(cancelar ? kPerguntaCancelar : kPerguntaEncerrar,
                                  cancelar ? "Cancelamento" : "Encerramento"))
        return false;

    Configurar(dtm);
    const mdfe::DateTime momento = dtm.Agora();
    // The same number serves as the batch sent and as the LOTE stored with the event row.
    const std::int64_t lote = LoteEvento(momento);

    const engine::Manifesto& item = Carregar(dtm, xml);
    const mdfe::TMDFe& mdfe = item.MDFe();
    // Number and series for the database come from the XML's ide group, not from an open query.
    const int idMdfe = mdfe.Ide.nMDF;
    const int idSerie = mdfe.Ide.serie;

    auto& inf = detail::NovoEventoDoLote(dtm, lote, mdfe, momento);
    if (cancelar) {
        inf.tpEvento = mdfe::TpcnTpEvento::teCancelamento;
        inf.detEvento.xJust = justificativa;
    } else {
        inf.tpEvento = mdfe::TpcnTpEvento::teEncerramento;
        // A null closing date falls back to the date part of the current moment.
        inf.detEvento.dtEnc = local.dtEnc.isNull() ? momento.date() : local.dtEnc.date();
        // Without a given municipality, the manifest must list at least one unloading
        // municipality, or this raises before sending.
        if (local.cMun == 0 && mdfe.infDoc.infMunDescarga.Empty())
            throw std::runtime_error("O MDF-e não tem município de descarregamento.");
        // A given municipality wins; otherwise the first unloading one is used.
        const int cMun = local.cMun != 0 ? local.cMun : mdfe.infDoc.infMunDescarga[0].cMunDescarga;
        inf.detEvento.cMun = cMun;
        // The state code is the municipality code's leading digits: 3550308 / 100000 gives 35.
        inf.detEvento.cUF = cMun / 100000;
    }

    data::Connection& cnx = dtm.dtmDefault().cnx_BD;
    const mdfe::TRetInfEvento* resposta = nullptr;
    try {
        resposta = &detail::EnviarEventoDoLote(
            dtm, lote,
            cancelar ? "Ocorreram erros ao tentar efetuar o cancelamento:"
                     : "Ocorreram erros ao tentar efetuar o encerramento:",
            "Ocorreu o seguinte erro ao cancelar o MDF-e:");
    } catch (const ManifestoJaEncerrado&) {
        // An "already closed" answer fails a cancellation, carrying the batch's reason, but
        // completes a closing.
        if (cancelar) {
            const auto& r = dtm.MotorMDFe.WebServices().EnvEvento.EventoRetorno;
            throw std::runtime_error(std::string("Ocorreu o seguinte erro ao cancelar o MDF-e:") +
                                     kQuebra + "Código:" + std::to_string(kCStatEncerrado) + kQuebra +
                                     "Motivo: " + r.xMotivo);
        }
        // Closed at the authority before: the row says so too, as a closing stores it.
        try {
            // Stored and committed on its own; a failure is rolled back and raised with the
            // database message.
            GravarEncerramento(dtm, idMdfe, idSerie);
            cnx.CommitRetaining();
        } catch (const std::exception& e) {
            cnx.RollbackRetaining();
            throw std::runtime_error(std::string(kMsgErroGravarEvento) + kQuebra + e.what());
        }
        dtm.dialogos().mensagem(kMsgJaEncerrado, "Encerramento", config::Icone::Informacao);
        return true;
    }
    const mdfe::TRetInfEvento& ret = *resposta;

    // The situation change and the event row share one transaction and commit together.
    try {
        if (cancelar) {
            data::Command upd(cnx);
            upd.setSql("UPDATE MDFE SET ID_SITUACAO = 'C', XML_CANC_DATAHORA = :XML_CANC_DATAHORA, "
                       "XML_CANC_PROTOCOLO = :XML_CANC_PROTOCOLO, XML_CANC_STRING = "
                       ":XML_CANC_STRING, XML_STATUS_CODIGO = :XML_STATUS_CODIGO, XML_XMOTIVO = "
                       ":XML_XMOTIVO WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND "
                       "ID_SERIE = :ID_SERIE");
            upd.setParam("XML_CANC_DATAHORA", ret.dhRegEvento);
            upd.setParam("XML_CANC_PROTOCOLO", ret.nProt);
            upd.setParam("XML_CANC_STRING", ret.XML);
            upd.setParam("XML_STATUS_CODIGO", ret.cStat);
            // XML_XMOTIVO receives a fixed text, not the answer's reason.
            upd.setParam("XML_XMOTIVO", std::string(kXMotivoCancelado));
            upd.setParam("ID_EMPRESA", dtm.emitente().ID);
            upd.setParam("ID_MDFE", idMdfe);
            upd.setParam("ID_SERIE", idSerie);
            upd.execute();
        } else {
            GravarEncerramento(dtm, idMdfe, idSerie);
        }
        // A cancellation stores the operator's justification as the observation; a closing stores
        // "Encerramento".
        SalvarEvento(dtm, idMdfe, idSerie, cancelar ? "CANC" : "ENC",
                     cancelar ? justificativa : std::string("Encerramento"), ret.dhRegEvento, lote);
        cnx.CommitRetaining();
        if (cancelar) {
            dtm.dialogos().mensagem(kMsgCancelamentoEfetuado, "Cancelamento efetuado com sucesso!",
                                    config::Icone::Informacao);
        } else {
            dtm.dialogos().mensagem(kMsgEncerramentoEfetuado, "Encerramento efetuado com sucesso!",
                                    config::Icone::Informacao);
        }
    } catch (const std::exception& e) {
        // Any failure rolls both writes back and raises with the database message.
        cnx.RollbackRetaining();
        throw std::runtime_error(std::string(kMsgErroGravarEvento) + kQuebra + e.what());
    }
    return true;
}

} // namespace

std::int64_t LoteEvento(mdfe::DateTime momento) {
    // Ten digits (two-digit year, month, day, hour, minute) parsed as an integer. Seconds are
    // dropped, so moments within one minute give the same number.
    return std::stoll(momento.format("yymmddhhnn"));
}

DadosEncerramento DadosParaEncerramento(data::TdtmMDFE& dtm, const std::string& xmlAutorizado) {
    const mdfe::TMDFe& mdfe = Carregar(dtm, xmlAutorizado).MDFe();
    DadosEncerramento d;
    // Padded to six digits here: number 42 shows as "000042", and series 1 as "001".
    d.numero = Zeros(mdfe.Ide.nMDF, 6);
    d.serie = Zeros(mdfe.Ide.serie, 3);
    d.dataHora = mdfe.Ide.dhEmi;
    return d;
}

bool Cancelar(data::TdtmMDFE& dtm, const std::string& xmlAutorizado,
              const std::string& justificativa) {
    return EnviarERegistrar(dtm, xmlAutorizado, Tipo::Cancelamento, justificativa);
}

bool Encerrar(data::TdtmMDFE& dtm, const std::string& xmlAutorizado, const LocalEncerramento& local) {
    // A closing passes no justification; local chooses the date and the municipality.
    return EnviarERegistrar(dtm, xmlAutorizado, Tipo::Encerramento, {}, local);
}

} // namespace varmet::lifecycle
