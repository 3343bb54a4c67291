/*
 * Exercises sending a manifest end to end: Configurar, GerarMDFE and Enviar run against a loopback
 * HTTPS server. An Autoridade object answers that server's SOAP requests by action, using a status
 * the test can change. The fixture wires the database, the engine's wait hook and its DAMDFE
 * printer to these test doubles, so each test can read back the stored MDFE row, the recorded
 * dialogs, the batch numbers and the waits. Further tests cover stored proxy settings, refusals,
 * schema and key failures, event numbering, the batch number format and signing with a key held on
 * a PKCS#11 token.
 */
#include "AutoridadeTeste.h"

#include "engine/DAMDFeClass.h"
#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "engine/ssl/TokenPkcs11.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Enviar.h"
#include "lifecycle/GerarMDFE.h"
#include "tests/engine/ServidoresTeste.h"
#include "tests/engine/TokenTeste.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

using namespace varmet;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using varmet::config::DialogosRoteiro;
using varmet::config::Icone;
using varmet::mdfe::DateTime;
namespace vt = varmet::testing;
using vt::BancoManifestos;
using vt::Certificados;
using vt::RespostaSoap;
using vt::ServidorHttpsTeste;
using vt::TextoEntre;

namespace {

// Namespace written into the event answer's retEventoMDFe root.
const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";

// The tax authority on loopback: takes the batch (103), answers the receipt query with a
// protocol of the configured status for the manifest it received, registers events (135).
struct Autoridade {
    // Responder holds this mutex for each answer, because it reads the fields below while the
    // tests set them between sendings.
    std::mutex mutex;
    // Status and reason placed in the protocol returned by the receipt query; tests change them to
    // simulate a refusal.
    int cStat = 100;
    std::string xMotivo = "Autorizado o uso do MDF-e";
    // Any value other than 200 makes every request fail with that HTTP status before the SOAP
    // action is looked at.
    int statusHttp = 200;
    // Taken from the last batch received, so that the protocol names the key and digest of the
    // manifest actually sent.
    std::string chave, digest;
    // The idLote of each batch received, in order of arrival.
    std::vector<std::string> lotes;

