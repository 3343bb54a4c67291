// The maintenance list's operations on a stored manifest.

#include "lifecycle/Manutencao.h"

#include "data/Command.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Configurar.h"

#include <stdexcept>

namespace varmet::lifecycle {

namespace {

std::string Aparar(const std::string& s) {
    const auto i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return {};
    return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

void Chaves(data::TdtmMDFE& dtm, data::Command& cmd, int idMdfe, int idSerie) {
    cmd.setParam("ID_EMPRESA", dtm.emitente().ID);
    cmd.setParam("ID_MDFE", idMdfe);
    cmd.setParam("ID_SERIE", idSerie);
}

} // namespace

std::string DescricaoSituacao(const std::string& situacao) {
    const std::string s = Aparar(situacao);
    if (s == "E")
        return "Autorizado";
    if (s == "C")
        return "Cancelado";
    if (s == "D")
        return "Denegado";
    if (s == "A")
        return "Aberto";
    if (s == "F")
        return "Encerrado";
    return {};
}

AcoesManutencao AcoesPorSituacao(bool temLinha, const std::string& situacao) {
    AcoesManutencao a;
    if (!temLinha)
        return a;
    const std::string s = Aparar(situacao);
    a.alterar = a.excluir = a.enviar = s == "A";
    a.cancelar = a.encerrar = s == "E";
    a.visualizar = a.imprimir = true;
    a.consultar = s == "E" || s == "F" || s == "C";
    a.exportarPdf = a.exportarXml = s == "E" || s == "F";
    return a;
}

void Mostrar(data::TdtmMDFE& dtm, const Aviso& aviso) {
    dtm.dialogos().mensagem(aviso.texto, aviso.titulo, aviso.icone);
}

ResultadoConsulta ConsultarSituacao(data::TdtmMDFE& dtm, int idMdfe, int idSerie,
                                    const std::string& xmlProtocolo) {
    auto& motor = dtm.MotorMDFe;
    auto& manifestos = motor.Manifestos();
    Configurar(dtm);
    manifestos.Clear();
    if (Aparar(xmlProtocolo).empty())
        throw std::runtime_error(kMsgXmlNaoEncontrado);
    if (!manifestos.LoadFromString(xmlProtocolo))
        throw std::runtime_error(kMsgXmlNaoEncontrado);
    motor.Consultar();

    const auto& consulta = motor.WebServices().Consulta;
    ResultadoConsulta r;
    r.cStat = consulta.cStat;
    const std::string chave = consulta.MDFeChave();
    const std::string cr = "\r";

    std::string situacao, motivo;
    switch (r.cStat) {
    case 100:
        situacao = "E";
        motivo = kXMotivoAutorizado;
        r.aviso = {"MDF-e autorizado para uso." + cr + cr + "Chave de acesso: " + cr + chave,
                   "Autorizado", config::Icone::Informacao};
        break;
    case 101:
        situacao = "C";
        motivo = kXMotivoCanceladoConsulta;
        r.aviso = {"MDF-e cancelado." + cr + cr + "Chave de acesso: " + chave, "Cancelado",
                   config::Icone::Informacao};
        break;
    case 110:
    case 301:
    case 302:
        situacao = "D";
        motivo = r.cStat == 110   ? "110 - MDF-e denegado"
                 : r.cStat == 301 ? "301 - Irregularidade fiscal do emitente"
                                  : "302 - Irregularidade fiscal do destinatário";
        r.aviso = {"MDF-e denegado." + cr + cr + "Chave de acesso: " + cr + chave, "Denegado",
                   config::Icone::Informacao};
        break;
    case 132:
        // Closed at the authority: the row of a closed manifest already says so.
        r.aviso = {"MDF-e encerrado." + cr + cr + "Chave de acesso: " + cr + chave, "Encerrado",
                   config::Icone::Informacao};
        return r;
    default: {
        const std::string quebra = "\r\n";
        r.aviso = {std::string(kMsgConsultaNaoConfirmada) + quebra + quebra + consulta.Msg +
                       quebra + quebra + "Chave de acesso: " + quebra + chave,
                   "Erro", config::Icone::Erro};
        return r;
    }
    }

    engine::Manifesto& item = manifestos.Items(0);
    const mdfe::TProcMDFe& prot = item.MDFe().procMDFe;
    data::Connection& cnx = dtm.dtmDefault().cnx_BD;
    if (situacao == "C") {
        data::Command upd(cnx);
        upd.setSql("UPDATE MDFE SET ID_SITUACAO = 'C', XML_CHAVE = :XML_CHAVE, XML_PROTOCOLO = "
                   ":XML_PROTOCOLO, XML_PROCOCOLO_DATAHORA = :XML_PROCOCOLO_DATAHORA, "
                   "XML_XMOTIVO = :XML_XMOTIVO, XML_CANC_DATAHORA = :XML_CANC_DATAHORA, "
                   "XML_CANC_PROTOCOLO = :XML_CANC_PROTOCOLO, XML_CANC_STRING = "
                   ":XML_CANC_STRING, XML_STATUS_CODIGO = :XML_STATUS_CODIGO WHERE ID_EMPRESA = "
                   ":ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE");
        upd.setParam("XML_CHAVE", prot.chMDFe);
        upd.setParam("XML_PROTOCOLO", prot.nProt);
        upd.setParam("XML_PROCOCOLO_DATAHORA", prot.dhRecbto);
        upd.setParam("XML_XMOTIVO", motivo);
        upd.setParam("XML_CANC_DATAHORA", consulta.DhRecbto);
        upd.setParam("XML_CANC_PROTOCOLO", consulta.Protocolo);
        upd.setParam("XML_CANC_STRING", consulta.RetornoWS);
        upd.setParam("XML_STATUS_CODIGO", r.cStat);
        Chaves(dtm, upd, idMdfe, idSerie);
        upd.execute();
    } else {
        data::Command& upd = dtm.updEnviado;
        upd.setParam("ID_SITUACAO", situacao);
        upd.setParam("XML_CHAVE", prot.chMDFe);
        upd.setParam("XML_PROTOCOLO", prot.nProt);
        upd.setParam("XML_STRING_PROTOCOLO", item.XMLAssinado());
        upd.setParam("XML_PROCOCOLO_DATAHORA", prot.dhRecbto);
        upd.setParam("XML_XMOTIVO", motivo);
        upd.setParam("XML_STATUS_CODIGO", r.cStat);
        Chaves(dtm, upd, idMdfe, idSerie);
        upd.execute();
    }
    cnx.CommitRetaining();
    r.gravado = true;
    return r;
}

Aviso AvisoStatusServico(const engine::TMDFeStatusServico& s) {
    const std::string cr = "\r";
    const std::string codigo = "Código:" + std::to_string(s.cStat);
    const auto aparado = [](const std::string& t) { return Aparar(t); };
    if (s.cStat == 107) {
        return {aparado(codigo + cr + "Mensagem: " + s.xMotivo + cr +
                        "Tempo médio: " + std::to_string(s.TMed) + " segundo(s)"),
                "Informação", config::Icone::Informacao};
    }
    if (s.cStat == 108 || s.cStat == 109) {
        return {aparado(codigo + cr + "Motivo: " + s.xMotivo + cr + s.xObs), "Erro",
                config::Icone::Erro};
    }
    if (s.cStat <= 0) {
        return {"Webservice indisponível ou retorno em branco, tente novamente!", "Informação",
                config::Icone::Informacao};
    }
    return {aparado("Webservice indisponível:" + cr + codigo + cr + "Motivo: " + s.xMotivo + cr +
                    s.xObs),
            "Informação", config::Icone::Informacao};
}

void ConsultarStatusServico(data::TdtmMDFE& dtm) {
    Configurar(dtm);
    auto& status = dtm.MotorMDFe.WebServices().StatusServico;
    status.Executar();
    Mostrar(dtm, AvisoStatusServico(status));
}

} // namespace varmet::lifecycle
