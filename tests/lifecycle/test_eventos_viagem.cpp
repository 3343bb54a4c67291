// The trip events of an authorised manifest (driver, NF-e and payment inclusion) against the
// loopback authority: what is refused before sending, the request as the authority receives it
// (valid against the event schemas, signature verified by xmlsec1) and what is stored.

#include "AutoridadeTeste.h"

#include "engine/DAMDFeClass.h"
#include "engine/Manifestos.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Enviar.h"
#include "lifecycle/EventosViagem.h"
#include "lifecycle/GerarMDFE.h"
#include "data/Regras.h"
#include "data/RegrasPagamento.h"
#include "tests/mdfe/ValidacaoXsd.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace varmet;
using ::testing::HasSubstr;
namespace vt = varmet::testing;
using vt::MensagemDe;

namespace {

// Overrides ImprimirDAMDFe with an empty body, so any print the engine asks for during these tests
// produces nothing.
class SemImpressao : public engine::TDAMDFeClass {
public:
    void ImprimirDAMDFe(const mdfe::TMDFe*) override {}
};

class EventosViagemTest : public ::testing::Test {
protected:
    // The order matters. First the certificate store variable is set, the module is pointed at the
    // test server, the printer is attached and the server is told to answer through autoridade_.
    // Only then is a complete road manifest stored, configured, built into an emptied collection
    // and sent. It must come back with situation "E" before its protocol XML is kept in xml_ for
    // the event calls, and the dialogs are cleared so each test sees only its own messages.
    EventosViagemTest() {
        ::setenv("VARMET_CERTSTORE", (loja_.path() / "loja").c_str(), 1);
        vt::LigarAutoridade(b_, servidor_);
        b_.dtm().MotorMDFe.SetDAMDFE(&damdfe_);
        servidor_.Responder([this](const vt::ServidorHttpsTeste::PedidoSoap& p) {
            return autoridade_.Responder(p);
        });
        numero_ = b_.rodoviarioCompleto();
        lifecycle::Configurar(b_.dtm());
        b_.dtm().MotorMDFe.Manifestos().Clear();
        lifecycle::GerarMDFE(b_.dtm(), numero_, 1);
        lifecycle::Enviar(b_.dtm());
        EXPECT_EQ(vt::Coluna(b_, numero_, "ID_SITUACAO"), "E");
        xml_ = vt::Coluna(b_, numero_, "XML_STRING_PROTOCOLO");
        b_.dialogos().limpar();
    }
    // Detaches the printer before damdfe_ is destroyed and removes the store variable so later
    // tests do not see it.
    ~EventosViagemTest() override {
        b_.dtm().MotorMDFe.SetDAMDFE(nullptr);
        ::unsetenv("VARMET_CERTSTORE");
    }

    // Runs a single-number query on the module's default connection, used below to count stored
    // rows.
    std::int64_t contar(const std::string& sql) { return b_.dtmDefault().ConsultarNumero(sql); }

    // The event element of the last request: valid against the event and detail schemas, its
    // signature verified against the test authority.
    std::string conferirUltimoPedido() {
        EXPECT_FALSE(autoridade_.eventos.empty());
        // With no request received, the failure above is recorded and an empty string is returned.
        if (autoridade_.eventos.empty()) return {};
        const std::string& corpo = autoridade_.eventos.back();
        // Cuts the eventoMDFe element out of the SOAP body, from its opening tag to the end of its
        // closing tag, so schema and signature are checked on the event alone.
        const auto inicio = corpo.find("<eventoMDFe");
        const std::string fim = "</eventoMDFe>";
        const std::string evento = corpo.substr(inicio, corpo.find(fim) + fim.size() - inicio);
        EXPECT_EQ(vt::ErrosEvento(evento), "");
        vt::TempDir dir;
        // xmlsec1 trusts the test CA and is told that the Id attribute of infEvento names the
        // signed element; a nonzero exit fails the check and shows the tool's output.
        const auto r = vt::Executar("xmlsec1 --verify --trusted-pem " +
                                    vt::Aspas(vt::Certificados().ca) + " --id-attr:Id infEvento " +
                                    vt::Aspas(dir.write("evento.xml", evento)));
        EXPECT_EQ(r.status, 0) << r.saida;
        return evento;
    }