    ServidorHttpsTeste::RespostaSoap Responder(const ServidorHttpsTeste::PedidoSoap& p) {
        std::lock_guard trava(mutex);
        if (statusHttp != 200)
            return {statusHttp, "falhou"};
        const std::string& c = p.corpo;
        // Requests are told apart by a substring of the SOAP action, checked in the order batch,
        // receipt query, event.
        if (p.soapAction.find("mdfeRecepcaoLote") != std::string::npos) {
            lotes.push_back(TextoEntre(c, "<idLote>", "</idLote>"));
            chave = TextoEntre(c, "Id=\"MDFe", "\"");
            digest = TextoEntre(c, "<DigestValue>", "</DigestValue>");
            return {200, vt::RespostaLoteRecebido()};
        }
        // The receipt is always answered with batch status 104, carrying a protocol built from the
        // remembered key and digest and the configured cStat.
        if (p.soapAction.find("mdfeRetRecepcao") != std::string::npos) {
            return {200, vt::RespostaRecibo(104, "Lote processado",
                                            vt::ProtocoloMDFe(chave, digest, cStat, xMotivo))};
        }
        // The answer echoes chMDFe and tpEvento from the request. The protocol number,
        // registration time and status 135 are fixed, and the event test checks those exact values
        // in the stored row.
        if (p.soapAction.find("mdfeRecepcaoEvento") != std::string::npos) {
            return {
                200,
                RespostaSoap(
                    "mdfeRecepcaoEventoResult",
                    "<retEventoMDFe versao=\"3.00\" xmlns=\"" + kNS +
                        "\"><infEvento Id=\"ID931250000000099\"><tpAmb>2</tpAmb><verAplic>SVRS1"
                        "</verAplic><cOrgao>31</cOrgao><cStat>135</cStat><xMotivo>Evento "
                        "registrado e "
                        "vinculado a MDF-e</xMotivo><chMDFe>" +
                        TextoEntre(c, "<chMDFe>", "</chMDFe>") + "</chMDFe><tpEvento>" +
                        TextoEntre(c, "<tpEvento>", "</tpEvento>") +
                        "</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento>"
                        "<dhRegEvento>2025-03-08T10:00:05-03:00</dhRegEvento><nProt>931250000000099"
                        "</nProt></infEvento></retEventoMDFe>")};
        }
        // An unknown action gets HTTP 500 with the action named in the body.
        return {500, "servico desconhecido: " + p.soapAction};
    }
};

// Records what the engine asks it to print.
class DAMDFeRegistro : public engine::TDAMDFeClass {
public:
    // The argument is ignored: what is recorded is the protocol number of the first manifest in
    // the engine's list, which transmitir leaves as the only one.
    void ImprimirDAMDFe(const mdfe::TMDFe*) override {
        impressos.push_back(MotorMDFe()->Manifestos().Items(0).MDFe().procMDFe.nProt);
    }
    std::vector<std::string> impressos;
};

// A database with the company's settings pointing at the test certificate (imported into a
// temporary user store), the official schemas in the program folder, and the engine's service
// directory sending Minas Gerais to the loopback authority.
class TransmissaoTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the server and the database already exist
    // here. The certificate store is pointed at a temporary folder first, so LigarAutoridade finds
    // the test certificate there. The engine's retry wait is replaced by a recorder, so tests
    // neither sleep nor lose the requested milliseconds.
    TransmissaoTest() {
        ::setenv("VARMET_CERTSTORE", (loja_.path() / "loja").c_str(), 1);
        vt::LigarAutoridade(b_, servidor_, " "); // the serial number is stored with blanks
        auto& motor = b_.dtm().MotorMDFe;
        motor.WebServices().Retorno.Esperar = [this](unsigned ms) { esperas_.push_back(ms); };
        motor.SetDAMDFE(&damdfe_);
        servidor_.Responder(
            [this](const ServidorHttpsTeste::PedidoSoap& p) { return autoridade_.Responder(p); });
    }
    ~TransmissaoTest() override {
        // The engine's pointer to damdfe_ is cleared here, because members are destroyed after
        // this body in reverse order, and damdfe_ goes before b_, which owns the engine.
        b_.dtm().MotorMDFe.SetDAMDFE(nullptr);
        ::unsetenv("VARMET_CERTSTORE");
    }

    // What the maintenance screen does for "Enviar".
    void transmitir(int numero) {
        // The order matches the screen's. Settings are applied first. The manifest list is then
        // emptied, so that Items(0) is the manifest being built. Recorded dialogs are cleared
        // before Enviar, so that mensagem() and registros() show only what the sending produced.
        lifecycle::Configurar(b_.dtm());
        b_.dtm().MotorMDFe.Manifestos().Clear();
        lifecycle::GerarMDFE(b_.dtm(), numero, 1);
        b_.dialogos().limpar();
        lifecycle::Enviar(b_.dtm());
    }

