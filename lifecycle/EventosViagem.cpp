// Driver, document and payment events of an authorised manifest.

#include "lifecycle/EventosViagem.h"

#include "config/Dialogos.h"
#include "data/Command.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/MDFEclass.h"
#include "data/Regras.h"
#include "data/RegrasPagamento.h"
#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Enviar.h"
#include "lifecycle/Eventos.h"
#include "lifecycle/detail/Colunas.h"
#include "lifecycle/detail/EnvioEvento.h"
#include "lifecycle/detail/Pagamentos.h"

#include <functional>
#include <set>
#include <stdexcept>

namespace varmet::lifecycle {

namespace {

using data::Value;
using Parametros = std::vector<std::pair<std::string, Value>>;

constexpr const char* kQuebra = "\r\n";

// Raises the message as a std::runtime_error when the condition is false.
void Exigir(bool condicao, const std::string& mensagem) {
    if (!condicao) throw std::runtime_error(mensagem);
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "João" is 5 bytes and 4
// characters.
std::size_t Caracteres(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The manifest an event is about: its keys, as the authorised XML states them.
struct Alvo {
    // Company, number and series identify the MDFE row and every child row written for it.
    int idEmpresa = 0;
    int idMdfe = 0;
    int idSerie = 0;
    // The keys are widened to 64-bit values for binding. These three parameters fit any statement
    // ending in kDoManifesto.
    Parametros chaves() const {
        return {{"ID_EMPRESA", Value(std::int64_t{idEmpresa})},
                {"ID_MDFE", Value(std::int64_t{idMdfe})},
                {"ID_SERIE", Value(std::int64_t{idSerie})}};
    }
};

// Appended to a statement's text; the statement then needs the three key parameters from
// Alvo::chaves bound.
constexpr const char* kDoManifesto =
    " WHERE ID_EMPRESA = :ID_EMPRESA AND ID_MDFE = :ID_MDFE AND ID_SERIE = :ID_SERIE";

// Runs a counting query with the given parameters on the default data module.
std::int64_t Contar(data::TdtmMDFE& dtm, const std::string& sql, Parametros params) {
    return dtm.dtmDefault().ConsultarNumero(sql, params);
}

// The IBGE name of a municipality; empty when the code is not in the table.
std::string NomeMunicipio(data::TdtmMDFE& dtm, int codigo, std::string* uf = nullptr) {
    // Looks the code up in CIDADES. Only a found row writes uf; otherwise uf keeps what it held.
    data::DataSet q(dtm.dtmDefault().cnx_BD, "municipio");
    q.setSql("SELECT DESCRICAO, ID_CIDADES_UF FROM CIDADES WHERE ID_CIDADES_IBGE = :C");
    q.setParam("C", codigo);
    q.open();
    if (q.isEmpty()) return {};
    if (uf) *uf = q.field("ID_CIDADES_UF").asString();
    // The stored name is returned trimmed.
    return detail::Aparado(q.field("DESCRICAO"));
}

// One event of the manifest: `preencher` writes its kind and detail into the batch's event;
// `gravar` stores the manifest's changes. Sent with the next sequence of its type; on
// registration the changes and the event row are committed together.
void EnviarERegistrar(data::TdtmMDFE& dtm, const std::string& xml, const Alvo& alvo,
                      const char* tipo, const std::string& observacao, const char* titulo,
                      const std::string& acao,
                      const std::function<void(mdfe::TInfEvento&, const mdfe::TMDFe&)>& preencher,
                      const std::function<void()>& gravar) {
    // Configuration, the batch number and loading the XML all happen before any event field is
    // filled.
    Configurar(dtm);
    const mdfe::DateTime momento = dtm.Agora();
    const std::int64_t lote = LoteEvento(momento);
    const mdfe::TMDFe& mdfe = detail::CarregarAutorizado(dtm, xml).MDFe();

    auto& inf = detail::NovoEventoDoLote(dtm, lote, mdfe, momento);
    // The sequence is drawn per manifest and event type, so, for example, a second COND event gets
    // the next COND number.
    inf.nSeqEvento = dtm.mdfeClass().GetNEW_ID_MDFE_EVENTO_SEQUENCIA(alvo.idMdfe, alvo.idSerie, tipo);
    // preencher runs after the common fields are set, so it writes the type and the detail on top
    // of them.
    preencher(inf, mdfe);

    const std::string recusa = "Ocorreu o seguinte erro ao " + acao + ":";
    const mdfe::TRetInfEvento* ret = nullptr;
    try {
        ret = &detail::EnviarEventoDoLote(dtm, lote, "Ocorreram erros ao tentar " + acao + ":",
                                          recusa);
    } catch (const detail::ManifestoJaEncerrado&) {
        // Here an "already closed" answer always raises. It carries the first answer's reason when
        // there is one, else the batch's reason.
        const auto& r = dtm.MotorMDFe.WebServices().EnvEvento.EventoRetorno;
        const std::string motivo = r.retEvento.Empty() ? r.xMotivo : r.retEvento[0].xMotivo;
        throw std::runtime_error(recusa + kQuebra + "Código:" +
                                 std::to_string(detail::kCStatEncerrado) + kQuebra +
                                 "Motivo: " + motivo);
    }

    data::Connection& cnx = dtm.dtmDefault().cnx_BD;
    try {
        // Table changes, event row and commit form one unit. Any failure rolls all of them back
        // and raises with the database message.
        gravar();
        SalvarEvento(dtm, alvo.idMdfe, alvo.idSerie, tipo, observacao, ret->dhRegEvento, lote);
        cnx.CommitRetaining();
    } catch (const std::exception& e) {
        cnx.RollbackRetaining();
        throw std::runtime_error(std::string(kMsgErroGravarEvento) + kQuebra + e.what());
    }
    // On success the operator sees the protocol, status and reason of the registered answer.
    dtm.dialogos().mensagem(std::string(kMsgEventoRegistrado) + kQuebra + "Protocolo: " +
                                ret->nProt + kQuebra + std::to_string(ret->cStat) + " - " +
                                ret->xMotivo,
                            titulo, config::Icone::Informacao);
}

// Company comes from the current issuer; number and series come from the XML, which is loaded into
// the engine to read them.
Alvo AlvoDoXml(data::TdtmMDFE& dtm, const std::string& xml) {
    const mdfe::TMDFe& m = detail::CarregarAutorizado(dtm, xml).MDFe();
    return {dtm.emitente().ID, m.Ide.nMDF, m.Ide.serie};
}

// Binds each parameter by name and runs the statement on the shared connection, without
// committing.
void Executar(data::TdtmMDFE& dtm, const Parametros& params, const std::string& sql) {
    data::Command c(dtm.dtmDefault().cnx_BD);
    c.setSql(sql);
    for (const auto& [nome, valor] : params) c.setParam(nome, valor);
    c.execute();
}

} // namespace

void IncluirCondutor(data::TdtmMDFE& dtm, const std::string& xml, const Condutor& condutor) {
    const std::string nome = detail::Aparado(condutor.nome);
    // The trimmed name must be non-empty and at most 60 characters, counted as UTF-8 characters
    // rather than bytes.
    Exigir(!nome.empty() && Caracteres(nome) <= 60, kMsgNomeCondutor);
    // The CPF is checked, compared and sent as digits only.
    const std::string cpf = data::SomenteNumeros(condutor.cpf);
    const std::string erro = data::ErroCPF(cpf);
    Exigir(erro.empty(), erro);

    const Alvo alvo = AlvoDoXml(dtm, xml);
    // The drivers as stored (the entry screen may keep a CPF with its punctuation).
    data::DataSet condutores(dtm.dtmDefault().cnx_BD, "condutores");
    condutores.setSql(std::string("SELECT ID_CPF FROM MDFE_CONDUTORES") + kDoManifesto);
    for (const auto& [parametro, valor] : alvo.chaves()) condutores.setParam(parametro, valor);
    condutores.open();
    // There must be room for one more driver: the stored count must be below kMaximoCondutores.
    Exigir(condutores.recordCount() < kMaximoCondutores, kMsgCondutoresExcedidos);
    // Stored CPFs are reduced to digits before comparing, so the punctuated and bare forms of one
    // CPF match.
    for (condutores.first(); !condutores.eof(); condutores.next()) {
        Exigir(data::SomenteNumeros(condutores.field("ID_CPF").asString()) != cpf,
               "O condutor de CPF " + cpf + " já está no MDF-e.");
    }
    condutores.close();

    // The observation names the driver and the CPF. "COND" selects the sequence that numbers this
    // event.
    EnviarERegistrar(
        dtm, xml, alvo, "COND", "Inclusão do condutor " + nome + " (CPF " + cpf + ")",
        "Incluir Condutor", "incluir o condutor",
        [&](mdfe::TInfEvento& inf, const mdfe::TMDFe&) {
            inf.tpEvento = mdfe::TpcnTpEvento::teInclusaoCondutor;
            inf.detEvento.xNome = nome;
            inf.detEvento.CPF = cpf;
        },
        [&] {
            // The new row stores the digits-only CPF and the trimmed name.
            Parametros q = alvo.chaves();
            q.emplace_back("ID_CPF", Value(cpf));
            q.emplace_back("NOME", Value(nome));
            Executar(dtm, q,
                     "INSERT INTO MDFE_CONDUTORES (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CPF, NOME) "
                     "VALUES (:ID_EMPRESA, :ID_MDFE, :ID_SERIE, :ID_CPF, :NOME)");
        });
}

void IncluirDFe(data::TdtmMDFE& dtm, const std::string& xml, const InclusaoDFe& dados) {
    // The loading municipality must exist in CIDADES; its name goes into the event and the
    // observation.
    const std::string carrega = NomeMunicipio(dtm, dados.cMunCarrega);
    Exigir(!carrega.empty(), kMsgMunicipioCarregamento);
    // At least one NF-e must be given.
    Exigir(!dados.documentos.empty(), kMsgSemNFe);

    struct Documento {
        int cMun;
        std::string uf, municipio, chave;
    };
    std::vector<Documento> docs;
    std::set<std::string> vistas;
    for (const NFeIncluida& d : dados.documentos) {
        // Each key is trimmed before the checks. The municipality name and UF come from CIDADES.
        Documento doc{d.cMunDescarga, {}, {}, detail::Aparado(d.chave)};
        doc.municipio = NomeMunicipio(dtm, d.cMunDescarga, &doc.uf);
        Exigir(!doc.municipio.empty(), kMsgMunicipioDescarregamento);
        // Each key must be a valid access key of model 55.
        const std::string erro = data::ErroChaveAcessoDocumento(doc.chave, "55", "NF-e");
        Exigir(erro.empty(), erro);
        // The set rejects a key repeated within this request.
        Exigir(vistas.insert(doc.chave).second,
               "A NF-e " + doc.chave + " foi informada mais de uma vez.");
        docs.push_back(std::move(doc));
    }
    // All input checks run before the manifest is loaded and the database is queried.
    const Alvo alvo = AlvoDoXml(dtm, xml);
    // A key already linked to the manifest refuses the whole request before anything is sent.
    for (const Documento& doc : docs) {
        Parametros p = alvo.chaves();
        p.emplace_back("ID_CHAVE", Value(doc.chave));
        Exigir(Contar(dtm, std::string("SELECT COUNT(*) FROM MDFE_NFE") + kDoManifesto +
                               " AND ID_CHAVE = :ID_CHAVE",
                      p) == 0,
               "A NF-e " + doc.chave + " já está no MDF-e.");
    }

    EnviarERegistrar(
        dtm, xml, alvo, "DFE",
        "Inclusão de " + std::to_string(docs.size()) + " NF-e carregada(s) em " + carrega,
        "Incluir DF-e", "incluir o DF-e",
        [&](mdfe::TInfEvento& inf, const mdfe::TMDFe&) {
            inf.tpEvento = mdfe::TpcnTpEvento::teInclusaoDFe;
            inf.detEvento.cMunCarrega = dados.cMunCarrega;
            inf.detEvento.xMunCarrega = carrega;
            // One infDoc entry is added per document, in input order.
            for (const Documento& d : docs) {
                auto& item = inf.detEvento.infDoc.New();
                item.cMunDescarga = d.cMun;
                item.xMunDescarga = d.municipio;
                item.chNFe = d.chave;
            }
        },
        [&] {
            for (const Documento& d : docs) {
                Parametros q = alvo.chaves();
                q.emplace_back("ID_CIDADES_IBGE", Value(std::int64_t{d.cMun}));
                // The unloading municipality is inserted only when it is not yet linked to the
                // manifest.
                const bool novoLocal =
                    Contar(dtm, std::string("SELECT COUNT(*) FROM MDFE_LOCAL_DESCARREGAMENTO") +
                                    kDoManifesto + " AND ID_CIDADES_IBGE = :ID_CIDADES_IBGE",
                           q) == 0;
                // UF is bound after the count, whose statement uses only the keys and the code;
                // both inserts use it.
                q.emplace_back("ID_CIDADES_UF", Value(d.uf));
                if (novoLocal) {
                    Executar(dtm, q,
                             "INSERT INTO MDFE_LOCAL_DESCARREGAMENTO (ID_EMPRESA, ID_MDFE, "
                             "ID_SERIE, ID_CIDADES_UF, ID_CIDADES_IBGE) VALUES (:ID_EMPRESA, "
                             ":ID_MDFE, :ID_SERIE, :ID_CIDADES_UF, :ID_CIDADES_IBGE)");
                }
                // Each NF-e row is stored with ID_IND_REENTREGA 'N' and its unloading municipality
                // and UF.
                q.emplace_back("ID_CHAVE", Value(d.chave));
                Executar(dtm, q,
                         "INSERT INTO MDFE_NFE (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CHAVE, "
                         "ID_IND_REENTREGA, ID_CIDADES_UF, ID_CIDADES_IBGE) VALUES (:ID_EMPRESA, "
                         ":ID_MDFE, :ID_SERIE, :ID_CHAVE, 'N', :ID_CIDADES_UF, :ID_CIDADES_IBGE)");
            }
        });
}

void InformarPagamento(data::TdtmMDFE& dtm, const std::string& xml, const Viagens& v) {
    // Trips range from 1 to 99999, and the trip number must not exceed the total: trip 3 of 2 is
    // refused.
    Exigir(v.quantidade >= 1 && v.quantidade <= 99999 && v.numero >= 1 && v.numero <= v.quantidade,
           kMsgViagens);
    const Alvo alvo = AlvoDoXml(dtm, xml);
    data::DataSet& manifesto = dtm.tabMDFE;
    // tabMDFE must be open on this manifest's row. Otherwise a std::logic_error signals a caller
    // error, not an operator message.
    if (!manifesto.active() || manifesto.field("ID_MDFE").asInteger() != alvo.idMdfe ||
        manifesto.field("ID_SERIE").asInteger() != alvo.idSerie) {
        throw std::logic_error("InformarPagamento: tabMDFE is not open on the manifest");
    }
    data::DataSet& pagamentos = dtm.tabMDFE_PAGAMENTO;
    // At least one payment is required. Each payment is checked together with its components and
    // terms before anything is sent.
    Exigir(!pagamentos.isEmpty(), kMsgSemPagamento);
    for (pagamentos.first(); !pagamentos.eof(); pagamentos.next()) {
        data::ConferirPagamento(pagamentos, dtm.tabMDFE_PAGAMENTO_COMP,
                                dtm.tabMDFE_PAGAMENTO_PRAZO);
    }
    // The payments are read once into this collection, which the event then receives as a copy.
    mdfe::TinfPagCollection infPag;
    detail::LerPagamentos(pagamentos, dtm.tabMDFE_PAGAMENTO_COMP, dtm.tabMDFE_PAGAMENTO_PRAZO,
                          infPag);

    // The storing step is empty, so only the event row is written and committed.
    EnviarERegistrar(
        dtm, xml, alvo, "PAG",
        "Pagamento da operação: viagem " + std::to_string(v.numero) + " de " +
            std::to_string(v.quantidade),
        "Pagamento da Operação", "informar o pagamento da operação",
        [&](mdfe::TInfEvento& inf, const mdfe::TMDFe&) {
            inf.tpEvento = mdfe::TpcnTpEvento::tePagamentoOperacao;
            inf.detEvento.infViagens.qtdViagens = v.quantidade;
            inf.detEvento.infViagens.nroViagem = v.numero;
            inf.detEvento.infPag = infPag;
        },
        [] {});
}

} // namespace varmet::lifecycle
