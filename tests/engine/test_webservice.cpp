// The SOAP frame every service call follows, run through a small service of its own against the
// loopback HTTPS server, and through OnTransmit for the error paths.

#include "MotorServicosTeste.h"

#include "config/DialogosRoteiro.h"
#include "engine/DFeWebService.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/MensagemDeErro.h"

#include <gtest/gtest.h>

#include <regex>

using namespace varmet::engine;
using namespace varmet::mdfe;
using varmet::testing::Certificados;
using varmet::testing::MensagemDe;
using varmet::testing::MotorServicosTeste;
using varmet::testing::ReadFile;
using varmet::testing::RespostaSoap;

namespace {

// Forwards any callable to MensagemDe and returns the text of the EMotorDFeException it throws.
template <class F>
std::string Erro(F&& f) {
    return MensagemDe<EMotorDFeException>(std::forward<F>(f));
}

// Namespace shared by the request and the canned answers; the header element and SOAPAction use
// its /wsdl/ path, as the expected envelope below shows.
constexpr const char* kNS = "http://www.portalfiscal.inf.br/mdfe";
const std::string kDados = std::string("<consStatServMDFe xmlns=\"") + kNS +
                           "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>";

// SOAP answer wrapping retConsStatServMDFe with the given cStat; its xMotivo holds an escaped
// ampersand, so tests can see RetWS decoded back to a plain &.
std::string Resposta(int cStat) {
    return RespostaSoap("mdfeStatusServicoMDFResult",
                        std::string("<retConsStatServMDFe versao=\"3.00\" xmlns=\"") + kNS +
                            "\"><tpAmb>2</tpAmb><cStat>" + std::to_string(cStat) +
                            "</cStat><xMotivo>Serviço &amp; operação</xMotivo></retConsStatServMDFe>");
}

// A service of the frame's own: a fixed message, true on cStat 107; its steps can be spoilt.
class TServicoTeste : public TMDFeWebService {
public:
    // Status-service layout and motor status; ArqEnv and ArqResp are the suffixes of the saved
    // files, each also written with -soap.
    explicit TServicoTeste(TMotorMDFe& m)
        : TMDFeWebService(m, TLayOutMDFe::LayMDFeStatusServico, TStatusMotorMDFe::stMDFeStatusServico) {
        ArqEnv = "ped-sta";
        ArqResp = "sta";
    }
    std::string ClassName() const override { return "TServicoTeste"; }

    // Public fields the tests change before Executar: service and action names, the message body,
    // and two flags that spoil the response handling.
    std::string servico = "MDFeStatusServico";
    std::string acao = "mdfeStatusServicoMDF";
    std::string dados = kDados;
    // Makes TratarResposta throw after RetWS is already extracted, to test what the frame does
    // when handling fails.
    bool falharAoTratar = false;
    // Makes TratarResposta call VerificarRetornoVazio, which raises when the answer lacks the
    // expected result.
    bool verificarVazio = false;

    using TDFeWebService::AssinarDadosMsg;

protected:
    // Names come from DefinirServicoEActionMDFe; a test's empty name then clears Servico or
    // SoapAction so the frame's own checks fire, and "*" replaces the action outright.
    void DefinirServicoEAction() override {
        DefinirServicoEActionMDFe(servico, acao);
        if (servico.empty()) Servico.clear();
        if (acao.empty()) SoapAction.clear();
        if (acao == "*") SoapAction = "*";
    }
    void DefinirDadosMsg() override { DadosMsg = dados; }
    // Succeeds only when the extracted result carries cStat 107; both forced failures come after
    // the extraction, so RetWS is set when they raise.
    bool TratarResposta() override {
        RetWS = ExtrairResultado(RetornoWS, "mdfeStatusServicoMDFResult");
        if (verificarVazio) VerificarRetornoVazio();
        if (falharAoTratar) throw EMotorDFeException("resposta ilegível");
        return RetWS.find("<cStat>107</cStat>") != std::string::npos;
    }
    // The first 20 characters of RetWS, enough for tests to see it starts with <retConsStatServ.
    std::string MensagemSucesso() override { return "Sucesso: " + RetWS.substr(0, 20); }
    // Prefix the frame puts before the cause in each error message, joined by CRLF as the tests
    // expect.
    std::string MensagemErro(const std::exception&) override { return "Serviço de teste:"; }
};

// Declaration the frame prepends to what it sends and to the saved files it writes itself.
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

} // namespace