    // The stored columns of manifest `numero` of series 1.
    struct Linha {
        std::string situacao, chave, protocolo, xml, xmlProtocolo, motivo;
        data::Value status, dataHora;
    };
    // Reads the row of company 1, series 1; the value columns are returned raw so tests can tell
    // NULL from zero.
    Linha linha(int numero) {
        data::DataSet q(b_.cnx(), "q");
        q.setSql("SELECT ID_SITUACAO, XML_CHAVE, XML_PROTOCOLO, XML_STRING, XML_STRING_PROTOCOLO, "
                 "XML_XMOTIVO, "
                 "XML_STATUS_CODIGO, XML_PROCOCOLO_DATAHORA FROM MDFE WHERE ID_EMPRESA = 1 AND "
                 "ID_SERIE = 1 AND "
                 "ID_MDFE = :N");
        q.setParam("N", numero);
        q.open();
        return {
            q.field("ID_SITUACAO").asString(),          q.field("XML_CHAVE").asString(),
            q.field("XML_PROTOCOLO").asString(),        q.field("XML_STRING").asString(),
            q.field("XML_STRING_PROTOCOLO").asString(), q.field("XML_XMOTIVO").asString(),
            q.field("XML_STATUS_CODIGO").value(),       q.field("XML_PROCOCOLO_DATAHORA").value()};
    }
    // Key of the manifest last built by GerarMDFE, which each build draws anew.
    std::string chaveGerada() { return b_.dtm().MotorMDFe.Manifestos().Items(0).NumID(); }
    // Returns the last Mensagem among the recorded dialogs, or nullptr when there is none. The
    // pointer refers into the records and lasts only until they are cleared.
    const DialogosRoteiro::Registro* mensagem() {
        const DialogosRoteiro::Registro* m = nullptr;
        for (const auto& r : b_.dialogos().registros()) {
            if (r.tipo == DialogosRoteiro::Tipo::Mensagem)
                m = &r;
        }
        return m;
    }

    vt::TempDir loja_;
    BancoManifestos b_;
    ServidorHttpsTeste servidor_;
    Autoridade autoridade_;
    DAMDFeRegistro damdfe_;
    std::vector<unsigned> esperas_;
};

// The protocol number and date-time expected here are the ones the loopback authority's protocol
// carries for an authorised manifest.
TEST_F(TransmissaoTest, AuthorisedManifestIsStoredWithItsProtocol) {
    const int numero = b_.rodoviarioCompleto();
    transmitir(numero);

    const std::string chave = chaveGerada();
    ASSERT_EQ(chave.size(), 44u);
    const Linha l = linha(numero);
    EXPECT_EQ(l.situacao, "E");
    EXPECT_EQ(l.chave, chave);
    EXPECT_EQ(l.protocolo, "931250000000001");
    EXPECT_EQ(l.motivo, "Autorizado o uso do MDF-e");
    EXPECT_EQ(l.status, data::Value(std::int64_t{100}));
    EXPECT_EQ(l.dataHora, data::Value(DateTime::fromParts(2025, 3, 7, 9, 5, 7)));

    // The signed manifest as sent, and the manifest with its protocol, both schema-valid; the
    // signature checks with an independent tool.
    EXPECT_THAT(l.xml, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe xmlns"));
    EXPECT_EQ(vt::ErrosDeSchema(l.xml, vt::SchemaOficial("mdfe_v3.00.xsd")), "");
    const auto arquivo = loja_.write("assinado.xml", l.xml);
    const auto verificacao =
        vt::Executar("xmlsec1 --verify --trusted-pem " + vt::Aspas(Certificados().ca) +
                     " --id-attr:Id infMDFe " + vt::Aspas(arquivo));
    EXPECT_EQ(verificacao.status, 0) << verificacao.saida;
    EXPECT_THAT(l.xmlProtocolo,
                StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\""));
    EXPECT_THAT(l.xmlProtocolo, HasSubstr("<nProt>931250000000001</nProt>"));
    EXPECT_EQ(vt::ErrosDeSchema(l.xmlProtocolo, vt::SchemaOficial("procMDFe_v3.00.xsd")), "");

    // Batch numbered by the module's clock (7 March 2025, 09:05:01); the first receipt query
    // after the configured wait; the DAMDFE of the authorised manifest printed.
    EXPECT_EQ(autoridade_.lotes, std::vector<std::string>{"20250307090501"});
    // A single recorded wait of 5000 ms shows the receipt was answered on the first query, with no
    // retry.
    EXPECT_EQ(esperas_, std::vector<unsigned>{5000});
    EXPECT_EQ(damdfe_.impressos, std::vector<std::string>{"931250000000001"});

    // The wait message follows the engine, then the notice.
    using T = DialogosRoteiro::Tipo;
    std::vector<std::pair<T, std::string>> visto;
    for (const auto& r : b_.dialogos().registros())
        visto.emplace_back(r.tipo, r.texto);
    // The expected order is one wait window around the sending and one around the receipt query,
    // then the success notice.
    const std::vector<std::pair<T, std::string>> esperado = {
        {T::Espera, "Ambiente de Homologação\rEnviando dados da MDF-e..."},
        {T::FecharEspera, ""},
        {T::Espera, "Ambiente de Homologação\rRecebendo dados da MDF-e..."},
        {T::FecharEspera, ""},
        {T::Mensagem, lifecycle::kMsgEnviadoComSucesso},
    };
    EXPECT_EQ(visto, esperado);
    // Success uses the title "Aviso!"; the failure cases below expect "Aviso!!".
    EXPECT_EQ(mensagem()->titulo, "Aviso!");
    EXPECT_EQ(mensagem()->icone, Icone::Aviso);
}

