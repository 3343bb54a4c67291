// The situation query of a stored manifest and the checks that keep an authorisation stored.

#include "lifecycle/Situacao.h"

#include "data/Command.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Enviar.h"
#include "mdfe/ProcMDFe.h"
#include "mdfe/TextoXml.h"

#include <optional>
#include <stdexcept>

namespace varmet::lifecycle {

namespace {

// The answer code the header names as an unknown key: the checks before sending or deleting
// compare their query's cStat with it.
constexpr int kChaveDesconhecida = 217;

// TrimBlanks' result is copied into a std::string so that the trimmed text outlives its source.
std::string Aparar(const std::string& s) { return std::string(mdfe::TrimBlanks(s)); }

// The row's keys into a statement's or a query's parameters.
template <class Comando>
void Chaves(data::TdtmMDFE& dtm, Comando& cmd, int idMdfe, int idSerie) {
    // Every statement and query in this file names its row with these three placeholders, so new
    // SQL must use the same names.
    cmd.setParam("ID_EMPRESA", dtm.emitente().ID);
    cmd.setParam("ID_MDFE", idMdfe);
    cmd.setParam("ID_SERIE", idSerie);
}

// The whole protMDFe element of the query's answer, as received; empty without one.
std::string ElementoProtocolo(const std::string& resposta) {
    // Takes everything from the first "<protMDFe" up to and including the first "</protMDFe>"
    // after it; without either, the result is empty.
    const auto ini = resposta.find("<protMDFe");
    const std::string fim = "</protMDFe>";
    const auto f = ini == std::string::npos ? std::string::npos : resposta.find(fim, ini);
    return f == std::string::npos ? std::string() : resposta.substr(ini, f + fim.size() - ini);
}

// The signed document wrapped with a protocol element (mdfeProc); empty when it cannot be.
std::string Envolver(const std::string& xmlAssinado, const std::string& protocolo,
                     const std::string& versao) {
    // An empty protocol gives an empty result, which the caller takes as nothing to store.
    if (protocolo.empty())
        return {};
    mdfe::TProcMDFe proc;
    proc.XML_MDFe = std::string(mdfe::ExtractMDFeElement(xmlAssinado));
    proc.XML_Prot = protocolo;
    proc.Versao = versao;
    // A signed document without an MDFe element, or a generator that fails, also ends in empty.
    if (proc.XML_MDFe.empty() || !proc.GerarXML())
        return {};
    return proc.Gerador.ArquivoFormatoXML;
}

// Counts the row's events of type 'ENC'; any count above zero means a closing is already recorded.
bool TemEncerramentoRegistrado(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    data::DataSet q(dtm.dtmDefault().cnx_BD, "qryEncerramento");
    q.setSql("SELECT COUNT(*) AS N FROM MDFE_EVENTO WHERE ID_EMPRESA = :ID_EMPRESA AND "
             "ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE AND TIPO = 'ENC'");
    Chaves(dtm, q, idMdfe, idSerie);
    q.open();
    return q.field("N").asInteger() > 0;
}

// The closing event the query's answer carries, as an event row: false without one.
bool GravarEncerramentoDaConsulta(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    const auto& eventos = dtm.MotorMDFe.WebServices().Consulta.procEventoMDFe;
    const engine::TRetEventoMDFeItem* encerramento = nullptr;
    // Every event of the answer is examined and the last closing with a protocol number wins.
    for (const auto& item : eventos) {
        const auto& ret = item.RetEventoMDFe;
        if (ret.retEvento.Empty())
            continue;
        // The type comes from the return when it is mapped, otherwise from the event's own
        // information.
        const auto tipo = ret.retEvento[0].tpEvento != mdfe::TpcnTpEvento::teNaoMapeado
                              ? ret.retEvento[0].tpEvento
                              : ret.InfEvento.tpEvento;
        if (tipo == mdfe::TpcnTpEvento::teEncerramento && !ret.retEvento[0].nProt.empty())
            encerramento = &item;
    }
    // Nothing is stored without a closing in the answer or when one is already recorded, so this
    // path never adds a second 'ENC' row.
    if (encerramento == nullptr || TemEncerramentoRegistrado(dtm, idMdfe, idSerie))
        return false;
    const auto& ret = encerramento->RetEventoMDFe;
    const mdfe::TRetInfEvento& inf = ret.retEvento[0];
    // The event's own moment is preferred; without one the authority's registration time is used.
    const mdfe::DateTime momento =
        ret.InfEvento.dhEvento.isNull() ? inf.dhRegEvento : ret.InfEvento.dhEvento;
    SalvarEventoRegistrado(dtm, idMdfe, idSerie, "ENC", "Encerramento", momento, std::nullopt, inf,
                           encerramento->XML);
    return true;
}

// Stores the query's answer on the row (see ConsultarSituacao); the engine holds the answer and
// the queried manifest, `antes` is the row's situation before the query.
ResultadoConsulta GravarConsulta(data::TdtmMDFE& dtm, int idMdfe, int idSerie,
                                 const std::string& antes) {
    auto& motor = dtm.MotorMDFe;
    const auto& consulta = motor.WebServices().Consulta;
    // Item 0 is the manifest ConsultarSituacao loaded before the query, so this is called only
    // right after that load and Consultar.
    engine::Manifesto& item = motor.Manifestos().Items(0);
    const bool aberto = antes == "A";
    const std::string chave = consulta.MDFeChave();
    const std::string cr = "\r";
    const std::string quebra = "\r\n";

    ResultadoConsulta r;
    r.cStat = consulta.cStat;
    r.situacao = antes;
    // Returns the error notice with situacao still `antes` and gravado false, so nothing is
    // written.
    const auto naoConfirmada = [&] {
        r.aviso = {std::string(kMsgConsultaNaoConfirmada) + quebra + quebra + consulta.Msg +
                       quebra + quebra + "Chave de acesso: " + quebra + chave,
                   "Erro", config::Icone::Erro};
        return r;
    };
    // The authorisation's protocol: the answer's, else what the stored document carries.
    const mdfe::TProcMDFe& prot =
        consulta.protMDFe.nProt.empty() ? item.MDFe().procMDFe : consulta.protMDFe;
    // A manifest that was not authorised yet must come back as mdfeProc: without the protocol
    // element there is nothing to store.
    const bool envolvido = item.XMLOriginal().find("<mdfeProc") != std::string::npos;

    std::string situacao, motivo;
    int status = r.cStat;
    // Only the cases that set situacao reach the database block below; every other path returns
    // before it.
    switch (r.cStat) {
    case 100:
    case 150:
        // An authorisation is stored only when the loaded document already carries the protocol
        // element.
        if (!envolvido)
            return naoConfirmada();
        situacao = "E";
        motivo = r.cStat == 100 ? kXMotivoAutorizado : kXMotivoAutorizadoForaDePrazo;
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
        // A row that is not open may be stored as closed without mdfeProc; an open one may not.
        if (aberto && !envolvido)
            return naoConfirmada();
        r.aviso = {"MDF-e encerrado." + cr + cr + "Chave de acesso: " + cr + chave, "Encerrado",
                   config::Icone::Informacao};
        situacao = "F";
        // Stored as a closing stores it, matching GravarEncerramento's status 101 and
        // kXMotivoEncerrado.
        status = 101;
        motivo = kXMotivoEncerrado;
        break;
    case kChaveDesconhecida:
        // For an open row the key is free to send again and no write happens; for any other row an
        // unknown key is not a confirmation.
        if (aberto) {
            r.aviso = {std::string(kMsgPodeSerEnviado) + cr + cr + "Chave de acesso: " + cr + chave,
                       "Aviso!", config::Icone::Informacao};
            return r;
        }
        return naoConfirmada();
    default:
        return naoConfirmada();
    }

    data::Connection& cnx = dtm.dtmDefault().cnx_BD;
    try {
        // gravado is true here only when a missing closing event was added.
        if (situacao == "F" && antes == "F") {
            // Closed already: only a closing event missing from the records is added.
            r.gravado = GravarEncerramentoDaConsulta(dtm, idMdfe, idSerie);
        } else if (situacao == "C") {
            // The cancellation has its own statement because it also fills the XML_CANC_ columns,
            // the last of them with the raw answer of the service.
            data::Command upd(cnx);
            upd.setSql("UPDATE MDFE SET ID_SITUACAO = 'C', XML_CHAVE = :XML_CHAVE, XML_PROTOCOLO = "
                       ":XML_PROTOCOLO, XML_PROCOCOLO_DATAHORA = :XML_PROCOCOLO_DATAHORA, "
                       "XML_XMOTIVO = :XML_XMOTIVO, XML_CANC_DATAHORA = :XML_CANC_DATAHORA, "
                       "XML_CANC_PROTOCOLO = :XML_CANC_PROTOCOLO, XML_CANC_STRING = "
                       ":XML_CANC_STRING, XML_STATUS_CODIGO = :XML_STATUS_CODIGO WHERE ID_EMPRESA "
                       "= :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE");
            // The protocol's key is preferred; without one the answer's key is stored.
            upd.setParam("XML_CHAVE", prot.chMDFe.empty() ? chave : prot.chMDFe);
            upd.setParam("XML_PROTOCOLO", prot.nProt);
            upd.setParam("XML_PROCOCOLO_DATAHORA", prot.dhRecbto);
            upd.setParam("XML_XMOTIVO", motivo);
            // The authorisation's time and number come from prot above, while the cancellation's
            // come from the query's own receipt.
            upd.setParam("XML_CANC_DATAHORA", consulta.DhRecbto);
            upd.setParam("XML_CANC_PROTOCOLO", consulta.Protocolo);
            upd.setParam("XML_CANC_STRING", consulta.RetornoWS);
            upd.setParam("XML_STATUS_CODIGO", status);
            Chaves(dtm, upd, idMdfe, idSerie);
            upd.execute();
            // An open manifest gets its authorised document too, so that it can be printed.
            const std::string proc = aberto ? Envolver(item.XMLOriginal(),
                                                       ElementoProtocolo(consulta.RetWS),
                                                       consulta.VersaoServico)
                                            : std::string();
            // The row stays cancelled even when no wrapped document could be built; only the
            // second update is skipped.
            if (!proc.empty()) {
                data::Command doc(cnx);
                doc.setSql("UPDATE MDFE SET XML_STRING_PROTOCOLO = :XML_STRING_PROTOCOLO WHERE "
                           "ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = "
                           ":ID_SERIE");
                doc.setParam("XML_STRING_PROTOCOLO", proc);
                Chaves(dtm, doc, idMdfe, idSerie);
                doc.execute();
            }
            r.gravado = true;
        } else {
            // The dtm's prepared statement is reused, so each of its parameters is set again on
            // every call.
            data::Command& upd = dtm.updEnviado;
            upd.setParam("ID_SITUACAO", situacao);
            upd.setParam("XML_CHAVE", prot.chMDFe.empty() ? chave : prot.chMDFe);
            upd.setParam("XML_PROTOCOLO", prot.nProt);
            // The loaded manifest's signed text is what goes into the protocol column.
            upd.setParam("XML_STRING_PROTOCOLO", item.XMLAssinado());
            upd.setParam("XML_PROCOCOLO_DATAHORA", prot.dhRecbto);
            upd.setParam("XML_XMOTIVO", motivo);
            upd.setParam("XML_STATUS_CODIGO", status);
            Chaves(dtm, upd, idMdfe, idSerie);
            upd.execute();
            // The row already changed, so the return value does not affect gravado.
            if (situacao == "F")
                GravarEncerramentoDaConsulta(dtm, idMdfe, idSerie);
            r.gravado = true;
        }
        // One commit covers every write of this call, the event row included.
        cnx.CommitRetaining();
    } catch (...) {
        // Any failure undoes partial writes before the exception travels on.
        cnx.RollbackRetaining();
        throw;
    }
    // Without a write the result keeps the situation the row had before the query.
    if (r.gravado)
        r.situacao = situacao;
    return r;
}

} // namespace

// Passes the notice to the dtm's dialogs; nothing else here shows a window.
void Mostrar(data::TdtmMDFE& dtm, const Aviso& aviso) {
    dtm.dialogos().mensagem(aviso.texto, aviso.titulo, aviso.icone);
}

ManifestoArmazenado LerManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    data::DataSet q(dtm.dtmDefault().cnx_BD, "qryManifestoArmazenado");
    q.setSql("SELECT ID_SITUACAO, XML_CHAVE, XML_STRING, XML_STRING_PROTOCOLO, "
             "XML_CANC_PROTOCOLO FROM MDFE WHERE "
             "ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE");
    Chaves(dtm, q, idMdfe, idSerie);
    q.open();
    ManifestoArmazenado m;
    // Without a row the result has existe false and empty fields.
    if (q.eof())
        return m;
    m.existe = true;
    // Situation and key are trimmed so that comparisons such as "A" and the empty test hold; the
    // XML columns are kept as stored.
    m.situacao = Aparar(q.field("ID_SITUACAO").asString());
    m.chave = Aparar(q.field("XML_CHAVE").asString());
    m.xml = q.field("XML_STRING").asString();
    m.xmlProtocolo = q.field("XML_STRING_PROTOCOLO").asString();
    m.cancProtocolo = q.field("XML_CANC_PROTOCOLO").asString();
    return m;
}

