/*
 * Implements the machinery the lifecycle commands share: reading options into Opcoes, reading
 * numbers, dates and municipality codes, a company session that reads manifest rows from the MDFE
 * table, and the helpers for events and answers. A command reads its options with LerOpcoes and
 * LerIdentificacao and runs its body inside Executar. Inside that body it opens a SessaoMDFe for
 * the company, reads the row with Linha and checks it with ExigirSituacao before acting.
 * ExecutarEvento turns engine exceptions into ErroComando, and RecusaDoEvento decides between a
 * refusal by the authority (1) and any other failure (2). Executar then turns each ErroComando
 * into the exit status and the standard-error message.
 */
#include "SessaoMDFe.h"

#include "data/DataSet.h"
#include "engine/WebServicesMDFe.h"
#include "data/IniciarEmitente.h"
#include "lifecycle/GerarMDFE.h"
#include "lifecycle/Manutencao.h"
#include "mdfe/ChaveAcesso.h"

#include <charconv>
#include <ostream>
#include <sstream>

namespace varmet::cli {

// An absent option gives an empty string, and Inteiro turns that into nullopt, so callers treat
// absent and non-numeric values alike.
std::string Opcoes::valor(const std::string& nome) const {
    const auto it = valores.find(nome);
    return it == valores.end() ? std::string() : it->second;
}

std::optional<Opcoes> LerOpcoes(const std::vector<std::string>& args, const std::set<std::string>& comValor,
                                const std::set<std::string>& semValor) {
    Opcoes o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that takes a value must be followed by one and may appear only once, so a
        // repeat or a trailing "--serie" makes the whole read fail.
        if (comValor.count(a)) {
            if (i + 1 >= args.size() || o.valores.count(a)) return std::nullopt;
            o.valores[a] = args[++i];
        } else if (semValor.count(a)) {
            o.marcas.insert(a);
        } else if (a.starts_with("--")) {
            return std::nullopt;
        } else {
            o.posicionais.push_back(a);
        }
    }
    return o;
}

// from_chars stops at the first non-digit, so the end-pointer check rejects trailing text: "12a",
// "" and values beyond int all give nullopt. A leading '-' is accepted, but a '+' or a space is
// not.
std::optional<int> Inteiro(const std::string& texto) {
    int v = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (texto.empty() || r.ec != std::errc() || r.ptr != texto.data() + texto.size()) return std::nullopt;
    return v;
}

std::optional<mdfe::DateTime> LerData(const std::string& t) {
    // Only a 10-character text with '-' at positions 4 and 7 gets this far; whether the day really
    // exists is left to tryFromParts.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    const auto a = Inteiro(t.substr(0, 4)), m = Inteiro(t.substr(5, 2)), d = Inteiro(t.substr(8, 2));
    mdfe::DateTime data;
    if (!a || !m || !d || !mdfe::DateTime::tryFromParts(*a, *m, *d, 0, 0, 0, 0, data)) return std::nullopt;
    return data;
}

int LerMunicipio(const std::string& texto) {
    const auto cMun = Inteiro(texto);
    if (!cMun || !mdfe::IsValidMunicipalityCode(*cMun))
        throw ErroComando(kErro, "Código de município inválido: " + texto);
    return *cMun;
}

// Exactly one positional word, the number, is allowed. A missing --serie or --empresa reads as an
// empty string and so yields nullopt.
std::optional<Identificacao> LerIdentificacao(const Opcoes& o) {
    if (o.posicionais.size() != 1) return std::nullopt;
    const auto numero = Inteiro(o.posicionais[0]);
    const auto serie = Inteiro(o.valor("--serie"));
    const auto empresa = Inteiro(o.valor("--empresa"));
    if (!numero || !serie || !empresa) return std::nullopt;
    return Identificacao{*numero, *serie, *empresa};
}

// Members are initialised in declaration order, so configuracao_, dialogos_, emitente_ and
// numeros_ already exist when they are passed to dtmDefault_ and dtm_. The company is started only
// after both modules are built.
SessaoMDFe::SessaoMDFe(int empresa)
    : dtmDefault_(configuracao_, dialogos_, emitente_), dtm_(dtmDefault_, numeros_) {
    // If the company cannot be started, the last message it recorded becomes the error text, with
    // exit 2.
    if (!data::IniciarEmitente(emitente_, empresa, dialogos_)) throw ErroComando(kErro, UltimaMensagem());
}

