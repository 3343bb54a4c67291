// An authorisation is never lost. Transmissions that fail at each step against the loopback
// authority end either authorised (a schema-valid mdfeProc whose signature verifies) or open
// with the attempt's key, which the situation query or the next transmission brings in; the
// situation query of an open manifest stores whatever the authority holds; a closing the
// authority already holds, and the deletion of a manifest whose key it knows.

#include "AutoridadeTeste.h"

#include "engine/DAMDFeClass.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/WebServicesMDFe.h"
#include "lifecycle/Enviar.h"
#include "lifecycle/Eventos.h"
#include "lifecycle/Manutencao.h"
#include "lifecycle/Situacao.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>

using namespace varmet;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using varmet::config::DialogosRoteiro;
namespace vt = varmet::testing;
using vt::RespostaSoap;
using vt::ServidorHttpsTeste;
using vt::TextoEntre;

namespace {

// Namespace written into the query and event answers built below.
const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";

// What goes wrong during the first transmission.
enum class Falha {
    Nenhuma,
    // The batch is stored at the authority, but the connection drops before the answer, so the
    // program never learns of it.
    QuedaAposRecebimento, // the authority takes the batch, its answer never arrives
    // Every receipt query answers 105, so polling runs out without an authorisation.
    SempreEmProcessamento,
    // The batch post gets HTTP 500 before anything is stored, so the authority never holds that
    // key.
    Http500,
    // The receipt query gets an HTML page instead of a SOAP envelope.
    RespostaMalformada,
    ForaDePrazo, // authorised late: 150
    Duplicidade, // the authority held the key already: 204
    // Printing the DAMDFE throws after the authorisation.
    Impressora,
    Gravacao, // the database refuses the authorisation (as if the program ended first)
};

// The tax authority on loopback, keeping what it received: a key it took is authorised (100,
// or 150 when late) and answered by the situation query with that protocol, or with
// `cStatConsulta` when set; an unknown key is answered 217. The failure applies to the first
// batch only.
struct Autoridade {
    std::mutex mutex;
    Falha falha = Falha::Nenhuma;
    // Counts batch posts. The tests reset it, so the failure hits the first batch of each case.
    int lotes = 0;
    // Zero means the situation query answers with the status stored for the key.
    int cStatConsulta = 0;
    int cStatEvento = 135;
    struct Registro {
        std::string digest;
        int cStat = 100;
    };
    // Key to the digest and status the authority authorised it with. The digest goes into the
    // protocol, so the stored mdfeProc matches the signed document.
    std::map<std::string, Registro> chaves;
    // Receipt queries carry no key, so they answer about the last batch received.
    std::string ultimaChave;
    // The failure chosen for the latest batch. Receipt queries read it to decide their answer.
    Falha falhaDoLote = Falha::Nenhuma;

    // chaves.at() requires the key to be held. A status of 204 gets the duplicate wording; any
    // other status gets the authorised wording.
    std::string Protocolo(const std::string& chave, int cStat) const {
        return vt::ProtocoloMDFe(chave, chaves.at(chave).digest, cStat,
                                 cStat == 204 ? "Rejeicao: Duplicidade de MDF-e"
                                              : "Autorizado o uso do MDF-e");
    }
    // A fixed closing event with protocol 931250000000555. eventos() reads it back as "ENC
    // 931250000000555".
    static std::string Encerramento(const std::string& chave) {
        return "<procEventoMDFe versao=\"3.00\"><retEventoMDFe versao=\"3.00\"><infEvento>"
               "<tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cOrgao>31</cOrgao><cStat>135</cStat>"
               "<xMotivo>Evento registrado e vinculado a MDF-e</xMotivo><chMDFe>" +
               chave +
               "</chMDFe><tpEvento>110112</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
               "2025-03-09T11:00:00-03:00</dhRegEvento><nProt>931250000000555</nProt>"
               "</infEvento></retEventoMDFe></procEventoMDFe>";
    }