ResultadoConsulta ConsultarSituacao(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    const ManifestoArmazenado linha = LerManifesto(dtm, idMdfe, idSerie);
    if (!linha.existe)
        throw std::runtime_error("MDF-e não encontrado.");
    const bool aberto = linha.situacao == "A";
    // An open row without a key was never sent, so there is nothing to ask about.
    if (aberto && linha.chave.empty())
        throw std::runtime_error("O MDF-e ainda não foi enviado: não há chave de acesso a "
                                 "consultar.");

    auto& motor = dtm.MotorMDFe;
    auto& manifestos = motor.Manifestos();
    // The engine is configured, then its list cleared, so the single loaded document is item 0 for
    // GravarConsulta.
    Configurar(dtm);
    manifestos.Clear();
    // An open row is asked about with its signed document, any other with the document carrying
    // its protocol.
    const std::string& xml = aberto ? linha.xml : linha.xmlProtocolo;
    // A blank column or one the engine cannot load raises the missing-XML message.
    if (Aparar(xml).empty() || !manifestos.LoadFromString(xml))
        throw std::runtime_error(kMsgXmlNaoEncontrado);
    // The key asked about is the stored one, which the stored document must carry.
    if (aberto && manifestos.Items(0).NumID() != mdfe::DigitsAndLetters(linha.chave))
        throw std::runtime_error("A chave de acesso gravada não corresponde ao XML gravado do "
                                 "MDF-e.");
    // The answer stays in the engine, and GravarConsulta reads it from there, so nothing may reset
    // the engine between these calls.
    motor.Consultar();
    return GravarConsulta(dtm, idMdfe, idSerie, linha.situacao);
}