    // TIPO, SEQUENCIA and OBSERVACAO of the manifest's event rows, in order (committed only).
    std::vector<std::string> eventos() {
        // Rolls back this connection's pending work but keeps its transaction, so the query sees
        // only what was committed.
        b_.cnx().RollbackRetaining();
        data::DataSet q(b_.cnx(), "q");
        q.setSql("SELECT TIPO, SEQUENCIA, OBSERVACAO FROM MDFE_EVENTO WHERE ID_MDFE = :N "
                 "ORDER BY ID_MDFE_EVENTO");
        q.setParam("N", numero_);
        q.open();
        std::vector<std::string> r;
        for (q.first(); !q.eof(); q.next()) {
            r.push_back(q.field("TIPO").asString() + " " + q.field("SEQUENCIA").asString() + " " +
                        q.field("OBSERVACAO").asString());
        }
        return r;
    }

    // Keeps the last Mensagem record as title, colon and text, skipping other record kinds; an
    // empty string means no message was shown.
    std::string ultimaMensagem() {
        std::string texto;
        for (const auto& r : b_.dialogos().registros()) {
            if (r.tipo == config::DialogosRoteiro::Tipo::Mensagem) texto = r.titulo + ": " + r.texto;
        }
        return texto;
    }

    // The loja folder inside this temporary folder is the certificate store named by
    // VARMET_CERTSTORE.
    vt::TempDir loja_;
    vt::BancoManifestos b_;
    vt::ServidorHttpsTeste servidor_;
    vt::Autoridade autoridade_;
    SemImpressao damdfe_;
    // Number of the manifest sent in the constructor; xml_ holds its stored protocol XML.
    int numero_ = 0;
    std::string xml_;
};

TEST_F(EventosViagemTest, IncludedDriversJoinTheManifestUpToTen) {
    // Refused before anything is sent. The manifest's driver is stored with punctuation.
    const struct {
        lifecycle::Condutor condutor;
        std::string erro;
    } recusas[] = {
        {{"   ", "529.982.247-25"}, lifecycle::kMsgNomeCondutor},
        {{std::string(61, 'A'), "529.982.247-25"}, lifecycle::kMsgNomeCondutor},
        {{"MARIA", "529.982.247-24"}, "CPF inválido."},
        {{"JOAO", "12345678909"}, "O condutor de CPF 12345678909 já está no MDF-e."},
    };
    // The refusals are a blank name, a name of 61 characters, a CPF with a wrong check digit, and
    // the CPF of the manifest's own driver, which still matches although it is stored with
    // punctuation.
    for (const auto& r : recusas) {
        EXPECT_EQ(MensagemDe([&] { lifecycle::IncluirCondutor(b_.dtm(), xml_, r.condutor); }),
                  r.erro);
    }
    // No refused inclusion reached the authority.
    EXPECT_TRUE(autoridade_.eventos.empty());

    // The name is trimmed and the CPF reduced to its digits in the request.
    lifecycle::IncluirCondutor(b_.dtm(), xml_, {" MARIA DE SOUZA ", "529.982.247-25"});
    std::string pedido = conferirUltimoPedido();
    EXPECT_THAT(pedido, HasSubstr("<tpEvento>110114</tpEvento>"));
    EXPECT_THAT(pedido, HasSubstr("<condutor><xNome>MARIA DE SOUZA</xNome><CPF>52998224725</CPF>"
                                  "</condutor>"));
    // The confirmation joins the registered message, the protocol from the test authority and its
    // status 135 with the reason.
    EXPECT_EQ(ultimaMensagem(), "Incluir Condutor: " + std::string(lifecycle::kMsgEventoRegistrado) +
                                    "\r\nProtocolo: 931250000000099\r\n135 - Evento registrado e "
                                    "vinculado a MDF-e");

    // The second inclusion is the type's second sequence.
    lifecycle::IncluirCondutor(b_.dtm(), xml_, {"PEDRO", "111.444.777-35"});
    pedido = conferirUltimoPedido();
    EXPECT_THAT(pedido, HasSubstr("<nSeqEvento>2</nSeqEvento>"));
    // Each inclusion leaves an event row with type, per-type sequence and description, and adds
    // the driver to MDFE_CONDUTORES with the cleaned name and CPF.
    EXPECT_EQ(eventos(), (std::vector<std::string>{
                             "COND 1 Inclusão do condutor MARIA DE SOUZA (CPF 52998224725)",
                             "COND 2 Inclusão do condutor PEDRO (CPF 11144477735)"}));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM MDFE_CONDUTORES WHERE ID_CPF IN ('52998224725', "
                     "'11144477735') AND NOME IN ('MARIA DE SOUZA', 'PEDRO')"),
              2);