    // Routes each request by a substring of its SOAP action. The lock pairs with the test body's
    // locked changes to falha and lotes.
    ServidorHttpsTeste::RespostaSoap Responder(const ServidorHttpsTeste::PedidoSoap& p) {
        std::lock_guard trava(mutex);
        const std::string& c = p.corpo;
        const std::string& acao = p.soapAction;
        if (acao.find("mdfeRecepcaoLote") != std::string::npos) {
            // Only the first batch takes the configured failure. With Http500, batch 1 fails and
            // batch 2 gets Nenhuma and is authorised, which is why that case expects two batches.
            falhaDoLote = ++lotes == 1 ? falha : Falha::Nenhuma;
            if (falhaDoLote == Falha::Http500)
                return {500, "falhou"};
            // The key comes from the Id="MDFe…" attribute and the digest from the signature, so
            // the answer matches exactly what was sent.
            ultimaChave = TextoEntre(c, "Id=\"MDFe", "\"");
            chaves[ultimaChave] = {TextoEntre(c, "<DigestValue>", "</DigestValue>"),
                                   falhaDoLote == Falha::ForaDePrazo ? 150 : 100};
            // The third member is set only for QuedaAposRecebimento, the case whose answer never
            // arrives.
            return {200, vt::RespostaLoteRecebido(), falhaDoLote == Falha::QuedaAposRecebimento};
        }
        if (acao.find("mdfeRetRecepcao") != std::string::npos) {
            if (falhaDoLote == Falha::RespostaMalformada)
                return {200, "<html><body>Bad Gateway</body></html>"};
            if (falhaDoLote == Falha::SempreEmProcessamento)
                return {200, vt::RespostaRecibo(105, "Lote em processamento", "")};
            // Duplicidade answers 204, but the key stays held at 100, so the stored authorisation
            // is the 100 one.
            const int cStat = falhaDoLote == Falha::Duplicidade ? 204 : chaves[ultimaChave].cStat;
            return {200, vt::RespostaRecibo(104, "Lote processado", Protocolo(ultimaChave, cStat))};
        }
        if (acao.find("mdfeConsultaMDF") != std::string::npos) {
            const std::string chave = TextoEntre(c, "<chMDFe>", "</chMDFe>");
            const bool conhecida = chaves.count(chave) > 0;
            // An unknown key gets 217. A known key gets cStatConsulta when it is set (for example
            // 101 or 132), and otherwise its stored 100 or 150.
            const int cStat = !conhecida ? 217 : cStatConsulta ? cStatConsulta : chaves[chave].cStat;
            std::string corpo = "<retConsSitMDFe versao=\"3.00\" xmlns=\"" + kNS +
                                "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cStat>" +
                                std::to_string(cStat) + "</cStat><xMotivo>Motivo " +
                                std::to_string(cStat) + "</xMotivo><cUF>31</cUF>";
            // The protocol always carries the stored status rather than cStatConsulta. A 101 or
            // 132 answer therefore still brings the authorisation document.
            if (conhecida)
                corpo += Protocolo(chave, chaves[chave].cStat);
            // Only a 132 answer also carries the closing event the authority holds.
            if (cStat == 132)
                corpo += Encerramento(chave);
            return {200, RespostaSoap("mdfeConsultaMDFResult", corpo + "</retConsSitMDFe>")};
        }
        // Every event is answered with cStatEvento and the same motive text, whatever its type.
        if (acao.find("mdfeRecepcaoEvento") != std::string::npos) {
            return {200,
                    RespostaSoap("mdfeRecepcaoEventoResult",
                                 "<retEventoMDFe versao=\"3.00\" xmlns=\"" + kNS +
                                     "\"><infEvento Id=\"ID931250000000099\"><tpAmb>2</tpAmb>"
                                     "<verAplic>SVRS1</verAplic><cOrgao>31</cOrgao><cStat>" +
                                     std::to_string(cStatEvento) +
                                     "</cStat><xMotivo>Rejeicao: MDF-e ja encerrado</xMotivo>"
                                     "<chMDFe>" +
                                     TextoEntre(c, "<chMDFe>", "</chMDFe>") +
                                     "</chMDFe><tpEvento>110112</tpEvento><nSeqEvento>1"
                                     "</nSeqEvento><dhRegEvento>2025-03-08T10:00:05-03:00"
                                     "</dhRegEvento></infEvento></retEventoMDFe>")};
        }
        // Any other action gets HTTP 500 naming it, so an unexpected call shows in the failure.
        return {500, "servico desconhecido: " + acao};
    }
};

// Records each DAMDFE printed with its marks; fails like a printer when asked to.
class DAMDFeTeste : public engine::TDAMDFeClass {
public:
    struct Impressao {
        std::string nProt;
        bool cancelada, encerrado;
        bool operator==(const Impressao&) const = default;
    };
    // A null manifest falls back to the engine's first loaded manifest. Each print records its
    // protocol with the Cancelada and Encerrado flags as they stand at that moment.
    void ImprimirDAMDFe(const mdfe::TMDFe* m) override {
        if (falhar)
            throw std::runtime_error("Impressora desconectada");
        const mdfe::TMDFe& d = m != nullptr ? *m : MotorMDFe()->Manifestos().Items(0).MDFe();
        impressoes.push_back({d.procMDFe.nProt, Cancelada, Encerrado});
    }
    bool falhar = false;
    std::vector<Impressao> impressoes;
};

class AutorizacaoTest : public ::testing::Test {
protected:
    // The certificate store variable must be set before LigarAutoridade, which imports the
    // certificate into it. The module's own wait is saved before any test replaces it.
    AutorizacaoTest() {
        ::setenv("VARMET_CERTSTORE", (loja_.path() / "loja").c_str(), 1);
        auto& motor = b_.dtm().MotorMDFe;
        esperarDoModulo_ = motor.WebServices().Retorno.Esperar;
        vt::LigarAutoridade(b_, servidor_);
        motor.SetDAMDFE(&damdfe_);
        servidor_.Responder(
            [this](const ServidorHttpsTeste::PedidoSoap& p) { return autoridade_.Responder(p); });
    }
    // Unregisters the printer from the engine before damdfe_ is destroyed.
    ~AutorizacaoTest() override {
        b_.dtm().MotorMDFe.SetDAMDFE(nullptr);
        ::unsetenv("VARMET_CERTSTORE");
    }