namespace {

// Before something is done to an open row: the situation query of the key an earlier attempt
// left (none without a key). A row that is not open raises naoAberto; a failing query raises
// semResposta with its cause.
std::optional<ResultadoConsulta> ConsultarChaveAnterior(data::TdtmMDFE& dtm, int idMdfe,
                                                        int idSerie,
                                                        const ManifestoArmazenado& linha,
                                                        const char* naoAberto,
                                                        const char* semResposta) {
    // Only an open row may be sent again or deleted; the caller's message states which.
    if (linha.situacao != "A")
        throw std::runtime_error(naoAberto);
    // Without a stored key no earlier attempt reached the authority, so there is nothing to check.
    if (linha.chave.empty())
        return std::nullopt;
    try {
        return ConsultarSituacao(dtm, idMdfe, idSerie);
    } catch (const std::exception& e) {
        // Any std::exception, including ConsultarSituacao's own raises and database errors,
        // becomes semResposta, a blank line and the cause.
        throw std::runtime_error(std::string(semResposta) + "\r\n\r\n" + e.what());
    }
}

} // namespace

bool ConferirChaveAntesDeEnviar(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    const ManifestoArmazenado linha = LerManifesto(dtm, idMdfe, idSerie);
    if (!linha.existe)
        throw std::runtime_error("MDF-e não encontrado.");
    std::optional<ResultadoConsulta> r =
        ConsultarChaveAnterior(dtm, idMdfe, idSerie, linha,
                               "Somente um MDF-e em aberto pode ser enviado.",
                               kMsgChaveNaoConfirmada);
    // True when nothing was sent before or the authority does not know the key; any other answer
    // blocks a second document.
    if (!r || r->cStat == kChaveDesconhecida)
        return true;
    // When the answer was stored, the operator is told first that no new document was sent.
    if (r->gravado)
        r->aviso.texto = std::string(kMsgJaRegistrado) + "\r\r" + r->aviso.texto;
    Mostrar(dtm, r->aviso);
    return false;
}

