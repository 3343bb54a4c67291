// TdtmMDFE.Enviar and TdtmMDFE.SalvarEvento: the outcome of a transmission and of an event in
// the database.

#include "lifecycle/Enviar.h"

#include "config/Dialogos.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/MarcasDAMDFe.h"
#include "lifecycle/Situacao.h"
#include "mdfe/InfEvento.h"
#include "lifecycle/ChavesDocumentos.h"

#include <exception>
#include <stdexcept>

namespace varmet::lifecycle {

namespace {

// Line break placed between the parts of the messages shown to the operator.
constexpr const char* kQuebra = "\r\n";
// The authority's refusal of a key it already holds.
constexpr int kDuplicidade = 204;

// The manifest's keys, as qryMDFE holds them, into a statement's parameters.
void ChavesDoManifesto(data::TdtmMDFE& dtm, data::Command& cmd) {
    // Reads the three keys from qryMDFE's current row, so qryMDFE must be positioned on the
    // manifest being written.
    for (const char* coluna : {"ID_EMPRESA", "ID_MDFE", "ID_SERIE"}) {
        cmd.setParam(coluna, dtm.qryMDFE.field(coluna).value());
    }
}

// For example, status 301 with reason "X" gives "Código de retorno não esperado: 301 - X".
std::string CodigoRetornoNaoEsperado(int cStat, const std::string& xMotivo) {
    return "Código de retorno não esperado: " + std::to_string(cStat) + " - " + xMotivo;
}

} // namespace

// Fourteen digits: year, month, day, hour, minute and second of the given moment.
std::string LoteDoMomento(mdfe::DateTime momento) {
    return momento.format("yyyymmddhhnnss");
}

namespace {

// The authorisation on the manifest's row (qryMDFE's keys), committed.
void GravarAutorizacao(data::TdtmMDFE& dtm, engine::Manifesto& item) {
    const mdfe::TProcMDFe& prot = item.MDFe().procMDFe;
    data::Command& upd = dtm.updEnviado;
    // "E" marks the row as authorised. The signed XML, which now carries the protocol, goes into
    // XML_STRING_PROTOCOLO.
    upd.setParam("ID_SITUACAO", std::string("E"));
    upd.setParam("XML_CHAVE", prot.chMDFe);
    upd.setParam("XML_PROTOCOLO", prot.nProt);
    upd.setParam("XML_STRING_PROTOCOLO", item.XMLAssinado());
    upd.setParam("XML_PROCOCOLO_DATAHORA", prot.dhRecbto);
    upd.setParam("XML_XMOTIVO", prot.xMotivo);
    upd.setParam("XML_STATUS_CODIGO", prot.cStat);
    ChavesDoManifesto(dtm, upd);
    upd.execute();
    // Committed here so the authorisation stays stored even if printing fails afterwards.
    dtm.dtmDefault().cnx_BD.CommitRetaining();
}

// Prints (or previews) the stored authorised manifest; a failure is the printer's, told apart:
// the authorisation stays stored. Returns the failure's text, empty when it printed.
std::string ImprimirAutorizado(data::TdtmMDFE& dtm, engine::Manifesto& item) {
    engine::TDAMDFeClass* damdfe = dtm.MotorMDFe.DAMDFE();
    // With no DAMDFE component there is nothing to print, and that counts as success.
    if (damdfe == nullptr)
        return {};
    try {
        // The guard covers only the print call and is released on leaving the try, whether
        // printing succeeded or threw.
        const MarcasDAMDFe semMarcas(damdfe, "E");
        item.Imprimir();
    } catch (const std::exception& e) {
        // Only the text is returned; the exception itself goes no further.
        return std::string(kMsgErroImpressao) + kQuebra + kQuebra + e.what();
    }
    return {};
}

} // namespace

void Enviar(data::TdtmMDFE& dtm) {
    engine::TMotorMDFe& motor = dtm.MotorMDFe;
    engine::TManifestos& manifestos = motor.Manifestos();
    data::Connection& cnx = dtm.dtmDefault().cnx_BD;
    // Evaluated at each call, so every message shows the receipt status as it stands when the
    // failure happens.
    const auto statusRecibo = [&motor] {
        return std::to_string(motor.WebServices().Retorno.cStat);
    };

    // Signing sits outside the try, so its failure propagates without the prefix added below.
    manifestos.Assinar();
    try {
        // A validation or key error raises with the receipt status prepended. At this point
        // nothing has been stored.
        manifestos.Validar();
        // The schema takes any 44 digits: each document's key is checked here.
        const std::string chaves = ErroChavesDocumentos(manifestos.Items(0).MDFe());
        if (!chaves.empty())
            throw std::runtime_error(chaves);
    } catch (const std::exception& e) {
        throw std::runtime_error(kMsgErroAoEnviar + std::string(kQuebra) + statusRecibo() + ";  " +
                                 kQuebra + e.what());
    }

    // The key and the signed document are kept whatever the authority answers.
    engine::Manifesto& item = manifestos.Items(0);
    const std::string& id = item.MDFe().infMDFe.Id;
    // The key is the 44 characters after the Id's first four. An Id of four characters or fewer
    // stores an empty key.
    dtm.updChave.setParam("XML_CHAVE", id.size() > 4 ? id.substr(4, 44) : std::string());
    dtm.updChave.setParam("XML_STRING", item.XMLOriginal());
    ChavesDoManifesto(dtm, dtm.updChave);
    dtm.updChave.execute();
    // Committed before sending, so the rollback in the later catch leaves the key and signed XML
    // in place.
    cnx.CommitRetaining();
    // The keys are read now because the duplicate path's situation query needs them.
    const int idMdfe = dtm.qryMDFE.field("ID_MDFE").asInteger();
    const int idSerie = dtm.qryMDFE.field("ID_SERIE").asInteger();

    try {
        try {
            // Printing waits until the authorisation is stored.
            motor.Enviar(LoteDoMomento(dtm.Agora()), false, false);
        } catch (const std::exception&) {
            // Only a duplicate refusal of a held manifest is handled here. Any other failure is
            // rethrown to the outer catch, which rolls back and warns.
            if (manifestos.Count() == 0 || manifestos.Items(0).cStat() != kDuplicidade)
                throw;
            // The authority holds this key already: what it holds is stored instead of a
            // second document being sent. Unless that works, the refusal is what is told.
            const std::exception_ptr recusa = std::current_exception();
            ResultadoConsulta r;
            try {
                r = ConsultarSituacao(dtm, idMdfe, idSerie);
            } catch (const std::exception&) {
                std::rethrow_exception(recusa);
            }
            if (!r.gravado)
                std::rethrow_exception(recusa);
            // The situation stored from the authority replaces the normal success message.
            // Printing follows only when that situation is "E".
            Mostrar(dtm, {std::string(kMsgDuplicidadeGravada) + "\r\r" + r.aviso.texto,
                          r.aviso.titulo, r.aviso.icone});
            if (r.situacao == "E") {
                const std::string falha = ImprimirAutorizado(dtm, manifestos.Items(0));
                if (!falha.empty())
                    dtm.dialogos().mensagem(falha, "Aviso!", config::Icone::Aviso);
            }
            // Returns without the success message, which belongs only to this transmission's own
            // authorisation.
            return;
        }

        const mdfe::TProcMDFe& prot = manifestos.Items(0).MDFe().procMDFe;
        // A status the engine does not count as confirmed becomes an error carrying the status and
        // the reason.
        if (!engine::TMotorMDFe::cStatConfirmado(prot.cStat))
            throw std::runtime_error(CodigoRetornoNaoEsperado(prot.cStat, prot.xMotivo));
        GravarAutorizacao(dtm, manifestos.Items(0));
    } catch (const std::exception& e) {
        // Undoes only uncommitted work, such as a partial authorisation update.
        cnx.RollbackRetaining();
        dtm.dialogos().mensagem(kMsgErroAoEnviar + statusRecibo() + ";  " + e.what(), "Aviso!!",
                                config::Icone::Aviso);
        return;
    }
    // Printing runs only after the commit. Its failure text is shown after the success message.
    const std::string falhaImpressao = ImprimirAutorizado(dtm, manifestos.Items(0));
    dtm.dialogos().mensagem(kMsgEnviadoComSucesso, "Aviso!", config::Icone::Aviso);
    if (!falhaImpressao.empty())
        dtm.dialogos().mensagem(falhaImpressao, "Aviso!", config::Icone::Aviso);
}

void SalvarEvento(data::TdtmMDFE& dtm, int vID, int vID_SERIE, const std::string& vTipo,
                  const std::string& vJustificativa, mdfe::DateTime vDataHoraEvento,
                  std::int64_t vNumeroLote) {
    const auto& retornos = dtm.MotorMDFe.WebServices().EnvEvento.EventoRetorno.retEvento;
    // Only the first answer is stored. No answer raises before any generator is called.
    if (retornos.Empty())
        throw std::runtime_error("Nenhum retorno do evento para registrar.");
    SalvarEventoRegistrado(dtm, vID, vID_SERIE, vTipo, vJustificativa, vDataHoraEvento,
                           vNumeroLote, retornos[0], retornos[0].XML);
}

void SalvarEventoRegistrado(data::TdtmMDFE& dtm, int vID, int vID_SERIE, const std::string& vTipo,
                            const std::string& vJustificativa, mdfe::DateTime vDataHoraEvento,
                            std::optional<std::int64_t> lote, const mdfe::TRetInfEvento& ret,
                            const std::string& xml) {
    // The event id is drawn before the per-type sequence.
    const int idEvento = dtm.mdfeClass().GetNEW_ID_MDFE_EVENTO(vID, vID_SERIE);
    const int sequencia = dtm.mdfeClass().GetNEW_ID_MDFE_EVENTO_SEQUENCIA(vID, vID_SERIE, vTipo);

    data::Command& ins = dtm.updEvento;
    ins.setParam("ID_EMPRESA", dtm.emitente().ID);
    ins.setParam("ID_MDFE", vID);
    ins.setParam("ID_SERIE", vID_SERIE);
    ins.setParam("ID_MDFE_EVENTO", idEvento);
    ins.setParam("TIPO", vTipo);
    ins.setParam("DTHR_EVENTO", vDataHoraEvento);
    // With no batch, LOTE is stored as null.
    ins.setParam("LOTE", lote ? data::Value(*lote) : data::Value());
    ins.setParam("DTHR_PROTOCOLO", ret.dhRegEvento);
    ins.setParam("NUMERO_PROTOCOLO", ret.nProt);
    ins.setParam("STATUS", ret.cStat);
    ins.setParam("MOTIVO", ret.xMotivo);
    ins.setParam("OBSERVACAO", vJustificativa);
    ins.setParam("XML", xml);
    ins.setParam("SEQUENCIA", sequencia);
    ins.execute();
}

} // namespace varmet::lifecycle