    std::string coluna(int numero, const std::string& nome) { return vt::Coluna(b_, numero, nome); }
    // Keeps only plain messages, skipping the waits and the questions.
    std::vector<std::string> mensagens() {
        std::vector<std::string> r;
        for (const auto& m : b_.dialogos().registros()) {
            if (m.tipo == DialogosRoteiro::Tipo::Mensagem)
                r.push_back(m.texto);
        }
        return r;
    }
    // Returns each event of the manifest as "TYPE PROTOCOL", in insertion order.
    std::vector<std::string> eventos(int numero) {
        data::DataSet q(b_.cnx(), "q");
        q.setSql("SELECT TIPO, NUMERO_PROTOCOLO FROM MDFE_EVENTO WHERE ID_EMPRESA = 1 AND "
                 "ID_SERIE = 1 AND ID_MDFE = :N ORDER BY ID_MDFE_EVENTO");
        q.setParam("N", numero);
        q.open();
        std::vector<std::string> r;
        for (q.first(); !q.eof(); q.next())
            r.push_back(q.field("TIPO").asString() + " " + q.field("NUMERO_PROTOCOLO").asString());
        return r;
    }
    // The row holds the authorisation: status, protocol, and the document with its protocol,
    // valid against the official schema, whose signature an independent tool verifies.
    void conferirAutorizado(int numero, int cStat, const std::string& situacao = "E") {
        EXPECT_EQ(coluna(numero, "ID_SITUACAO"), situacao);
        EXPECT_EQ(coluna(numero, "XML_PROTOCOLO"), "931250000000001");
        const std::string chave = coluna(numero, "XML_CHAVE");
        EXPECT_EQ(chave.size(), 44u);
        const std::string proc = coluna(numero, "XML_STRING_PROTOCOLO");
        EXPECT_THAT(proc, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc"));
        EXPECT_THAT(proc, HasSubstr("<chMDFe>" + chave + "</chMDFe>"));
        EXPECT_THAT(proc, HasSubstr("<cStat>" + std::to_string(cStat) + "</cStat>"));
        EXPECT_EQ(vt::ErrosDeSchema(proc, vt::SchemaOficial("procMDFe_v3.00.xsd")), "");
        // Written into the temporary folder because xmlsec1 reads a file.
        const auto arquivo = loja_.write("proc-" + std::to_string(numero) + ".xml", proc);
        const auto verificacao =
            vt::Executar("xmlsec1 --verify --trusted-pem " + vt::Aspas(vt::Certificados().ca) +
                         " --id-attr:Id infMDFe " + vt::Aspas(arquivo));
        EXPECT_EQ(verificacao.status, 0) << verificacao.saida;
    }

    vt::TempDir loja_;
    vt::BancoManifestos b_;
    ServidorHttpsTeste servidor_;
    Autoridade autoridade_;
    DAMDFeTeste damdfe_;
    std::function<void(unsigned)> esperarDoModulo_; // the data module's wait (sleeps)
};

TEST_F(AutorizacaoTest, NoFaultOfATransmissionLeavesAnAuthorisationUnstored) {
    // How an attempt that left the manifest open is brought in: the situation query of the
    // maintenance screen, or the next transmission (which first asks about the old key).
    enum class Depois { Nada, Consulta, Reenvio };
    // A case that is brought in afterwards expects the follow-up's message in avisoDepois. Http500
    // expects two batches because the resend posts a second one. The prints count 1 only when the
    // transmission itself ends authorised and printing works.
    const struct {
        const char* nome;
        Falha falha;
        std::string aviso; // the last thing the transmission told
        std::string situacao;
        Depois depois;
        std::string avisoDepois; // what that told
        int cStat;               // the authorisation stored in the end
        int lotes;               // batches the authority received
        std::size_t impressoes;  // DAMDFEs printed (the preview after an authorisation)
    } casos[] = {
        {"a conexão cai depois do recebimento", Falha::QuedaAposRecebimento,
         "Erro ao enviar !  cStat: 0;  ", "A", Depois::Reenvio, lifecycle::kMsgJaRegistrado, 100,
         1, 0},
        {"o lote segue em processamento", Falha::SempreEmProcessamento,
         "Erro ao enviar !  cStat: 105;  Lote em processamento", "A", Depois::Consulta,
         "MDF-e autorizado para uso.", 100, 1, 0},
        {"HTTP 500 na recepção", Falha::Http500, "Erro ao enviar !  cStat: 0;  ", "A",
         Depois::Reenvio, lifecycle::kMsgEnviadoComSucesso, 100, 2, 1},
        {"resposta malformada", Falha::RespostaMalformada,
         "Erro ao enviar !  cStat: 0;  Erro ao obter resposta do webservice.", "A",
         Depois::Consulta, "MDF-e autorizado para uso.", 100, 1, 0},
        {"autorizado fora de prazo", Falha::ForaDePrazo, lifecycle::kMsgEnviadoComSucesso, "E",
         Depois::Nada, "", 150, 1, 1},
        {"duplicidade", Falha::Duplicidade, lifecycle::kMsgDuplicidadeGravada, "E", Depois::Nada,
         "", 100, 1, 1},
        {"a impressora falha", Falha::Impressora,
         std::string(lifecycle::kMsgErroImpressao) + "\r\n\r\nImpressora desconectada", "E",
         Depois::Nada, "", 100, 1, 0},
        {"a gravação da autorização falha", Falha::Gravacao,
         "Erro ao enviar !  cStat: 100;  ", "A", Depois::Consulta, "MDF-e autorizado para uso.",
         100, 1, 0},
    };
    // Each case adds a new manifest to the same database and resets the batch count, so its first
    // batch takes the case's failure.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int numero = b_.rodoviarioCompleto();
        {
            std::lock_guard trava(autoridade_.mutex);
            autoridade_.falha = c.falha;
            autoridade_.lotes = 0;
        }
        damdfe_.falhar = c.falha == Falha::Impressora;
        damdfe_.impressoes.clear();
        // The trigger rejects only updates that set the situation to 'E'. The key and the signed
        // XML can still be stored while the authorisation cannot. The commit makes it apply to the
        // transmission's transaction.
        if (c.falha == Falha::Gravacao) {
            b_.cnx().execute("CREATE EXCEPTION E_TESTE_RECUSA 'Gravação recusada pelo banco'");
            b_.cnx().execute("CREATE TRIGGER T_TESTE_RECUSA FOR MDFE BEFORE UPDATE AS BEGIN "
                             "IF (NEW.ID_SITUACAO = 'E') THEN EXCEPTION E_TESTE_RECUSA; END");
            b_.gravar();
        }
        b_.dialogos().limpar();

        // The transmission returns true in every case here. The outcome is read from the last
        // message and the row.
        ASSERT_TRUE(lifecycle::TransmitirManifesto(b_.dtm(), numero, 1));
        ASSERT_FALSE(mensagens().empty());
        EXPECT_THAT(mensagens().back(), StartsWith(c.aviso));
        EXPECT_EQ(coluna(numero, "ID_SITUACAO"), c.situacao);
        // The attempt's key and signed document are stored in every case.
        const std::string chave = coluna(numero, "XML_CHAVE");
        // The stored key is the same one the engine used for the attempt.
        EXPECT_EQ(chave, b_.dtm().MotorMDFe.Manifestos().Items(0).NumID());
        EXPECT_THAT(coluna(numero, "XML_STRING"), HasSubstr("<Signature"));
        // An open row holds no protocol document and printed nothing.
        if (c.situacao == "A") {
            EXPECT_EQ(coluna(numero, "XML_STRING_PROTOCOLO"), "");
            EXPECT_TRUE(damdfe_.impressoes.empty());
        }

        // The trigger is dropped before the follow-up, so the query or resend can store the
        // authorisation.
        if (c.falha == Falha::Gravacao) {
            b_.cnx().execute("DROP TRIGGER T_TESTE_RECUSA");
            b_.cnx().execute("DROP EXCEPTION E_TESTE_RECUSA");
            b_.gravar();
        }
        b_.dialogos().limpar();
        if (c.depois == Depois::Consulta) {
            // Checks that the maintenance screen offers the query for an open row that has a key.
            ASSERT_TRUE(lifecycle::AcoesPorSituacao(true, "A", !chave.empty()).consultar);
            const auto r = lifecycle::ConsultarSituacao(b_.dtm(), numero, 1);
            EXPECT_TRUE(r.gravado);
            EXPECT_THAT(r.aviso.texto, StartsWith(c.avisoDepois));
            EXPECT_EQ(coluna(numero, "XML_CHAVE"), chave);
        } else if (c.depois == Depois::Reenvio) {
            ASSERT_TRUE(lifecycle::TransmitirManifesto(b_.dtm(), numero, 1));
            ASSERT_FALSE(mensagens().empty());
            EXPECT_THAT(mensagens().back(), StartsWith(c.avisoDepois));
        }

        // Every case must end authorised in the row. Only ForaDePrazo ends with status 150.
        conferirAutorizado(numero, c.cStat);
        EXPECT_EQ(autoridade_.lotes, c.lotes);
        // A fresh authorisation's DAMDFE, when printed, carries no mark.
        for (const auto& i : damdfe_.impressoes)
            EXPECT_EQ(i, (DAMDFeTeste::Impressao{"931250000000001", false, false}));
        EXPECT_EQ(damdfe_.impressoes.size(), c.impressoes);
    }
}

TEST_F(AutorizacaoTest, SituationQueryOfAnOpenManifestStoresWhatTheAuthorityHolds) {
    const int numero = b_.rodoviarioCompleto();
    // Http500 leaves the row open with a key the authority never received. The next line makes the
    // authority hold it.
    autoridade_.falha = Falha::Http500; // the attempt leaves the manifest open with its key
    lifecycle::TransmitirManifesto(b_.dtm(), numero, 1);
    const std::string chave = coluna(numero, "XML_CHAVE");
    ASSERT_EQ(coluna(numero, "ID_SITUACAO"), "A");
    const std::string assinado = coluna(numero, "XML_STRING");
    // From now on the authority holds that key, and answers the query with each code.
    autoridade_.chaves[chave] = {TextoEntre(assinado, "<DigestValue>", "</DigestValue>"), 100};

    const struct {
        int cStat;
        std::string situacao, motivo, titulo;
        bool comDocumento;
    } casos[] = {
        {100, "E", lifecycle::kXMotivoAutorizado, "Autorizado", true},
        {150, "E", lifecycle::kXMotivoAutorizadoForaDePrazo, "Autorizado", true},
        {101, "C", lifecycle::kXMotivoCanceladoConsulta, "Cancelado", true},
        {132, "F", lifecycle::kXMotivoEncerrado, "Encerrado", true},
        {110, "D", "110 - MDF-e denegado", "Denegado", true},
        {217, "A", "", "Aviso!", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        // Resets the row and its events before each case, so each answer is judged alone.
        b_.cnx().execute("UPDATE MDFE SET ID_SITUACAO = 'A', XML_STRING_PROTOCOLO = NULL, "
                         "XML_PROTOCOLO = NULL, XML_XMOTIVO = NULL, XML_STATUS_CODIGO = NULL");
        b_.cnx().execute("DELETE FROM MDFE_EVENTO");
        b_.gravar();
        // 150 and 110 stay in the held protocol. Every other code is held as 100 and sent only as
        // the query's answer.
        autoridade_.chaves[chave].cStat = c.cStat == 150 || c.cStat == 110 ? c.cStat : 100;
        autoridade_.cStatConsulta = c.cStat;
        // Removing the key makes the authority answer 217, as it does for a key it does not know.
        if (c.cStat == 217)
            autoridade_.chaves.erase(chave);

        const auto r = lifecycle::ConsultarSituacao(b_.dtm(), numero, 1);
        EXPECT_EQ(r.gravado, c.situacao != "A");
        EXPECT_EQ(r.situacao, c.situacao);
        EXPECT_EQ(r.aviso.titulo, c.titulo) << r.aviso.texto;
        // Discards anything uncommitted, so the checks below read only what the query committed.
        b_.cnx().RollbackRetaining(); // what was stored was committed
        EXPECT_EQ(coluna(numero, "ID_SITUACAO"), c.situacao);
        EXPECT_EQ(coluna(numero, "XML_XMOTIVO"), c.motivo);
        EXPECT_EQ(coluna(numero, "XML_CHAVE"), chave);
        if (c.situacao == "E" || c.situacao == "F")
            conferirAutorizado(numero, c.cStat == 150 ? 150 : 100, c.situacao);
        if (c.situacao == "C") {
            EXPECT_EQ(vt::ErrosDeSchema(coluna(numero, "XML_STRING_PROTOCOLO"),
                                        vt::SchemaOficial("procMDFe_v3.00.xsd")),
                      "");
        }
        if (!c.comDocumento) {
            EXPECT_EQ(coluna(numero, "XML_STRING_PROTOCOLO"), "");
            EXPECT_THAT(r.aviso.texto, StartsWith(lifecycle::kMsgPodeSerEnviado));
        }
        // A closing the authority holds is recorded with its event, once.
        EXPECT_EQ(eventos(numero), c.cStat == 132 ? std::vector<std::string>{"ENC 931250000000555"}
                                                  : std::vector<std::string>{});
        // A second query answered 132 stores nothing and adds no second event.
        if (c.cStat == 132) {
            EXPECT_FALSE(lifecycle::ConsultarSituacao(b_.dtm(), numero, 1).gravado);
            EXPECT_EQ(eventos(numero).size(), 1u);
        }
    }

    // A manifest never sent has nothing to query.
    const int novo = b_.rodoviarioCompleto();
    // The message is read from the exception raised by a query on a manifest with no key.
    EXPECT_THAT(vt::MensagemDe([&] { lifecycle::ConsultarSituacao(b_.dtm(), novo, 1); }),
                HasSubstr("não há chave de acesso"));
}

TEST_F(AutorizacaoTest, ClosingAnsweredAlreadyClosedIsStoredAsClosed) {
    const int numero = b_.rodoviarioCompleto();
    // Authorised with the authority's default answers, so the row is 'E'.
    lifecycle::TransmitirManifesto(b_.dtm(), numero, 1);
    ASSERT_EQ(coluna(numero, "ID_SITUACAO"), "E");
    const std::string xml = coluna(numero, "XML_STRING_PROTOCOLO");

    // Every event is now answered 132, and the confirmation dialog is answered yes.
    autoridade_.cStatEvento = 132;
    b_.dialogos().limpar();
    b_.dialogos().responder(true);
    EXPECT_TRUE(lifecycle::Encerrar(b_.dtm(), xml));
    EXPECT_EQ(mensagens(), std::vector<std::string>{lifecycle::kMsgJaEncerrado});
    b_.cnx().RollbackRetaining();
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "F");
    EXPECT_EQ(coluna(numero, "XML_STATUS_CODIGO"), "101");
    EXPECT_EQ(coluna(numero, "XML_XMOTIVO"), lifecycle::kXMotivoEncerrado);
    // The event answer carries no protocol, and no event row is stored.
    EXPECT_TRUE(eventos(numero).empty());

    // The query that follows a closing brings the authority's closing event in.
    autoridade_.cStatConsulta = 132;
    EXPECT_TRUE(lifecycle::ConsultarSituacao(b_.dtm(), numero, 1).gravado);
    EXPECT_EQ(eventos(numero), std::vector<std::string>{"ENC 931250000000555"});
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "F");