// Scans the recorded dialogs from newest to oldest and returns the first one of type Mensagem.
std::string SessaoMDFe::UltimaMensagem() const {
    const auto& r = dialogos_.registros();
    for (auto it = r.rbegin(); it != r.rend(); ++it) {
        if (it->tipo == config::DialogosRoteiro::Tipo::Mensagem) return it->texto;
    }
    return {};
}

LinhaMDFe SessaoMDFe::Linha(int numero, int serie) {
    // Series 10000 is excluded by the query, so a manifest in that series is reported as not
    // found.
    data::DataSet q(dtmDefault_.cnx_BD, "qryLinhaCli");
    q.setSql("SELECT ID_SITUACAO, XML_CHAVE, XML_PROTOCOLO, XML_STRING_PROTOCOLO, XML_CANC_PROTOCOLO, "
             "XML_XMOTIVO, XML_STATUS_CODIGO FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE "
             "AND ID_SERIE = :ID_SERIE AND ID_SERIE <> 10000");
    q.setParam("ID_EMPRESA", emitente_.ID);
    q.setParam("ID_MDFE", numero);
    q.setParam("ID_SERIE", serie);
    q.open();
    if (q.isEmpty()) throw ErroComando(kErro, lifecycle::kMsgMDFeNaoEncontrado);
    // Trims spaces, tabs, CR and LF at both ends, and an all-blank field becomes empty. For
    // example "E  " becomes "E", which ExigirSituacao needs for its search.
    const auto texto = [&q](const char* c) {
        std::string s = q.field(c).asString();
        const auto i = s.find_first_not_of(" \t\r\n");
        return i == std::string::npos ? std::string() : s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
    };
    LinhaMDFe l;
    l.numero = numero;
    l.serie = serie;
    l.situacao = texto("ID_SITUACAO");
    l.chave = texto("XML_CHAVE");
    l.protocolo = texto("XML_PROTOCOLO");
    // The protocol XML is kept untrimmed, unlike the other text fields.
    l.xmlProtocolo = q.field("XML_STRING_PROTOCOLO").asString();
    l.xmlCancProtocolo = texto("XML_CANC_PROTOCOLO");
    l.xMotivo = texto("XML_XMOTIVO");
    // A null status code is read as 0.
    l.cStat = q.field("XML_STATUS_CODIGO").isNull() ? 0 : static_cast<int>(q.field("XML_STATUS_CODIGO").asInteger());
    q.close();
    return l;
}

void SessaoMDFe::ExigirSituacao(const LinhaMDFe& linha, const std::string& situacoes) {
    // situacoes is a string of allowed codes searched as a substring, so "E" passes for situation
    // "E". An empty situation is rejected first, because find("") would otherwise match any list.
    if (!linha.situacao.empty() && situacoes.find(linha.situacao) != std::string::npos) return;
    // The message shows the situation's description, or the raw code when it has no description.
    const std::string descricao = lifecycle::DescricaoSituacao(linha.situacao);
    throw ErroComando(kErro, "Operação não permitida para o MDF-e " + std::to_string(linha.numero) + " da série " +
                                 std::to_string(linha.serie) + " na situação \"" +
                                 (descricao.empty() ? linha.situacao : descricao) + "\".");
}

std::optional<std::pair<int, std::string>> RecusaDoEvento(data::TdtmMDFE& dtm) {
    const auto& r = dtm.MotorMDFe.WebServices().EnvEvento.EventoRetorno;
    // The first event return is checked first: any positive code other than 135 and 136 counts as
    // its refusal.
    if (!r.retEvento.Empty() && r.retEvento[0].cStat > 0 && r.retEvento[0].cStat != 135 &&
        r.retEvento[0].cStat != 136)
        return std::make_pair(r.retEvento[0].cStat, r.retEvento[0].xMotivo);
    // Otherwise the batch code is checked, where 128 is also accepted. Codes of zero give nullopt,
    // meaning no answer arrived.
    if (r.cStat > 0 && r.cStat != 128 && r.cStat != 135 && r.cStat != 136) return std::make_pair(r.cStat, r.xMotivo);
    return std::nullopt;
}

