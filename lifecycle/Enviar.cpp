// TdtmMDFE.Enviar and TdtmMDFE.SalvarEvento: the outcome of a transmission and of an event in
// the database.

#include "lifecycle/Enviar.h"

#include "config/Dialogos.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/ChavesDocumentos.h"

#include <stdexcept>

namespace varmet::lifecycle {

namespace {

constexpr const char* kQuebra = "\r\n";

// The manifest's keys, as qryMDFE holds them, into a statement's parameters.
void ChavesDoManifesto(data::TdtmMDFE& dtm, data::Command& cmd) {
    for (const char* coluna : {"ID_EMPRESA", "ID_MDFE", "ID_SERIE"}) {
        cmd.setParam(coluna, dtm.qryMDFE.field(coluna).value());
    }
}

std::string CodigoRetornoNaoEsperado(int cStat, const std::string& xMotivo) {
    return "Código de retorno não esperado: " + std::to_string(cStat) + " - " + xMotivo;
}

} // namespace

std::string LoteDoMomento(mdfe::DateTime momento) {
    return momento.format("yyyymmddhhnnss");
}

void Enviar(data::TdtmMDFE& dtm) {
    engine::TMotorMDFe& motor = dtm.MotorMDFe;
    engine::TManifestos& manifestos = motor.Manifestos();
    data::Connection& cnx = dtm.dtmDefault().cnx_BD;
    const auto statusRecibo = [&motor] {
        return std::to_string(motor.WebServices().Retorno.cStat);
    };

    manifestos.Assinar();
    try {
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
    dtm.updChave.setParam("XML_CHAVE", id.size() > 4 ? id.substr(4, 44) : std::string());
    dtm.updChave.setParam("XML_STRING", item.XMLOriginal());
    ChavesDoManifesto(dtm, dtm.updChave);
    dtm.updChave.execute();
    cnx.CommitRetaining();

    try {
        motor.Enviar(LoteDoMomento(dtm.Agora()), true, false);

        const mdfe::TProcMDFe& prot = manifestos.Items(0).MDFe().procMDFe;
        if (prot.cStat != 100)
            throw std::runtime_error(CodigoRetornoNaoEsperado(prot.cStat, prot.xMotivo));

        data::Command& upd = dtm.updEnviado;
        upd.setParam("ID_SITUACAO", std::string("E"));
        upd.setParam("XML_CHAVE", prot.chMDFe);
        upd.setParam("XML_PROTOCOLO", prot.nProt);
        upd.setParam("XML_STRING_PROTOCOLO", manifestos.Items(0).XMLAssinado());
        upd.setParam("XML_PROCOCOLO_DATAHORA", prot.dhRecbto);
        upd.setParam("XML_XMOTIVO", prot.xMotivo);
        upd.setParam("XML_STATUS_CODIGO", prot.cStat);
        ChavesDoManifesto(dtm, upd);
        upd.execute();
        cnx.CommitRetaining();
    } catch (const std::exception& e) {
        cnx.RollbackRetaining();
        dtm.dialogos().mensagem(kMsgErroAoEnviar + statusRecibo() + ";  " + e.what(), "Aviso!!",
                                config::Icone::Aviso);
        return;
    }
    dtm.dialogos().mensagem(kMsgEnviadoComSucesso, "Aviso!", config::Icone::Aviso);
}

void SalvarEvento(data::TdtmMDFE& dtm, int vID, int vID_SERIE, const std::string& vTipo,
                  const std::string& vJustificativa, mdfe::DateTime vDataHoraEvento,
                  std::int64_t vNumeroLote) {
    const int idEvento = dtm.mdfeClass().GetNEW_ID_MDFE_EVENTO(vID, vID_SERIE);
    const int sequencia = dtm.mdfeClass().GetNEW_ID_MDFE_EVENTO_SEQUENCIA(vID, vID_SERIE, vTipo);

    const auto& retornos = dtm.MotorMDFe.WebServices().EnvEvento.EventoRetorno.retEvento;
    if (retornos.Empty())
        throw std::runtime_error("Nenhum retorno do evento para registrar.");
    const mdfe::TRetInfEvento& ret = retornos[0];

    data::Command& ins = dtm.updEvento;
    ins.setParam("ID_EMPRESA", dtm.emitente().ID);
    ins.setParam("ID_MDFE", vID);
    ins.setParam("ID_SERIE", vID_SERIE);
    ins.setParam("ID_MDFE_EVENTO", idEvento);
    ins.setParam("TIPO", vTipo);
    ins.setParam("DTHR_EVENTO", vDataHoraEvento);
    ins.setParam("LOTE", vNumeroLote);
    ins.setParam("DTHR_PROTOCOLO", ret.dhRegEvento);
    ins.setParam("NUMERO_PROTOCOLO", ret.nProt);
    ins.setParam("STATUS", ret.cStat);
    ins.setParam("MOTIVO", ret.xMotivo);
    ins.setParam("OBSERVACAO", vJustificativa);
    ins.setParam("XML", ret.XML);
    ins.setParam("SEQUENCIA", sequencia);
    ins.execute();
}

} // namespace varmet::lifecycle