    // Ten drivers: the eleventh is refused.
    for (int i = 0; i < 7; ++i) {
        // One original driver, two included and seven inserted here make ten, so the next
        // inclusion goes over the limit.
        b_.cnx().execute("INSERT INTO MDFE_CONDUTORES (ID_EMPRESA, ID_MDFE, ID_SERIE, ID_CPF, NOME) "
                         "VALUES (1, " + std::to_string(numero_) + ", 1, '0000000000" +
                         std::to_string(i) + "', 'OUTRO')");
    }
    b_.gravar();
    EXPECT_EQ(MensagemDe([&] {
                  lifecycle::IncluirCondutor(b_.dtm(), xml_, {"ANA", "390.533.447-05"});
              }),
              lifecycle::kMsgCondutoresExcedidos);
    // Still two requests: the eleventh driver is refused before sending.
    EXPECT_EQ(autoridade_.eventos.size(), 2u);
}

TEST_F(EventosViagemTest, IncludedNFeJoinTheirUnloadingMunicipality) {
    const std::string nova = vt::ChaveDocumento("55", 501);
    const std::string outra = vt::ChaveDocumento("55", 502);
    std::string errada = nova;
    // Changes only the last digit of nova, with 9 wrapping to 0, so the key is no longer valid.
    errada.back() = errada.back() == '9' ? '0' : static_cast<char>(errada.back() + 1);
    // The expected message below shows that key 90 is already on the manifest.
    const std::string jaIncluida = vt::ChaveDocumento("55", 90);
    const struct {
        lifecycle::InclusaoDFe dados;
        std::string erro;
    } recusas[] = {
        {{0, {{4205407, nova}}}, lifecycle::kMsgMunicipioCarregamento},
        {{3106200, {}}, lifecycle::kMsgSemNFe},
        {{3106200, {{99, nova}}}, lifecycle::kMsgMunicipioDescarregamento},
        {{3106200, {{4205407, errada}}}, data::ErroChaveAcessoDocumento(errada, "55", "NF-e")},
        {{3106200, {{4205407, nova}, {4202404, nova}}},
         "A NF-e " + nova + " foi informada mais de uma vez."},
        {{3106200, {{4205407, jaIncluida}}}, "A NF-e " + jaIncluida + " já está no MDF-e."},
    };
    // Refusals in order: loading municipality 0, no NF-e, unloading municipality code 99, an
    // invalid key, the same key twice in one inclusion, and a key already on the manifest.
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.erro);
        EXPECT_EQ(MensagemDe([&] { lifecycle::IncluirDFe(b_.dtm(), xml_, r.dados); }), r.erro);
    }
    EXPECT_TRUE(autoridade_.eventos.empty());

    // Two NF-e unload in two municipalities, and the leading space of the second key is trimmed
    // before use.
    lifecycle::IncluirDFe(b_.dtm(), xml_, {3106200, {{4205407, nova}, {4202404, " " + outra}}});
    const std::string pedido = conferirUltimoPedido();
    EXPECT_THAT(pedido, HasSubstr("<tpEvento>110115</tpEvento>"));
    EXPECT_THAT(pedido, HasSubstr("<cMunCarrega>3106200</cMunCarrega><xMunCarrega>Belo Horizonte"
                                  "</xMunCarrega>"));
    // Each NF-e goes in its own infDoc with its unloading municipality and the name looked up from
    // the IBGE code.
    EXPECT_THAT(pedido, HasSubstr("<infDoc><cMunDescarga>4202404</cMunDescarga><xMunDescarga>"
                                  "Blumenau</xMunDescarga><chNFe>" + outra + "</chNFe></infDoc>"));
    // One event row covers the whole inclusion, counting both NF-e and naming the loading
    // municipality.
    EXPECT_EQ(eventos(), (std::vector<std::string>{
                             "DFE 1 Inclusão de 2 NF-e carregada(s) em Belo Horizonte"}));
    const std::string nfe = "SELECT COUNT(*) FROM MDFE_NFE WHERE ID_MDFE = " +
                            std::to_string(numero_) + " AND ID_CHAVE = ";
    EXPECT_EQ(contar(nfe + "'" + nova + "' AND ID_CIDADES_IBGE = 4205407"), 1);
    EXPECT_EQ(contar(nfe + "'" + outra + "' AND ID_CIDADES_IBGE = 4202404"), 1);
    // The new unloading municipality is stored with the state that goes with its IBGE code.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM MDFE_LOCAL_DESCARREGAMENTO WHERE ID_CIDADES_IBGE = "
                     "4202404 AND ID_CIDADES_UF = 'SC'"),
              1);
    // Included once, refused the next time.
    EXPECT_EQ(MensagemDe([&] { lifecycle::IncluirDFe(b_.dtm(), xml_, {3106200, {{4205407, nova}}}); }),
              "A NF-e " + nova + " já está no MDF-e.");
}