    // A cancellation answered so is refused and stores nothing.
    b_.cnx().execute("UPDATE MDFE SET ID_SITUACAO = 'E'");
    b_.gravar();
    b_.dialogos().responder(true);
    EXPECT_THAT(vt::MensagemDe([&] {
                    lifecycle::Cancelar(b_.dtm(), xml, "Erro na digitacao dos dados");
                }),
                StartsWith("Ocorreu o seguinte erro ao cancelar o MDF-e:\r\nCódigo:132"));
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "E");
}

TEST_F(AutorizacaoTest, AnOpenManifestWhoseKeyTheAuthorityHoldsIsNotDeleted) {
    const int numero = b_.rodoviarioCompleto();
    // Returns without raising, because a manifest with no key can be deleted.
    lifecycle::ConferirExclusao(b_.dtm(), numero, 1); // never sent: may go

    autoridade_.falha = Falha::Http500;
    lifecycle::TransmitirManifesto(b_.dtm(), numero, 1);
    ASSERT_EQ(coluna(numero, "ID_SITUACAO"), "A");
    // The authority answers 217 for this key, so deletion is still allowed.
    lifecycle::ConferirExclusao(b_.dtm(), numero, 1); // unknown to the authority: may go

    // The authority holds it after all (the connection failed on its way back).
    const std::string chave = coluna(numero, "XML_CHAVE");
    autoridade_.chaves[chave] = {
        TextoEntre(coluna(numero, "XML_STRING"), "<DigestValue>", "</DigestValue>"), 100};
    // The check asks the authority, finds the key held, refuses the deletion and stores the
    // authorisation, as the next line confirms.
    EXPECT_THAT(vt::MensagemDe([&] { lifecycle::ConferirExclusao(b_.dtm(), numero, 1); }),
                StartsWith(lifecycle::kMsgExclusaoRecusada));
    conferirAutorizado(numero, 100);
    // Now the row is 'E', and only open manifests may be deleted.
    EXPECT_THAT(vt::MensagemDe([&] { lifecycle::ConferirExclusao(b_.dtm(), numero, 1); }),
                HasSubstr("Somente um MDF-e em aberto"));

    // Without an answer nothing is deleted either.
    b_.cnx().execute("UPDATE MDFE SET ID_SITUACAO = 'A'");
    b_.gravar();
    // Every request now gets 503, so the authority cannot confirm that it does not hold the key.
    servidor_.Responder([](const ServidorHttpsTeste::PedidoSoap&) {
        return ServidorHttpsTeste::RespostaSoap{503, "indisponivel"};
    });
    EXPECT_THAT(vt::MensagemDe([&] { lifecycle::ConferirExclusao(b_.dtm(), numero, 1); }),
                StartsWith(lifecycle::kMsgExclusaoNaoConfirmada));
}

