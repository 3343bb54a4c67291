// varmet-cli mdfe nao-encerrados --empresa ID [--json]: the company's manifests the authority
// still counts as open, with their number and series when this database holds them.

#include "SessaoMDFe.h"

#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/Regras.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Configurar.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

// Validates the options, asks the authority for the company's open manifests by the emitter's
// CNPJ, then looks up each returned key in the local MDFE table to add its number and series.
int naoEncerrados(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--empresa"});
    // The command takes no positional argument: with one, or without a usable --empresa, the usage
    // is printed.
    const auto empresa = o && o->posicionais.empty() ? Inteiro(o->valor("--empresa")) : std::nullopt;
    if (!empresa) {
        ctx.err << "uso: varmet-cli mdfe nao-encerrados --empresa ID [--json]\n";
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        SessaoMDFe s(*empresa);
        auto& dtm = s.dtm();
        // The engine is configured from this session's data module before the query is sent.
        lifecycle::Configurar(dtm);
        auto& consulta = dtm.MotorMDFe.WebServices().ConsMDFeNaoEnc;
        try {
            dtm.MotorMDFe.ConsultarMDFeNaoEnc(data::SomenteNumerosCNPJ(dtm.emitente().CNPJ));
        } catch (const std::exception& e) {
            // If the authority answered (cStat above zero), the failure becomes a refusal carrying
            // its status and reason; otherwise the original exception propagates unchanged.
            if (consulta.cStat > 0) throw ErroComando(kRecusado, e.what(), consulta.cStat, consulta.xMotivo);
            throw;
        }
        data::DataSet q(dtm.dtmDefault().cnx_BD, "qryNaoEncerradosCli");
        // One query serves every key: it is closed, given new parameters and reopened for each
        // item.
        q.setSql("SELECT ID_MDFE, ID_SERIE FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA AND XML_CHAVE = :XML_CHAVE");
        nlohmann::json lista = nlohmann::json::array();
        for (int i = 0; i < consulta.InfMDFe.Count(); ++i) {
            const auto& item = consulta.InfMDFe[i];
            nlohmann::json m{{"chave", item.chMDFe}, {"protocolo", item.nProt}};
            // The text line is tab-separated: key and protocol, then number and series only when
            // the key is found locally.
            texto << item.chMDFe << '\t' << item.nProt;
            q.close();
            q.setParam("ID_EMPRESA", dtm.emitente().ID);
            q.setParam("XML_CHAVE", item.chMDFe);
            q.open();
            if (!q.isEmpty()) {
                m["numero"] = q.field("ID_MDFE").asInteger();
                m["serie"] = q.field("ID_SERIE").asInteger();
                texto << '\t' << q.field("ID_MDFE").asInteger() << '\t' << q.field("ID_SERIE").asInteger();
            }
            texto << '\n';
            lista.push_back(m);
        }
        q.close();
        // The authority's status goes to the error stream, so standard output holds only the list.
        ctx.err << consulta.cStat << " - " << consulta.xMotivo << '\n';
        return nlohmann::json{{"cStat", consulta.cStat}, {"xMotivo", consulta.xMotivo}, {"manifestos", lista}};
    });
}

const bool registrado = RegistrarComando(
    {{"mdfe", "nao-encerrados"},
     "mdfe nao-encerrados --empresa ID [--json]   manifestos da empresa ainda não encerrados na SEFAZ",
     naoEncerrados});

} // namespace