// The host is stored with surrounding blanks and must still reach the proxy. At least two tunnels
// are needed, one for the batch and one for the receipt query.
TEST_F(TransmissaoTest, GoesThroughTheStoredProxy) {
    vt::ProxyTeste proxy("operador", "s3nha do proxy");
    b_.configuracao({{"WS_PROXY_HOST", " 127.0.0.1 "},
                     {"WS_PROXY_PORTA", proxy.porta()},
                     {"WS_PROXY_USUARIO", "operador"},
                     {"WS_PROXY_SENHA", "s3nha do proxy"}});
    const int numero = b_.rodoviarioCompleto();
    transmitir(numero);
    EXPECT_EQ(linha(numero).situacao, "E");
    EXPECT_GE(proxy.tuneis(), 2);
}

// Both cases transmit the same manifest number again. The refusal keeps the authority's 611 and
// its reason in the notice. The HTTP 503 failure reports cStat 0, because no protocol was read.
TEST_F(TransmissaoTest, RefusalsAndFailuresKeepTheManifestOpenWithTheAttemptsXml) {
    const int numero = b_.rodoviarioCompleto();
    const struct {
        const char* nome;
        int cStat;
        const char* xMotivo;
        int statusHttp;
        std::string aviso;
    } casos[] = {
        {"recusado", 611, "Rejeicao: Existe MDF-e nao encerrado para esta placa", 200,
         "Erro ao enviar !  cStat: 611;  Manifesto(s) não confirmado(s):\r\n1->611-Rejeicao: "
         "Existe MDF-e nao encerrado para esta placa\r\n"},
        {"falha de comunicação", 100, "Autorizado o uso do MDF-e", 503,
         "Erro ao enviar !  cStat: 0;  "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        autoridade_.cStat = c.cStat;
        autoridade_.xMotivo = c.xMotivo;
        autoridade_.statusHttp = c.statusHttp;
        transmitir(numero);

        ASSERT_NE(mensagem(), nullptr);
        EXPECT_THAT(mensagem()->texto, StartsWith(c.aviso));
        EXPECT_EQ(mensagem()->titulo, "Aviso!!");
        EXPECT_EQ(mensagem()->icone, Icone::Aviso);
        const Linha l = linha(numero);
        EXPECT_EQ(l.situacao, "A");
        EXPECT_EQ(l.chave, chaveGerada()); // this attempt's key: each build draws a new one
        EXPECT_THAT(l.xml, HasSubstr("<Signature"));
        // The stored XML must match the start of the engine's signed original for this attempt.
        EXPECT_EQ(l.xml,
                  b_.dtm().MotorMDFe.Manifestos().Items(0).XMLOriginal().substr(0, l.xml.size()));
        EXPECT_EQ(l.protocolo, "");
        EXPECT_EQ(l.xmlProtocolo, "");
        EXPECT_TRUE(data::IsNull(l.status));
    }
    // After the loop the last notice is the 503 case's, and it includes the HTTP status.
    EXPECT_THAT(mensagem()->texto, HasSubstr("503"));
}

// The authority authorises (cStat 100), but the trigger raises whenever an update sets the
// situation to 'E'. The notice carries both the status and the database's message, while the row
// keeps its earlier key and signed XML without the protocol.
TEST_F(TransmissaoTest, DatabaseRefusingTheAuthorisationKeepsOnlyKeyAndXml) {
    const int numero = b_.rodoviarioCompleto();
    b_.cnx().execute("CREATE EXCEPTION E_TESTE_RECUSA 'Gravação recusada pelo banco'");
    b_.cnx().execute("CREATE TRIGGER T_TESTE_RECUSA FOR MDFE BEFORE UPDATE AS BEGIN "
                     "IF (NEW.ID_SITUACAO = 'E') THEN EXCEPTION E_TESTE_RECUSA; END");
    // Called after the exception and trigger are created and before transmitting, so the sending
    // meets them.
    b_.gravar();

    transmitir(numero);

    ASSERT_NE(mensagem(), nullptr);
    EXPECT_THAT(mensagem()->texto, StartsWith("Erro ao enviar !  cStat: 100;  "));
    EXPECT_THAT(mensagem()->texto, HasSubstr("Gravação recusada pelo banco"));
    const Linha l = linha(numero);
    EXPECT_EQ(l.situacao, "A");
    EXPECT_EQ(l.chave, chaveGerada());
    EXPECT_THAT(l.xml, HasSubstr("<Signature"));
    EXPECT_EQ(l.protocolo, "");
    EXPECT_EQ(l.xmlProtocolo, "");
    EXPECT_TRUE(damdfe_.impressos.empty()); // printing waits for the stored authorisation
}

// The manifest without a vehicle fails validation inside the sending. The error raises instead of
// showing a notice, no SOAP request is made, and neither a key nor XML is stored. The message is
// longer than its fixed prefix because the schema errors follow it.
TEST_F(TransmissaoTest, SchemaFailureRaisesAndStoresNothing) {
    const int semVeiculo = b_.novo();
    b_.gravar();
    const std::string erro = vt::MensagemDe([&] { transmitir(semVeiculo); });
    EXPECT_THAT(erro, StartsWith("Erro ao enviar !  cStat: \r\n0;  \r\n"));
    EXPECT_GT(erro.size(), std::string("Erro ao enviar !  cStat: \r\n0;  \r\n").size());
    EXPECT_EQ(mensagem(), nullptr);
    EXPECT_TRUE(servidor_.pedidosSoap().empty());
    const Linha l = linha(semVeiculo);
    EXPECT_EQ(l.situacao, "A");
    EXPECT_EQ(l.chave, "");
    EXPECT_EQ(l.xml, "");
}

// The schema takes any 44 digits; a document key with a wrong check digit (stored before the
// screens checked keys) is refused before anything is sent or stored.
TEST_F(TransmissaoTest, ADocumentKeyWithAWrongCheckDigitIsRefusedBeforeSending) {
    const int numero = b_.rodoviarioCompleto();
    // Key of a linked document as the fixture stores it; index 43 is its last character, which the
    // test's own comment calls the check digit.
    const std::string certa = vt::ChaveDocumento("57", 2);
    std::string errada = certa;
    // Swaps the last digit between '0' and '1', so the copy always differs from the correct key in
    // that one position.
    errada[43] = certa[43] == '0' ? '1' : '0';
    b_.cnx().execute("UPDATE MDFE_CTE SET ID_CHAVE = '" + errada + "' WHERE ID_CHAVE = '" +
                     certa + "'");
    b_.gravar();
    const std::string erro = vt::MensagemDe([&] { transmitir(numero); });
    EXPECT_THAT(erro, StartsWith("Erro ao enviar !  cStat: \r\n0;  \r\nChave de acesso inválida "
                                 "(CT-e): Dígito verificador inválido: "));
    EXPECT_THAT(erro, HasSubstr(errada));
    EXPECT_TRUE(servidor_.pedidosSoap().empty());
    const Linha l = linha(numero);
    EXPECT_EQ(l.situacao, "A");
    EXPECT_EQ(l.chave, "");
}

// After an authorised sending, a cancellation event is sent through the engine with batch 7. Its
// answer then stays in EnvEvento, and each of the three SalvarEvento calls stores it. Row ids are
// counted per manifest (1, 2, 3), and SEQUENCIA per type: the two CANC rows get 1 and 2, and the
// ENC row gets 1.
TEST_F(TransmissaoTest, EventsAreNumberedPerManifestAndSequencedPerType) {
    const int numero = b_.rodoviarioCompleto();
    transmitir(numero);
    ASSERT_EQ(linha(numero).situacao, "E");
    auto& motor = b_.dtm().MotorMDFe;
    // The cancellation event as the cancel operation sends it.
    const std::string chave = chaveGerada();
    motor.EventoMDFe().Evento.Clear();
    auto& ev = motor.EventoMDFe().Evento.New().InfEvento;
    ev.CNPJCPF = "11222333000181";
    ev.setCOrgao(31);
    ev.dhEvento = DateTime::fromParts(2025, 3, 8, 10, 0, 0);
    ev.tpEvento = mdfe::TpcnTpEvento::teCancelamento;
    ev.chMDFe = chave;
    ev.versaoEvento = "3.00";
    ev.detEvento.nProt = "931250000000001";
    ev.detEvento.xJust = "Erro na digitacao dos dados";
    ASSERT_TRUE(motor.EnviarEvento(7));
    // Reference to the engine's first event answer, whose XML the first stored row must carry.
    const auto& resposta = motor.WebServices().EnvEvento.EventoRetorno.retEvento[0];

    const DateTime quando = DateTime::fromParts(2025, 3, 8, 10, 0, 0);
    lifecycle::SalvarEvento(b_.dtm(), numero, 1, "CANC", "Erro na digitacao dos dados", quando, 7);
    lifecycle::SalvarEvento(b_.dtm(), numero, 1, "ENC", "", quando.addHours(1), 8);
    lifecycle::SalvarEvento(b_.dtm(), numero, 1, "CANC", "outra", quando.addHours(2), 9);
    b_.gravar();

    data::DataSet q(b_.cnx(), "q");
    q.setSql("SELECT * FROM MDFE_EVENTO WHERE ID_EMPRESA = 1 AND ID_MDFE = :N AND ID_SERIE = 1 "
             "ORDER BY ID_MDFE_EVENTO");
    q.setParam("N", numero);
    q.open();
    std::vector<std::tuple<int, std::string, int, std::int64_t>> eventos;
    for (q.first(); !q.eof(); q.next()) {
        eventos.emplace_back(q.field("ID_MDFE_EVENTO").asInteger(), q.field("TIPO").asString(),
                             q.field("SEQUENCIA").asInteger(), q.field("LOTE").asInt64());
    }
    EXPECT_EQ(eventos, (std::vector<std::tuple<int, std::string, int, std::int64_t>>{
                           {1, "CANC", 1, 7}, {2, "ENC", 1, 8}, {3, "CANC", 2, 9}}));
    // Back to the first row, the CANC event saved with batch 7, whose protocol fields come from
    // the authority's answer.
    q.first();
    EXPECT_EQ(q.field("DTHR_EVENTO").asDateTime(), quando);
    EXPECT_EQ(q.field("DTHR_PROTOCOLO").asDateTime(), DateTime::fromParts(2025, 3, 8, 10, 0, 5));
    EXPECT_EQ(q.field("NUMERO_PROTOCOLO").asString(), "931250000000099");
    EXPECT_EQ(q.field("STATUS").asInteger(), 135);
    EXPECT_EQ(q.field("MOTIVO").asString(), "Evento registrado e vinculado a MDF-e");
    EXPECT_EQ(q.field("OBSERVACAO").asString(), "Erro na digitacao dos dados");
    EXPECT_FALSE(resposta.XML.empty());
    EXPECT_EQ(q.field("XML").asString(), resposta.XML);
    q.close();

    // Without an answer of the authority nothing is written.
    motor.WebServices().EnvEvento.Clear();
    EXPECT_EQ(vt::MensagemDe(
                  [&] { lifecycle::SalvarEvento(b_.dtm(), numero, 1, "ENC", "", quando, 10); }),
              "Nenhum retorno do evento para registrar.");
    q.open();
    int linhas = 0;
    for (q.first(); !q.eof(); q.next())
        ++linhas;
    EXPECT_EQ(linhas, 3);
}

// The batch number is the moment's year, month, day, hour, minute and second, each zero-padded:
// 2025-03-07 09:05:01 gives 20250307090501.
TEST(LoteDoMomento, IsTheMomentsDigits) {
    EXPECT_EQ(lifecycle::LoteDoMomento(DateTime::fromParts(2025, 3, 7, 9, 5, 1)), "20250307090501");
    EXPECT_EQ(lifecycle::LoteDoMomento(DateTime::fromParts(2024, 12, 31, 23, 59, 59)),
              "20241231235959");
}

} // namespace