TEST_F(AutorizacaoTest, MarksFollowTheRowAtEachPrint) {
    const int numero = b_.rodoviarioCompleto();
    lifecycle::TransmitirManifesto(b_.dtm(), numero, 1);
    const std::string xml = coluna(numero, "XML_STRING_PROTOCOLO");
    damdfe_.impressoes.clear();

    // Situation C prints with the cancelled mark, and F with the closed mark. The last argument
    // asks for the print.
    lifecycle::ImprimirManifesto(b_.dtm(), {numero, 1, "C", xml, "931250000000099"}, true);
    lifecycle::ImprimirManifesto(b_.dtm(), {numero, 1, "F", xml, ""}, true);
    EXPECT_EQ(damdfe_.Protocolo, "");
    // The next manifest authorised after them prints without their marks.
    const int outro = b_.rodoviarioCompleto();
    lifecycle::TransmitirManifesto(b_.dtm(), outro, 1);
    using I = DAMDFeTeste::Impressao;
    // Three prints: the cancelled reprint, the closed reprint, and the new authorisation's preview
    // with neither mark.
    EXPECT_EQ(damdfe_.impressoes, (std::vector<I>{{"931250000000001", true, false},
                                                  {"931250000000001", false, true},
                                                  {"931250000000001", false, false}}));
    EXPECT_FALSE(damdfe_.Cancelada || damdfe_.Encerrado);
}