// The name matches regardless of case and namespace prefix; escaped content is decoded, inner
// markup kept, Rx is skipped because only the exact name counts, and an empty or missing element
// gives an empty string.
TEST(ExtrairResultado, PorNomeSemCaixaComPrefixoEDecodificado) {
    struct Caso {
        std::string resposta, esperado;
    } casos[] = {
        {"<a><R>x</R></a>", "x"},
        {"<a><r xmlns=\"u\">x<b/></r></a>", "x<b/>"},
        {"<s:Body><ns1:R xmlns:ns1=\"u\">&lt;c&gt;1&lt;/c&gt;</ns1:R></s:Body>", "<c>1</c>"},
        {"<Rx>não</Rx><R>sim</R>", "sim"},
        {"<a><R/></a>", ""},
        {"<a></a>", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ExtrairResultado(c.resposta, "r"), c.esperado) << c.resposta;
    }
}

TEST(TDFeWebService, ExecutaPeloHttpsComEnvelopeArquivosStatusELog) {
    MotorServicosTeste m;
    m.Responder(Resposta(107));
    TServicoTeste s(m.motor);
    ASSERT_TRUE(s.Executar());

    const std::string servico = std::string(kNS) + "/wsdl/MDFeStatusServico";
    const std::string envelope =
        "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap12:Header><mdfeCabecMsg xmlns=\"" + servico + "\"><cUF>35</cUF><versaoDados>3.00</versaoDados>"
        "</mdfeCabecMsg></soap12:Header><soap12:Body><mdfeDadosMsg xmlns=\"" + servico + "\">" + kDados +
        "</mdfeDadosMsg></soap12:Body></soap12:Envelope>";
    EXPECT_EQ(s.EnvelopeSoap, envelope);
    EXPECT_EQ(s.URL, m.servidor.url("/soap"));
    EXPECT_EQ(s.VersaoServico, "3.00");
    const auto pedidos = m.servidor.pedidosSoap();
    ASSERT_EQ(pedidos.size(), 1u);
    // The body on the wire is the declaration followed directly by EnvelopeSoap.
    EXPECT_EQ(pedidos[0].corpo, kDeclaracao + envelope);
    EXPECT_NE(pedidos[0].soapAction.find(servico + "/mdfeStatusServicoMDF"), std::string::npos);
    EXPECT_NE(pedidos[0].contentType.find("application/soap+xml"), std::string::npos);

    EXPECT_EQ(s.HttpResultCode, 200);
    EXPECT_EQ(s.RetornoWS, Resposta(107));
    EXPECT_NE(s.RetWS.find("<xMotivo>Serviço & operação</xMotivo>"), std::string::npos) << s.RetWS;
    // Status moves to the service state while running and back to idle at the end, in that order.
    EXPECT_EQ(m.status, (std::vector{TStatusMotorMDFe::stMDFeStatusServico, TStatusMotorMDFe::stMDFeIdle}));
    ASSERT_EQ(m.log.size(), 2u);
    EXPECT_EQ(m.log[0], "Inicio TServicoTeste");
    EXPECT_EQ(m.log[1].rfind("Sucesso: <retConsStatServ", 0), 0u);

    // Request and answer, message and envelope: four files named by the time stamp.
    const auto arquivos = m.ArquivosTmp();
    ASSERT_EQ(arquivos.size(), 4u);
    // Fourteen digits, a dash and one of the four names built from ArqEnv and ArqResp.
    const std::regex nome(R"(\d{14}-(ped-sta|ped-sta-soap|sta|sta-soap)\.xml)");
    for (const auto& a : arquivos) {
        EXPECT_TRUE(std::regex_match(a, nome)) << a;
        const std::string texto = ReadFile(m.PastaTmp() / a);
        // Sent files hold the declaration plus message or envelope; the received envelope is
        // stored as it arrived; the received message is the decoded RetWS with a declaration
        // added.
        const std::string esperado = a.ends_with("-ped-sta.xml")      ? kDeclaracao + kDados
                                     : a.ends_with("-ped-sta-soap.xml") ? kDeclaracao + envelope
                                     : a.ends_with("-sta-soap.xml")     ? Resposta(107) // has its own
                                                                        : kDeclaracao + s.RetWS;
        EXPECT_EQ(texto, esperado) << a;
    }
}