// The boolean result of operacao is ignored; only exceptions matter here.
void ExecutarEvento(data::TdtmMDFE& dtm, const std::function<bool()>& operacao) {
    try {
        operacao();
    } catch (const ErroComando&) {
        throw;
    } catch (const std::exception& e) {
        const auto recusa = RecusaDoEvento(dtm);
        if (recusa) throw ErroComando(kRecusado, e.what(), recusa->first, recusa->second);
        throw ErroComando(kErro, e.what());
    }
}

nlohmann::json EventoDoAutorizado(Contexto& ctx, const Identificacao& id, std::ostream& texto,
                                  const std::function<void(SessaoMDFe&, const LinhaMDFe&)>& operacao) {
    // The session lives for the whole body, so RespostaEvento reads the row again through the same
    // database connection after the operation.
    SessaoMDFe s(id.empresa);
    const LinhaMDFe antes = s.Linha(id.numero, id.serie);
    SessaoMDFe::ExigirSituacao(antes, "E");
    ExecutarEvento(s.dtm(), [&] {
        operacao(s, antes);
        return true;
    });
    return RespostaEvento(ctx, s, id, texto);
}

nlohmann::json RespostaEvento(Contexto& ctx, SessaoMDFe& s, const Identificacao& id, std::ostream& texto) {
    ctx.err << Terminal(s.UltimaMensagem()) << '\n';
    // Re-reading the row shows the situation as it was stored after the event.
    const LinhaMDFe linha = s.Linha(id.numero, id.serie);
    const auto& ret = s.dtm().MotorMDFe.WebServices().EnvEvento.EventoRetorno.retEvento[0];
    texto << "Chave: " << linha.chave << "\nSituação: " << lifecycle::DescricaoSituacao(linha.situacao)
          << "\nStatus: " << ret.cStat << " - " << ret.xMotivo << "\nProtocolo do evento: " << ret.nProt << '\n';
    auto resumo = Resumo(linha, ret.cStat, ret.xMotivo);
    resumo["protocoloEvento"] = ret.nProt;
    return resumo;
}

nlohmann::json Resumo(const LinhaMDFe& linha, int cStat, const std::string& xMotivo) {
    return {{"numero", linha.numero},
            {"serie", linha.serie},
            {"chave", linha.chave},
            {"situacao", linha.situacao},
            {"cStat", cStat},
            {"xMotivo", xMotivo},
            {"protocolo", linha.protocolo}};
}

std::string Terminal(const std::string& texto) {
    std::string r;
    // CR LF and a lone CR each become one newline, and a lone LF is kept. For example
    // "A\r\nB\rC\n\n" gives "A\nB\nC" once the trailing newlines are stripped.
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\r') {
            r += '\n';
            if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            r += texto[i];
        }
    }
    while (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
}

int Executar(Contexto& ctx, bool json, const std::function<nlohmann::json(std::ostream& texto)>& corpo) {
    // The body writes into a buffer, so if it throws, none of its partial text reaches standard
    // output.
    std::ostringstream texto;
    nlohmann::json erro;
    int status = kFeito;
    try {
        const nlohmann::json resposta = corpo(texto);
        if (json) {
            ctx.out << resposta.dump() << '\n';
        } else {
            ctx.out << texto.str();
        }
        return kFeito;
    } catch (const ErroComando& e) {
        status = e.status();
        erro = {{"erro", e.what()}};
        // cStat is only positive when the authority answered, so only then are cStat and xMotivo
        // added to the JSON error.
        if (e.cStat() > 0) {
            erro["cStat"] = e.cStat();
            erro["xMotivo"] = e.xMotivo();
        }
    } catch (const std::exception& e) {
        status = kErro;
        erro = {{"erro", e.what()}};
    }
    // The error message always goes to standard error; with json the error object is also printed
    // on standard output.
    ctx.err << Terminal(erro["erro"].get<std::string>()) << '\n';
    if (json) ctx.out << erro.dump() << '\n';
    return status;
}

} // namespace varmet::cli