// The data module's waits between receipt queries say which query follows, within their bound.
TEST_F(AutorizacaoTest, PollingWaitsShowWhichQueryFollows) {
    std::vector<unsigned> esperas;
    // Records each wait, then calls the saved module wait with 0, so its behaviour runs without
    // sleeping.
    b_.dtm().MotorMDFe.WebServices().Retorno.Esperar = [&](unsigned ms) {
        esperas.push_back(ms);
        esperarDoModulo_(0); // the wait itself is not slept here
    };
    // Set before the manifest is built. Every receipt query answers 105, so all the queries run.
    autoridade_.falha = Falha::SempreEmProcessamento;
    const int numero = b_.rodoviarioCompleto();
    b_.dialogos().limpar();
    lifecycle::TransmitirManifesto(b_.dtm(), numero, 1);

    std::vector<std::string> passos;
    for (const auto& r : b_.dialogos().registros()) {
        if (r.tipo == DialogosRoteiro::Tipo::Espera && r.texto.find("(consulta") != std::string::npos)
            passos.push_back(r.texto);
    }
    ASSERT_EQ(passos.size(), 11u); // the first wait, then one before each of the 10 repetitions
    EXPECT_EQ(passos.front(),
              "Ambiente de Homologação\rRecebendo dados da MDF-e... (consulta 1 de 11)");
    EXPECT_EQ(passos.back(),
              "Ambiente de Homologação\rRecebendo dados da MDF-e... (consulta 11 de 11)");
    // 5000 ms before the first query and 3000 ms before each of the ten repetitions, 11 waits in
    // all.
    EXPECT_EQ(esperas, (std::vector<unsigned>{5000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
                                              3000, 3000}));
    // Polling ends without an authorisation, so the row stays open.
    EXPECT_EQ(coluna(numero, "ID_SITUACAO"), "A");
}

} // namespace