// Geral().Salvar governs the message files and WebServices().Salvar the envelope files, each on
// its own; both off writes nothing, while the previous test's defaults wrote all four. The i-th
// file must end with the i-th suffix.
TEST(TDFeWebService, CopiasConformeGeralSalvarEWebServicesSalvar) {
    struct Caso {
        bool geral, ws;
        std::vector<std::string> sufixos;
    } casos[] = {
        {false, true, {"-ped-sta-soap.xml", "-sta-soap.xml"}},
        {true, false, {"-ped-sta.xml", "-sta.xml"}},
        {false, false, {}},
    };
    for (const auto& c : casos) {
        MotorServicosTeste m;
        m.motor.Configuracoes().Geral().Salvar = c.geral;
        m.motor.Configuracoes().WebServices().Salvar = c.ws;
        m.Responder(Resposta(107));
        TServicoTeste s(m.motor);
        ASSERT_TRUE(s.Executar());
        const auto arquivos = m.ArquivosTmp();
        ASSERT_EQ(arquivos.size(), c.sufixos.size());
        for (std::size_t i = 0; i < arquivos.size(); ++i) {
            EXPECT_TRUE(arquivos[i].ends_with(c.sufixos[i])) << arquivos[i];
        }
    }
}

// The base class has no URL definition; then an empty service and an empty action each stop
// Executar before any request, leaving the status back at idle.
TEST(TDFeWebService, ErrosDoProprioQuadro) {
    MotorServicosTeste m;
    TDFeWebService base(m.motor);
    EXPECT_EQ(Erro([&] { base.Executar(); }), "DefinirURL não implementado para: TDFeWebService");

    struct Caso {
        std::string servico, acao, erro;
    } casos[] = {
        {"", "x", "Servico não definido para: TServicoTeste"},
        {"MDFeStatusServico", "", "SoapAction não definido para: TServicoTeste"},
    };
    for (const auto& c : casos) {
        TServicoTeste s(m.motor);
        s.servico = c.servico;
        s.acao = c.acao;
        m.status.clear();
        EXPECT_EQ(Erro([&] { s.Executar(); }), c.erro);
        EXPECT_EQ(m.motor.Status(), TStatusMotorMDFe::stMDFeIdle);
    }
    // None of the failed runs reached the server.
    EXPECT_EQ(m.servidor.pedidosSoap().size(), 0u);

    // "*" means no action at all.
    m.Responder(Resposta(107));
    TServicoTeste s(m.motor);
    s.acao = "*";
    EXPECT_TRUE(s.Executar());
    // SoapAction ends empty after the call, although DefinirServicoEAction set it to "*".
    EXPECT_EQ(s.SoapAction, "");
}

// HTTP 500 with a fault body: the message carries the service prefix, internal and HTTP codes, and
// ends with the server's body; the same text is logged after ERRO: .
TEST(TDFeWebService, FalhaHttpLevaAMensagemDoServicoEOLogPodeTratar) {
    MotorServicosTeste m;
    m.Responder("<soap:Envelope><soap:Body><soap:Fault>recusado</soap:Fault></soap:Body></soap:Envelope>", 500);
    TServicoTeste s(m.motor);
    const std::string erro = Erro([&] { s.Executar(); });
    EXPECT_EQ(erro.rfind("Serviço de teste:\r\nErro Interno: 0\r\nErro HTTP: 500\r\n", 0), 0u) << erro;
    EXPECT_TRUE(erro.ends_with("<soap:Fault>recusado</soap:Fault></soap:Body></soap:Envelope>")) << erro;
    EXPECT_EQ(s.HttpResultCode, 500);
    EXPECT_EQ(m.motor.Status(), TStatusMotorMDFe::stMDFeIdle);
    EXPECT_EQ(m.log.back(), "ERRO: " + erro);

    // A log handler that takes the error: Executar answers false.
    m.motor.OnGerarLog = [](const std::string&, bool& tratado) { tratado = true; };
    // With tratado set, Executar swallows the error and returns false instead of throwing; the
    // status still returns to idle.
    EXPECT_FALSE(s.Executar());
    EXPECT_EQ(m.motor.Status(), TStatusMotorMDFe::stMDFeIdle);
}