// An A3 certificate: the key lives only on a (SoftHSM2) token, the settings name it by its
// PKCS#11 URI and keep no PIN. The PIN is asked once; the second manifest signs and
// authenticates without asking again although each sending sets the engine up anew.
TEST_F(TransmissaoTest, ManifestsSignedAndSentWithAKeyThatLivesOnlyOnAToken) {
    // The company certificate is removed from the software store, so only the token's key can
    // sign. The token must list exactly one certificate, whose PKCS#11 URI goes into the settings
    // with an empty password.
    vt::TokenTeste token;
    ASSERT_TRUE(engine::RepositorioCertificados().Remover(Certificados().serieEmpresa));
    const auto lista = engine::ModuloPkcs11::Abrir(token.Modulo())->Listar();
    ASSERT_EQ(lista.size(), 1u);
    b_.configuracao({{"CERTIFICADO_NUMERO", lista.front().UriPkcs11},
                     {"CERTIFICADO_SENHA", ""},
                     {"PKCS11_MODULO", token.Modulo()}});
    b_.dialogos().responderSenha(token.pin);

    // Dialog records are cleared inside each transmitir, so the PIN requests are counted per
    // sending: one on the first sending and none on the second.
    for (int vez = 0; vez < 2; ++vez) {
        const int numero = b_.rodoviarioCompleto();
        transmitir(numero);
        const Linha l = linha(numero);
        ASSERT_EQ(l.situacao, "E") << (mensagem() ? mensagem()->texto : "");
        const auto arquivo = loja_.write("token.xml", l.xml);
        const auto verificacao = vt::Executar("xmlsec1 --verify --trusted-pem " + vt::Aspas(Certificados().ca) +
                                              " --id-attr:Id infMDFe " + vt::Aspas(arquivo));
        EXPECT_EQ(verificacao.status, 0) << verificacao.saida;
        int pedidos = 0;
        for (const auto& r : b_.dialogos().registros())
            pedidos += r.tipo == DialogosRoteiro::Tipo::Senha;
        EXPECT_EQ(pedidos, vez == 0 ? 1 : 0);
    }
    EXPECT_TRUE(b_.dtm().MotorMDFe.SSL().Certificado().ChaveNoToken());
}