TEST_F(EventosViagemTest, PaymentOfTheOperationSendsTheManifestsPayments) {
    auto& d = b_.dtm();
    // Payments are entered through the module's editing datasets, so the manifest row is opened
    // for series 1 first.
    d.SetSerieEdicao(1);
    d.tabMDFE.setParam("ID_MDFE", numero_);
    d.tabMDFE.open();
    // Trip pairs (total, number) that are refused: zero, a number above its total, and a total of
    // 100000, beyond the five digits qtdViagens is written with below.
    for (const lifecycle::Viagens v : {lifecycle::Viagens{0, 0}, lifecycle::Viagens{2, 3},
                                       lifecycle::Viagens{100000, 1}}) {
        EXPECT_EQ(MensagemDe([&] { lifecycle::InformarPagamento(d, xml_, v); }),
                  lifecycle::kMsgViagens);
    }
    // A payment being entered must be whole.
    b_.linha(d.tabMDFE_PAGAMENTO, {{"CNPJCPF", "23259427000104"},
                                   {"VALOR_CONTRATO", mdfe::Decimal(50)},
                                   {"BANCO", "341"}, {"AGENCIA", "0001"}});
    // A payment with no component is refused with the payment rules' message.
    EXPECT_EQ(MensagemDe([&] { lifecycle::InformarPagamento(d, xml_, {2, 1}); }),
              data::kMsgSemComponente);
    // One component makes the pending payment acceptable.
    b_.linha(d.tabMDFE_PAGAMENTO_COMP, {{"ID_TIPO", 1}, {"VALOR", mdfe::Decimal(50)}});

    // Refused: nothing stored, the pending payment stays to the caller.
    autoridade_.cStatEvento = 631;
    const std::string recusa =
        MensagemDe([&] { lifecycle::InformarPagamento(d, xml_, {2, 1}); });
    // The refusal text starts with the operation header and carries the authority's status and
    // reason.
    EXPECT_THAT(recusa, ::testing::StartsWith(
                            "Ocorreram erros ao tentar informar o pagamento da operação:\r\n"));
    EXPECT_THAT(recusa, HasSubstr("Status: 631\r\nMotivo: Rejeicao: Duplicidade de evento"));
    // The refused request is still checked for schema and signature.
    conferirUltimoPedido();
    // Three rows: the complete manifest's two payments plus the pending one, which is kept after
    // the refusal.
    EXPECT_EQ(d.tabMDFE_PAGAMENTO.recordCount(), 3);

    // Status 135 makes the authority accept the next event.
    autoridade_.cStatEvento = 135;
    lifecycle::InformarPagamento(d, xml_, {2, 1});
    const std::string pedido = conferirUltimoPedido();
    EXPECT_THAT(pedido, HasSubstr("<tpEvento>110116</tpEvento>"));
    // Trip total and number are padded to five digits.
    EXPECT_THAT(pedido, HasSubstr("<infViagens><qtdViagens>00002</qtdViagens><nroViagem>00001"
                                  "</nroViagem></infViagens>"));
    // The manifest's stored payments are sent with their PIX key and bank data.
    EXPECT_THAT(pedido, HasSubstr("<PIX>+5531999990000</PIX>"));
    EXPECT_THAT(pedido, HasSubstr("<codBanco>341</codBanco><codAgencia>0001</codAgencia>"));
    // The manifest's high-performance mark belongs to the manifest only.
    EXPECT_THAT(pedido, ::testing::Not(HasSubstr("indAltoDesemp")));
    // One PAG event row with sequence 1 and the trip described as number of total.
    EXPECT_EQ(eventos(), (std::vector<std::string>{"PAG 1 Pagamento da operação: viagem 1 de 2"}));
    // After acceptance, the three payment rows are stored for the manifest.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM MDFE_PAGAMENTO WHERE ID_MDFE = " +
                     std::to_string(numero_)),
              3);
}

} // namespace