// Even though handling throws, the success log line and all four files are still produced from the
// RetWS extracted before the throw.
TEST(TDFeWebService, TratarRespostaQueFalhaAindaRegistraESalvaARespostaVaziaEVerificada) {
    MotorServicosTeste m;
    m.Responder(Resposta(107));
    TServicoTeste s(m.motor);
    s.falharAoTratar = true;
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Serviço de teste:\r\nresposta ilegível");
    EXPECT_TRUE(m.log[1].starts_with("Sucesso: "));
    EXPECT_EQ(m.ArquivosTmp().size(), 4u);

    // An answer without the result element makes VerificarRetornoVazio raise, and its message
    // carries the raw answer.
    m.Responder("<outra/>");
    TServicoTeste vazio(m.motor);
    vazio.verificarVazio = true;
    EXPECT_EQ(Erro([&] { vazio.Executar(); }),
              "Serviço de teste:\r\nErro ao obter resposta do webservice.\r\n<outra/>");
}

// OnTransmit replaces the HTTPS exchange: it receives declaration plus envelope, the URL, the full
// action and an empty MIME type, and the loopback server sees nothing.
TEST(TDFeWebService, OnTransmitErroRepeticaoETratado) {
    MotorServicosTeste m;
    struct Chamada {
        std::string dados, url, acao, mime;
    };
    std::vector<Chamada> chamadas;
    int falhas = 0; // failures still to give
    m.motor.OnTransmit = [&](const std::string& dados, const std::string& url, const std::string& acao,
                             const std::string& mime, std::string& resposta, int& http, int& interno) {
        chamadas.push_back({dados, url, acao, mime});
        resposta = Resposta(107);
        http = 200;
        // Post-decrement: with falhas at 3 the first three calls report internal code 12 and the
        // fourth 0; falhas then goes negative and keeps giving 0.
        interno = falhas-- > 0 ? 12 : 0;
    };
    TServicoTeste s(m.motor);
    ASSERT_TRUE(s.Executar());
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].dados, kDeclaracao + s.EnvelopeSoap);
    EXPECT_EQ(chamadas[0].url, m.servidor.url("/soap"));
    EXPECT_EQ(chamadas[0].acao, std::string(kNS) + "/wsdl/MDFeStatusServico/mdfeStatusServicoMDF");
    EXPECT_EQ(chamadas[0].mime, "");
    EXPECT_EQ(m.servidor.pedidosSoap().size(), 0u);

    // An internal error code without OnTransmitError fails the call.
    falhas = 1;
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Serviço de teste:\r\nErro ao Transmitir");
    // InternalErrorCode keeps the code of the failed exchange.
    EXPECT_EQ(s.InternalErrorCode, 12);

    // The error handler asks for retries until the exchange works.
    struct Aviso {
        int http, interno;
        std::string url;
    };
    std::vector<Aviso> avisos;
    bool repetir = true, tratar = false;
    m.motor.OnTransmitError = [&](int http, int interno, const std::string& url, const std::string&,
                                  const std::string&, bool& tentarNovamente, bool& tratado) {
        avisos.push_back({http, interno, url});
        tentarNovamente = repetir;
        tratado = tratar;
    };
    chamadas.clear();
    falhas = 3;
    EXPECT_TRUE(s.Executar());
    // Three failures each answered with a retry, then the success: four transmissions and three
    // notices.
    EXPECT_EQ(chamadas.size(), 4u);
    ASSERT_EQ(avisos.size(), 3u);
    EXPECT_EQ(avisos[0].interno, 12);
    EXPECT_EQ(avisos[0].http, 200);

    // Handled: the frame goes on with the response obtained.
    repetir = false;
    tratar = true;
    falhas = 1;
    // The single failure is handled, so the response OnTransmit still filled in is used and its
    // cStat 107 makes Executar true.
    EXPECT_TRUE(s.Executar());
    // Neither flag: the error propagates.
    tratar = false;
    falhas = 1;
    EXPECT_EQ(Erro([&] { s.Executar(); }), "Serviço de teste:\r\nErro ao Transmitir");
}