void ConferirExclusao(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    const ManifestoArmazenado linha = LerManifesto(dtm, idMdfe, idSerie);
    // A missing row leaves nothing to protect, so the deletion goes on.
    if (!linha.existe)
        return;
    const std::optional<ResultadoConsulta> r =
        ConsultarChaveAnterior(dtm, idMdfe, idSerie, linha,
                               "Somente um MDF-e em aberto pode ser excluído.",
                               kMsgExclusaoNaoConfirmada);
    if (!r || r->cStat == kChaveDesconhecida)
        return;
    // Any known key refuses the deletion; the message depends on whether the query's outcome was
    // stored.
    throw std::runtime_error(std::string(r->gravado ? kMsgExclusaoRecusada
                                                    : kMsgExclusaoNaoConfirmada) +
                             "\r\n\r\n" + r->aviso.texto);
}

bool GravarEncerramento(data::TdtmMDFE& dtm, int idMdfe, int idSerie) {
    data::Command upd(dtm.dtmDefault().cnx_BD);
    // The condition on ID_SITUACAO makes a repeated call leave the row untouched and return false.
    upd.setSql("UPDATE MDFE SET ID_SITUACAO = 'F', XML_STATUS_CODIGO = :XML_STATUS_CODIGO, "
               "XML_XMOTIVO = :XML_XMOTIVO WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = "
               ":ID_MDFE AND ID_SERIE = :ID_SERIE AND ID_SITUACAO <> 'F'");
    upd.setParam("XML_STATUS_CODIGO", 101);
    upd.setParam("XML_XMOTIVO", std::string(kXMotivoEncerrado));
    Chaves(dtm, upd, idMdfe, idSerie);
    // True when execute reports a changed row; the commit is left to the caller.
    return upd.execute() > 0;
}

} // namespace varmet::lifecycle
