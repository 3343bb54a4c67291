// varmet-cli mdfe listar --empresa ID [--situacao A|E|C|F|D] [--json]: the company's manifests as
// the maintenance list shows them (the default manifest is never listed).

#include "SessaoMDFe.h"

#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "lifecycle/Manutencao.h"

#include <ostream>

namespace {

using namespace varmet;
using namespace varmet::cli;

int listar(Contexto& ctx) {
    const auto o = LerOpcoes(ctx.args, {"--empresa", "--situacao"});
    // Positional arguments are rejected, and --empresa must be an integer.
    const auto empresa = o && o->posicionais.empty() ? Inteiro(o->valor("--empresa")) : std::nullopt;
    const std::string situacao = o ? o->valor("--situacao") : std::string();
    // Requiring one character matters: without it, find would accept substrings such as "AE" or
    // "CF". A --situacao with an empty value is also rejected.
    if (!empresa || (o->tem("--situacao") && (situacao.size() != 1 || std::string("AECFD").find(situacao) == std::string::npos))) {
        ctx.err << "uso: varmet-cli mdfe listar --empresa ID [--situacao A|E|C|F|D] [--json]\n";
        return kErro;
    }
    return Executar(ctx, o->tem("--json"), [&](std::ostream& texto) {
        SessaoMDFe s(*empresa);
        data::DataSet q(s.dtm().dtmDefault().cnx_BD, "qryListarCli");
        // The situation filter is added only when it was given, and bound as a parameter. Rows
        // come ordered by series, then number.
        q.setSql(std::string("SELECT ID_MDFE, ID_SERIE, ID_SITUACAO, DATAHORA_EMISSAO, XML_CHAVE FROM MDFE "
                             "WHERE ID_EMPRESA = :ID_EMPRESA AND ID_SERIE <> 10000") +
                 (situacao.empty() ? "" : " AND ID_SITUACAO = :ID_SITUACAO") + " ORDER BY ID_SERIE, ID_MDFE");
        // Filters by the ID of the company the session loaded.
        q.setParam("ID_EMPRESA", s.dtm().emitente().ID);
        if (!situacao.empty()) q.setParam("ID_SITUACAO", situacao);
        q.open();
        nlohmann::json lista = nlohmann::json::array();
        for (q.first(); !q.eof(); q.next()) {
            const std::string sit = q.field("ID_SITUACAO").asString();
            const auto& emissao = q.field("DATAHORA_EMISSAO");
            // A null emission date appears as an empty text in both outputs.
            const std::string quando = emissao.isNull() ? std::string() : emissao.asDateTime().toIso();
            const std::string chave = q.field("XML_CHAVE").asString();
            // The text output is tab-separated and shows the situation's description. The JSON
            // keeps the raw situation letter.
            texto << q.field("ID_MDFE").asInteger() << '\t' << q.field("ID_SERIE").asInteger() << '\t'
                  << lifecycle::DescricaoSituacao(sit) << '\t' << quando << '\t' << chave << '\n';
            lista.push_back({{"numero", q.field("ID_MDFE").asInteger()},
                             {"serie", q.field("ID_SERIE").asInteger()},
                             {"situacao", sit},
                             {"emissao", quando},
                             {"chave", chave}});
        }
        // The list is wrapped in an object under "manifestos" and is empty when nothing matches.
        return nlohmann::json{{"manifestos", lista}};
    });
}

// Registered under "mdfe listar".
const bool registrado = RegistrarComando(
    {{"mdfe", "listar"}, "mdfe listar --empresa ID [--situacao A|E|C|F|D] [--json]   lista os manifestos da empresa",
     listar});

} // namespace