TEST(TDFeWebService, DocumentoAssinadoVaiSemNovaDeclaracao) {
    MotorServicosTeste m;
    std::string enviado;
    m.motor.OnTransmit = [&](const std::string& dados, const std::string&, const std::string&, const std::string&,
                             std::string& resposta, int&, int&) {
        enviado = dados;
        resposta = Resposta(107);
    };
    TServicoTeste s(m.motor);
    s.dados = "<eventoMDFe><infEvento Id=\"ID1\"/><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>"
              "</eventoMDFe>";
    ASSERT_TRUE(s.Executar());
    // A message already holding a Signature goes out as the bare envelope, without the declaration
    // added in the unsigned case.
    EXPECT_EQ(enviado, s.EnvelopeSoap);

    // Signing a message that cannot be signed raises the given prefix and the cause.
    s.DadosMsg = "<semInfo/>";
    // DadosMsg has no infEvento to sign, so signing must fail; the check only asks for some cause
    // text after the CRLF.
    const std::string erro = Erro([&] { s.AssinarDadosMsg("eventoMDFe", "infEvento", "Falha ao assinar"); });
    EXPECT_EQ(erro.rfind("Falha ao assinar\r\n", 0), 0u) << erro;
    EXPECT_GT(erro.size(), std::string("Falha ao assinar\r\n").size());
}

// An expired PFX stops Executar before OnTransmit runs, and the message ends with a date as
// dd/mm/yyyy; once validity checking is off, the same certificate goes out.
TEST(TDFeWebService, ValidadeDoCertificadoVerificadaAntesDaTroca) {
    MotorServicosTeste m;
    auto& cert = m.motor.Configuracoes().Certificados();
    cert.SetArquivoPFX(Certificados().vencidoPfx.string());
    int trocas = 0;
    m.motor.OnTransmit = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                             std::string& resposta, int&, int&) {
        ++trocas;
        resposta = Resposta(107);
    };
    TServicoTeste s(m.motor);
    const std::string erro = Erro([&] { s.Executar(); });
    EXPECT_TRUE(std::regex_match(erro, std::regex("Serviço de teste:\r\nData de Validade do Certificado já expirou: "
                                                  R"(\d\d/\d\d/\d{4})")))
        << erro;
    EXPECT_EQ(trocas, 0);

    cert.SetVerificarValidade(false); // an expired certificate is then still used
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(trocas, 1);
}

TEST(TDFeWebService, VersaoPedidaSemChavePropriaUsaAAnteriorNoCabecalho) {
    MotorServicosTeste m;
    // The test only passes if this section is the one read for SP homologation; 3.00 points at the
    // server, 1.00 at an unused address.
    m.motor.Configuracoes().WebServices().Params = {"[MDFe_SP_H]",
                                                    "MDFeStatusServico_1.00=https://127.0.0.1:1/antigo",
                                                    "MDFeStatusServico_3.00=" + m.servidor.url("/soap")};
    m.Responder(Resposta(107));
    struct Servico310 : TServicoTeste {
        using TServicoTeste::TServicoTeste;
        // Asking for 3.10, which has no key of its own, takes URL and header version from the
        // nearest lower key listed, 3.00 rather than 1.00.
        void DefinirURL() override { DefinirURLPara("SP", TpcnTipoAmbiente::taHomologacao, 3.10); }
    } s(m.motor);
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(s.URL, m.servidor.url("/soap"));
    EXPECT_EQ(s.VersaoServico, "3.00");
    EXPECT_NE(s.EnvelopeSoap.find("<versaoDados>3.00</versaoDados>"), std::string::npos);
}

// A dialog shows only the result line and only with Visualizar on; a log handler setting tratado
// also suppresses it, so the count stays at one.
TEST(TDFeWebService, ResultadoMostradoSoComVisualizarENaoTratadoNoLog) {
    MotorServicosTeste m;
    varmet::config::DialogosRoteiro dialogos;
    m.motor.SetDialogos(&dialogos);
    m.Responder(Resposta(107));
    TServicoTeste s(m.motor);
    ASSERT_TRUE(s.Executar());
    EXPECT_TRUE(dialogos.registros().empty());
    m.motor.Configuracoes().WebServices().Visualizar = true;
    ASSERT_TRUE(s.Executar());
    ASSERT_EQ(dialogos.registros().size(), 1u); // the result, not the start line
    EXPECT_EQ(dialogos.registros()[0].texto.rfind("Sucesso: ", 0), 0u);
    m.motor.OnGerarLog = [](const std::string&, bool& tratado) { tratado = true; };
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(dialogos.registros().size(), 1u);
}
