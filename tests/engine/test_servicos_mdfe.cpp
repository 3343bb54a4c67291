// The MDF-e services against the loopback HTTPS server answering canned SOAP responses: status,
// batch reception with receipt polling, document query, events and open manifests.

#include "MotorServicosTeste.h"

#include "engine/Compactacao.h"
#include "engine/Manifestos.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "engine/WebServicesMDFe.h"
#include "mdfe/ChaveAcesso.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <fstream>
#include <regex>

using namespace varmet::engine;
using namespace varmet::mdfe;
using varmet::testing::ChaveExemplo;
using varmet::testing::ErrosDeSchema;
using varmet::testing::MensagemDe;
using varmet::testing::MotorServicosTeste;
using varmet::testing::ReadFile;
using varmet::testing::RespostaSoap;
namespace fs = std::filesystem;

namespace {

// Runs the callable and returns the text of the EMotorDFeException it raises, so the tests can
// compare whole messages or check their start with rfind(..., 0) == 0.
template <class F>
std::string Erro(F&& f) {
    return MensagemDe<EMotorDFeException>(std::forward<F>(f));
}

// The same namespace is written into the canned answers and looked for in the captured requests.
// The engine must emit it verbatim in headers, bodies and SOAP actions.
const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";
// The schema folder is fixed at build time through VARMET_TEST_SCHEMAS_DIR. Every XML the engine
// writes is checked against it with ErrosDeSchema, where an empty string means no errors.
const fs::path kSchemas = VARMET_TEST_SCHEMAS_DIR;

// Substring test used on request bodies, SOAP actions and saved files wherever the surrounding
// text varies.
bool Contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// Status answer wrapped in the mdfeStatusServicoMDFResult element. tMed is in seconds: with the
// default 3 and AjustaAguardaConsultaRet on, the engine sets AguardarConsultaRet to 3000. xObs is
// fixed, and the first test expects it appended to Msg after a CRLF.
std::string RetStatus(int cStat, int tMed = 3) {
    return RespostaSoap("mdfeStatusServicoMDFResult",
                        "<retConsStatServMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS202301</verAplic><cStat>" + std::to_string(cStat) +
                            "</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
                            "<dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto><tMed>" +
                            std::to_string(tMed) + "</tMed><xObs>sem avisos</xObs></retConsStatServMDFe>");
}

// Batch reception answer with a fixed 15-character receipt, 351000000000123. The polling requests
// must carry this receipt, and it names the exchange's temporary files. One test finds it by that
// exact text and length to replace it.
std::string RetEnvi(int cStat, const std::string& xMotivo = "Lote recebido com sucesso") {
    return RespostaSoap("mdfeRecepcaoLoteResult",
                        "<retEnviMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SVRS1</verAplic><cStat>" +
                            std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                            "</xMotivo><infRec><nRec>351000000000123</nRec><dhRecbto>2026-12-16T10:00:00-03:00"
                            "</dhRecbto><tMed>1</tMed></infRec></retEnviMDFe>");
}

// Protocol element with fixed nProt 935260000000001. digVal is compared with the signed manifest's
// DigestValue: the "digest" case shows that a different value raises instead of authorising. The
// tests check that the manifest ends with this exact string, so it is appended as given.
std::string Prot(const std::string& chave, int cStat, const std::string& xMotivo, const std::string& digVal) {
    return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe935260000000001\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic>"
           "<chMDFe>" + chave + "</chMDFe><dhRecbto>2026-12-16T10:00:05-03:00</dhRecbto><nProt>935260000000001"
           "</nProt><digVal>" + digVal + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
           xMotivo + "</xMotivo></infProt></protMDFe>";
}

// Answer to a receipt query. prots, empty by default, is inserted after cUF, so a 105 "in
// processing" reply carries no protocol and the final 104 reply carries the manifest's.
std::string RetReci(int cStat, const std::string& xMotivo, const std::string& prots = {}) {
    return RespostaSoap("mdfeRetRecepcaoResult",
                        "<retConsReciMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><nRec>351000000000123</nRec><cStat>" +
                            std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>" + prots +
                            "</retConsReciMDFe>");
}

// An engine set up as the application sets it, holding one signed road manifest.
struct Envio : MotorServicosTeste {
    // Every wait the polling asks for is recorded here in milliseconds instead of being slept, so
    // the tests run at once and can check the wait sequence.
    std::vector<unsigned> esperas;
    // Configures files, waits and retries, then generates and signs one manifest. XMLOriginal
    // therefore holds signed XML and a DigestValue exists before any test sends.
    Envio() {
        auto& c = motor.Configuracoes();
        auto& a = c.Arquivos();
        // The chained assignment sets all five flags to true, so files are saved in the per-CNPJ,
        // per-model folder layout; SetSepararPorMes adds the month level.
        a.AdicionarLiteral = a.EmissaoPathMDFe = a.SepararPorCNPJ = a.SepararPorModelo = a.Salvar = true;
        a.SetSepararPorMes(true);
        // AguardarConsultaRet is the first wait before polling, and the retry interval is each
        // later wait. With four polls the recorded waits are 5000, 3000, 3000, 3000.
        c.WebServices().AguardarConsultaRet = 5000;
        c.WebServices().SetIntervaloTentativas(3000);
        c.WebServices().SetTentativas(10);
        // The lambda captures this, so an Envio must stay where it was built. A copy would keep
        // filling the original's esperas.
        motor.WebServices().Retorno.Esperar = [this](unsigned ms) { esperas.push_back(ms); };
        auto& item = motor.Manifestos().Add();
        varmet::testing::ManifestoRodoviarioNFe(item.MDFe());
        item.GerarXML();
        item.Assinar();
    }
    // The tests use only the first manifest. The one added in the constructor stays at index 0
    // unless the list is cleared.
    Manifesto& manifesto() { return motor.Manifestos()[0]; }
    // The access key is the manifest's NumID, known only after GerarXML. It feeds Prot, RetSit and
    // the expected file names.
    std::string chave() { return manifesto().NumID(); }
    // The signature's DigestValue, passed as digVal so that the protocol matches the signed
    // document.
    std::string digest() { return manifesto().MDFe().signature.DigestValue; }
};

} // namespace

// With AjustaAguardaConsultaRet on, a successful status reply also rewrites the configured first
// polling wait from its tMed.
TEST(TMDFeStatusServico, EmOperacaoAjustaAEsperaERegistraOResultado) {
    MotorServicosTeste m;
    auto& ws = m.motor.Configuracoes().WebServices();
    ws.AjustaAguardaConsultaRet = true;
    // Only one answer is queued, and every later Executar here uses a newly queued one.
    m.Responder(RetStatus(107, 3));
    auto& s = m.motor.WebServices().StatusServico;
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(s.cStat, 107);
    EXPECT_EQ(s.verAplic, "SVRS202301");
    EXPECT_EQ(s.TMed, 3);
    // Msg joins xMotivo and xObs with a CRLF.
    EXPECT_EQ(s.Msg, "Servico em Operacao\r\nsem avisos");
    // tMed 3 seconds becomes 3000 ms.
    EXPECT_EQ(ws.AguardarConsultaRet, 3000);

    // The server keeps every SOAP request it received, in order. The size checks therefore count
    // the engine's calls exactly.
    const auto pedidos = m.servidor.pedidosSoap();
    ASSERT_EQ(pedidos.size(), 1u);
    // The header carries cUF 35 and the layout version, under the status service's wsdl namespace.
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<mdfeCabecMsg xmlns=\"" + kNS +
                                             "/wsdl/MDFeStatusServico\"><cUF>35</cUF><versaoDados>3.00</versaoDados>"));
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<consStatServMDFe xmlns=\"" + kNS +
                                             "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ>"
                                             "</consStatServMDFe>"));
    EXPECT_TRUE(Contem(pedidos[0].soapAction, kNS + "/wsdl/MDFeStatusServico/mdfeStatusServicoMDF"));
    // The last log entry is the formatted summary: cUF 35 is shown as SP, and dhRecbto is
    // reformatted without its offset.
    EXPECT_EQ(m.log.back(), "Versão Layout: 3.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SVRS202301 \r\n"
                            "Status Código: 107\r\nStatus Descrição: Servico em Operacao\r\nUF: SP\r\n"
                            "Recebimento: 16/12/2026 10:00:00\r\nTempo Médio: 3\r\nRetorno: \r\n"
                            "Observação: sem avisos\r\n");
    // The exchange leaves exactly four temporary files.
    EXPECT_EQ(m.ArquivosTmp().size(), 4u);

    // An average time beyond the polling's bound gives the bound.
    m.Responder(RetStatus(107, 86400));
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(ws.AguardarConsultaRet, static_cast<int>(kEsperaMaximaRetornoMs));

    // Out of operation: false without an error; a transport failure carries the service's text.
    m.Responder(RetStatus(108));
    EXPECT_FALSE(s.Executar());
    EXPECT_EQ(s.cStat, 108);
    m.Responder("falhou", 503);
    // An HTTP 503 raises a message that starts with the service name, the inactive notice, the
    // internal error and the HTTP code. Only this start is checked.
    EXPECT_EQ(Erro([&] { s.Executar(); }).rfind("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante "
                                                "tente novamente.\r\nErro Interno: 0\r\nErro HTTP: 503",
                                                0),
              0u);
}

// Four canned polls: three in processing, then the processed batch with the authorising protocol.
// This exercises the retry loop and the wrapping of the manifest.
TEST(TWebServicesEnvia, LoteRecebidoProcessadoAposTresConsultasEAutorizado) {
    Envio e;
    const std::string chave = e.chave();
    // The manifest was loaded from another folder: it is rewritten there and saved in its own.
    const fs::path outra = e.programa.path() / "outra" / (chave + "-mdfe.xml");
    fs::create_directories(outra.parent_path());
    std::ofstream(outra) << e.manifesto().XMLOriginal();
    e.manifesto().NomeArq = outra.string();

    const std::string prot = Prot(chave, 100, "Autorizado o uso do MDF-e", e.digest());
    // Answers are served in order: the send, then one per poll.
    e.ResponderEmSequencia({RetEnvi(103), RetReci(105, "Em processamento"), RetReci(105, "Em processamento"),
                            RetReci(105, "Em processamento"), RetReci(104, "Lote processado", prot)});
    // 42 is the batch id: it appears as idLote in the request and names the send files.
    ASSERT_TRUE(e.motor.WebServices().Envia(42));

    auto& ws = e.motor.WebServices();
    EXPECT_EQ(ws.Enviar.Recibo(), "351000000000123");
    EXPECT_EQ(ws.Retorno.Protocolo, "935260000000001");
    EXPECT_EQ(ws.Retorno.ChaveMDFe, chave);
    EXPECT_EQ(ws.Retorno.cStat, 100);
    EXPECT_EQ(ws.Retorno.Msg, "Autorizado o uso do MDF-e");
    // One wait before each poll: the first from AguardarConsultaRet, the rest from the retry
    // interval.
    EXPECT_EQ(e.esperas, (std::vector<unsigned>{5000, 3000, 3000, 3000}));
    const auto pedidos = e.servidor.pedidosSoap();
    ASSERT_EQ(pedidos.size(), 5u);
    // The batch is sent as an enviMDFe carrying the idLote and the signed MDFe. The second request
    // polls with the receipt from the first answer.
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<enviMDFe xmlns=\"" + kNS + "\" versao=\"3.00\"><idLote>42</idLote><MDFe"));
    EXPECT_TRUE(Contem(pedidos[0].soapAction, "/wsdl/MDFeRecepcao/mdfeRecepcaoLote"));
    EXPECT_TRUE(Contem(pedidos[1].corpo, "<nRec>351000000000123</nRec>"));
    EXPECT_TRUE(Contem(pedidos[1].soapAction, "/wsdl/MDFeRetRecepcao/mdfeRetRecepcao"));
    using S = TStatusMotorMDFe;
    // Status changes are recorded as reception, idle, receipt query, idle. The engine returns to
    // idle between the two phases, not after each poll.
    EXPECT_EQ(e.status, (std::vector{S::stMDFeRecepcao, S::stMDFeIdle, S::stMDFeRetRecepcao, S::stMDFeIdle}));

    auto& m = e.manifesto();
    EXPECT_TRUE(m.Confirmado());
    EXPECT_EQ(m.MDFe().procMDFe.nProt, "935260000000001");
    const std::string xml = m.XMLOriginal();
    // After authorisation XMLOriginal is an mdfeProc with the XML declaration, the MDFe first and
    // the protocol copied as received at the end. It must also pass the procMDFe schema.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" xmlns=\"" + kNS + "\">"
                        "<MDFe xmlns", 0),
              0u);
    EXPECT_TRUE(xml.ends_with(prot + "</mdfeProc>"));
    EXPECT_EQ(ErrosDeSchema(xml, kSchemas / "procMDFe_v3.00.xsd"), "");
    // Both the folder it was loaded from and its own computed path hold the same wrapped XML.
    EXPECT_EQ(ReadFile(outra), xml);
    EXPECT_EQ(ReadFile(m.CalcularNomeArquivoCompleto()), xml);
    // The computed folder differs from the loaded one, so the check above covers two separate
    // files.
    EXPECT_NE(fs::path(m.CalcularNomeArquivoCompleto()).parent_path(), outra.parent_path());

    // Files of the exchange, named by batch number and receipt.
    const auto arquivos = e.ArquivosTmp();
    // Send and answer files are named by batch number, and the receipt query and its result by
    // receipt number.
    for (const char* nome : {"42-env-lot.xml", "42-rec.xml", "351000000000123-ped-rec.xml",
                             "351000000000123-pro-rec.xml"}) {
        EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), nome), arquivos.end()) << nome;
    }
}

// Authorised late (150) is authorised: the manifest is wrapped and saved. The waits keep within
// their bound whatever the settings say, and a receipt number names the exchange's files only
// by its letters and digits.
TEST(TWebServicesEnvia, AutorizadoForaDePrazoEsperasLimitadasEReciboNoNomeDosArquivos) {
    // Both settings exceed the cap: one hour for the first wait and ten minutes for the interval.
    // The recorded waits show that each is limited.
    Envio e;
    auto& ws = e.motor.Configuracoes().WebServices();
    ws.AguardarConsultaRet = 3600 * 1000;
    ws.SetIntervaloTentativas(600000);
    const std::string chave = e.chave();
    std::string envi = RetEnvi(103);
    // Replaces the 15-character receipt with path-like text, to show that only its letters and
    // digits reach the file names.
    envi.replace(envi.find("351000000000123"), 15, "../../fora/x1");
    // One poll in processing, then the processed batch with cStat 150, which must still be treated
    // as authorised and wrapped.
    e.ResponderEmSequencia({envi, RetReci(105, "Em processamento"),
                            RetReci(104, "Lote processado",
                                    Prot(chave, 150, "Autorizado fora de prazo", e.digest()))});
    ASSERT_TRUE(e.motor.WebServices().Envia(43));

    auto& m = e.manifesto();
    EXPECT_TRUE(m.Confirmado());
    EXPECT_EQ(m.MDFe().procMDFe.cStat, 150);
    EXPECT_EQ(m.XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc", 0), 0u);
    EXPECT_EQ(ErrosDeSchema(m.XMLOriginal(), kSchemas / "procMDFe_v3.00.xsd"), "");
    EXPECT_EQ(ReadFile(m.CalcularNomeArquivoCompleto()), m.XMLOriginal());

    // Two polls, each wait clamped to kEsperaMaximaRetornoMs.
    EXPECT_EQ(e.esperas, (std::vector<unsigned>{kEsperaMaximaRetornoMs, kEsperaMaximaRetornoMs}));
    const auto arquivos = e.ArquivosTmp();
    // "../../fora/x1" becomes FORAX1: slashes and dots are dropped and letters upper-cased.
    for (const char* nome : {"FORAX1-ped-rec.xml", "FORAX1-pro-rec.xml"})
        EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), nome), arquivos.end()) << nome;
    // Where the name itself would have put them.
    EXPECT_FALSE(fs::exists("../../fora"));
}

TEST(TWebServicesEnvia, FalhasDoLote) {
    // Each case has the queued answers, the exact message raised and how many requests the attempt
    // must make, counted from before it.
    struct Caso {
        const char* nome;
        std::vector<std::string> respostas;
        std::string erro;
        int chamadas;
    };
    Envio e;
    const std::string chave = e.chave();
    // With only two answers queued, "always in processing" still expects 12 requests, so the last
    // queued answer keeps being served for every later poll. "Answer without return" uses a SOAP
    // element the engine does not look for.
    const Caso casos[] = {
        {"lote recusado", {RetEnvi(215, "Rejeicao: Falha no schema XML")}, "Rejeicao: Falha no schema XML", 1},
        {"sempre em processamento", {RetEnvi(103), RetReci(105, "Lote em processamento")}, "Lote em processamento", 12},
        {"resposta sem retorno", {RetEnvi(103), RespostaSoap("outro", "")}, "Erro ao obter resposta do webservice.", 2},
        {"lote não encontrado", {RetEnvi(103), RetReci(106, "Lote nao localizado")}, "Lote nao localizado", 2},
        {"duplicidade",
         {RetEnvi(103), RetReci(104, "Lote processado", Prot(chave, 204, "Rejeicao: Duplicidade de MDF-e", ""))},
         "Manifesto(s) não confirmado(s):\r\n77->204-Rejeicao: Duplicidade de MDF-e\r\n",
         2},
        {"digest",
         {RetEnvi(103), RetReci(104, "Lote processado", Prot(chave, 100, "Autorizado", "outroDigest="))},
         "DigestValue do documento " + chave + " não confere.",
         2},
    };
    // The signed XML before any failure; no case may replace it with a wrapped document.
    const std::string assinado = e.manifesto().XMLOriginal();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The server's request list grows across cases, so each case counts only its own requests.
        const auto antes = e.servidor.pedidosSoap().size();
        e.ResponderEmSequencia(c.respostas);
        EXPECT_EQ(Erro([&] { e.motor.WebServices().Envia("1"); }), c.erro);
        EXPECT_EQ(e.servidor.pedidosSoap().size() - antes, static_cast<std::size_t>(c.chamadas));
        EXPECT_EQ(e.manifesto().XMLOriginal(), assinado); // never wrapped
        // The engine returns to idle even when the send ends in an exception.
        EXPECT_EQ(e.motor.Status(), TStatusMotorMDFe::stMDFeIdle);
    }
    // The duplicate's rejection stayed in the manifest until the next send cleared it.
    e.ResponderEmSequencia({RetEnvi(103), RetReci(104, "Lote processado", Prot(chave, 204, "Duplicidade", ""))});
    EXPECT_THROW(e.motor.WebServices().Envia("2"), EMotorDFeException);
    EXPECT_EQ(e.manifesto().cStat(), 204);
    // A batch refused at reception leaves cStat at 0. The 204 is cleared when the new send starts,
    // not when a protocol arrives.
    e.ResponderEmSequencia({RetEnvi(215, "Rejeicao")});
    EXPECT_THROW(e.motor.WebServices().Envia("3"), EMotorDFeException);
    EXPECT_EQ(e.manifesto().cStat(), 0);
}

// The configured environment is production while the manifest keeps its own tpAmb. The mismatch is
// caught before any request, as the empty request list confirms.
TEST(TWebServicesEnvia, AmbienteDoManifestoDiferenteDoConfigurado) {
    Envio e;
    e.motor.Configuracoes().WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    EXPECT_EQ(Erro([&] { e.motor.WebServices().Envia("1"); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
              "(Configuracoes.WebServices.Ambiente)");
    EXPECT_TRUE(e.servidor.pedidosSoap().empty());
}

namespace {

// Document query answer. resto goes after cUF and can carry the protMDFe and any procEventoMDFe
// elements, in the order given.
std::string RetSit(int cStat, const std::string& xMotivo, const std::string& resto = {}) {
    return RespostaSoap("mdfeConsultaMDFResult",
                        "<retConsSitMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cStat>" + std::to_string(cStat) +
                            "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>" + resto + "</retConsSitMDFe>");
}

// Event reply body: Id is "ID" plus the registration protocol. xMotivo is fixed, so every test
// that reads the event's Msg, or the error from a refused event, sees this same text whatever
// cStat is.
std::string RetInfEvento(const std::string& chave, const std::string& codigo, int cStat, const std::string& nProt) {
    return "<infEvento Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Evento registrado e vinculado a MDF-e</xMotivo><chMDFe>" + chave +
           "</chMDFe><tpEvento>" + codigo + "</tpEvento><xEvento>Evento</xEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2026-12-16T11:00:05-03:00</dhRegEvento><nProt>" + nProt + "</nProt></infEvento>";
}

// A processed event as the query returns it. Its Id is "ID" + event code + key + "01", the last
// two digits following nSeqEvento 1. The embedded reply is always registered with cStat 135.
std::string ProcEvento(const std::string& chave, const std::string& codigo, const std::string& detalhe,
                       const std::string& nProt) {
    return "<procEventoMDFe versao=\"3.00\" xmlns=\"" + kNS + "\"><eventoMDFe versao=\"3.00\"><infEvento Id=\"ID" +
           codigo + chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chMDFe>" + chave +
           "</chMDFe><dhEvento>2026-12-16T11:00:00-03:00</dhEvento><tpEvento>" + codigo +
           "</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">" + detalhe +
           "</detEvento></infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\">" +
           RetInfEvento(chave, codigo, 135, nProt) + "</retEventoMDFe></procEventoMDFe>";
}

// Cancellation event 110111. Its detail cites the manifest protocol 935260000000001 from Prot,
// while nProt is the cancellation's own registration protocol.
std::string Cancelamento(const std::string& chave, const std::string& nProt = "935260000000099") {
    return ProcEvento(chave, "110111",
                      "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>935260000000001</nProt>"
                      "<xJust>Erro na digitacao dos dados</xJust></evCancMDFe>",
                      nProt);
}

// Finds event files at any depth, because the saved layout adds CNPJ, model and month folders. A
// missing folder gives an empty list. Sorting makes the order follow the names, so 110111 comes
// before 110112.
std::vector<fs::path> ArquivosEvento(const fs::path& pasta) {
    std::vector<fs::path> r;
    if (fs::exists(pasta)) {
        for (const auto& e : fs::recursive_directory_iterator(pasta)) {
            if (e.path().string().ends_with("-procEventoMDFe.xml")) {
                r.push_back(e.path());
            }
        }
    }
    std::sort(r.begin(), r.end());
    return r;
}

} // namespace

// Only the last digit is changed (9 wraps to 0, any other digit goes up by one), so the key no
// longer validates. A space is also inserted after the fourth character, and the message must
// quote the text as passed, space included.
TEST(TMDFeConsulta, ChaveInvalidaMantemOTextoComoFoiPassado) {
    MotorServicosTeste m;
    auto& c = m.motor.WebServices().Consulta;
    std::string chave = ChaveExemplo("58", 1);
    chave.back() = chave.back() == '9' ? '0' : static_cast<char>(chave.back() + 1);
    const std::string texto = chave.substr(0, 4) + " " + chave.substr(4);
    EXPECT_EQ(MensagemDe<EMotorMDFeException>([&] { c.SetMDFeChave(texto); }), "Chave \"" + texto + "\" inválida.");
    // A leading space is tolerated: the stored key is the bare digits.
    c.SetMDFeChave(" " + ChaveExemplo("58", 1));
    EXPECT_EQ(c.MDFeChave(), ChaveExemplo("58", 1));
}

// The loaded manifest has the queried key, so the authorising protocol in the answer wraps it,
// saves it and records nProt and cStat on it.
TEST(TMDFeConsulta, ManifestoAutorizadoEhEnvolvidoEGravado) {
    Envio e;
    const std::string chave = e.chave();
    const std::string prot = Prot(chave, 100, "Autorizado o uso do MDF-e", e.digest());
    e.Responder(RetSit(100, "Autorizado o uso do MDF-e", prot));
    auto& c = e.motor.WebServices().Consulta;
    c.SetMDFeChave(chave);
    ASSERT_TRUE(c.Executar());
    EXPECT_EQ(c.Protocolo, "935260000000001");
    EXPECT_EQ(c.Msg, "Autorizado o uso do MDF-e");
    const auto pedidos = e.servidor.pedidosSoap();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<cUF>35</cUF>"));
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chMDFe>" + chave + "</chMDFe>"));
    EXPECT_TRUE(Contem(pedidos[0].soapAction, "/wsdl/MDFeConsulta/mdfeConsultaMDF"));
    auto& m = e.manifesto();
    EXPECT_EQ(m.MDFe().procMDFe.nProt, "935260000000001");
    EXPECT_EQ(m.cStat(), 100);
    EXPECT_TRUE(m.XMLOriginal().ends_with(prot + "</mdfeProc>"));
    EXPECT_EQ(ErrosDeSchema(m.XMLOriginal(), kSchemas / "procMDFe_v3.00.xsd"), "");
    EXPECT_EQ(ReadFile(m.CalcularNomeArquivoCompleto()), m.XMLOriginal());
    // The query's own file is named by the key with the -sit suffix.
    EXPECT_NE(std::find(e.ArquivosTmp().begin(), e.ArquivosTmp().end(), chave + "-sit.xml"), e.ArquivosTmp().end());
}

// A cancelled manifest is reported, not rewritten: its saved file must stay byte for byte as
// before the query.
TEST(TMDFeConsulta, CanceladoInformaOProtocoloDoEventoESemTocarNoArquivo) {
    Envio e;
    const std::string chave = e.chave();
    const std::string arquivo = e.manifesto().CalcularNomeArquivoCompleto();
    const std::string antes = ReadFile(arquivo);
    ASSERT_FALSE(antes.empty());
    e.Responder(RetSit(101, "Cancelamento de MDF-e homologado",
                       Prot(chave, 100, "Autorizado o uso do MDF-e", e.digest()) + Cancelamento(chave)));
    auto& c = e.motor.WebServices().Consulta;
    c.SetMDFeChave(chave);
    ASSERT_TRUE(c.Executar());
    EXPECT_EQ(c.cStat, 101);
    // Protocolo and Msg come from the cancellation event, not from the manifest's protocol.
    EXPECT_EQ(c.Protocolo, "935260000000099");
    EXPECT_EQ(c.Msg, "Evento registrado e vinculado a MDF-e");
    ASSERT_EQ(c.procEventoMDFe.Count(), 1u);
    EXPECT_EQ(e.manifesto().cStat(), 101);
    EXPECT_EQ(ReadFile(arquivo), antes);
    // The manifest gets cStat 101 but is not wrapped, although the answer also held its
    // authorising protocol.
    EXPECT_FALSE(Contem(e.manifesto().XMLOriginal(), "mdfeProc"));

    // Unknown to the authority: false, nothing raised.
    e.Responder(RetSit(217, "Rejeicao: MDF-e nao consta na base de dados da SEFAZ"));
    // A 217 rejection returns false without raising, and Msg keeps the reason.
    EXPECT_FALSE(c.Executar());
    EXPECT_EQ(c.Msg, "Rejeicao: MDF-e nao consta na base de dados da SEFAZ");
}

// No manifest is loaded, so with ExtrairEventos each event in the answer is saved on its own under
// ARQUIVOS, named by its event Id without the "ID" prefix.
TEST(TMDFeConsulta, SemManifestoCarregadoGravaUmArquivoPorEvento) {
    MotorServicosTeste m;
    m.motor.Configuracoes().Arquivos().Salvar = true;
    const std::string chave = ChaveExemplo("58", 5);
    const std::string encerramento =
        ProcEvento(chave, "110112",
                   "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>935260000000001</nProt><dtEnc>2026-12-16"
                   "</dtEnc><cUF>35</cUF><cMun>3550308</cMun></evEncMDFe>",
                   "935260000000100");
    // The answer holds the protocol, a cancellation and a closing, in that order.
    m.Responder(RetSit(132, "Encerramento de MDF-e homologado",
                       Prot(chave, 100, "Autorizado", "x") + Cancelamento(chave, "935260000000099") + encerramento));
    auto& c = m.motor.WebServices().Consulta;
    c.SetMDFeChave(chave);
    c.ExtrairEventos = true;
    ASSERT_TRUE(c.Executar());
    // Protocolo reports the last event in the answer, the closing's 935260000000100.
    EXPECT_EQ(c.Protocolo, "935260000000100"); // the closing, the last such event
    const auto arquivos = ArquivosEvento(m.programa.path() / "ARQUIVOS");
    ASSERT_EQ(arquivos.size(), 2u);
    EXPECT_EQ(arquivos[0].filename(), "110111" + chave + "01-procEventoMDFe.xml");
    EXPECT_EQ(arquivos[1].filename(), "110112" + chave + "01-procEventoMDFe.xml");
    const std::string texto = ReadFile(arquivos[1]);
    EXPECT_TRUE(Contem(texto, "<evEncMDFe><descEvento>Encerramento</descEvento>"));
    EXPECT_TRUE(Contem(texto, "<procEventoMDFe versao=\"3.00\" xmlns=\"" + kNS + "\"><eventoMDFe versao=\"3.00\">"));
}

namespace {

// Clears the list first, so each call leaves exactly one cancellation event. The tests then vary
// only the key and the justification, which the detail schema checks.
void Cancelar(TMotorMDFe& motor, const std::string& chave, const std::string& xJust) {
    motor.EventoMDFe().Evento.Clear();
    auto& ev = motor.EventoMDFe().Evento.New().InfEvento;
    ev.chMDFe = chave;
    ev.CNPJCPF = "11222333000181";
    ev.dhEvento = DateTime::fromParts(2026, 12, 16, 11, 0, 0);
    ev.tpEvento = TpcnTpEvento::teCancelamento;
    ev.nSeqEvento = 1;
    ev.versaoEvento = "3.00";
    ev.tpAmb = TpcnTipoAmbiente::taHomologacao;
    // Cites the protocol that Prot gives the manifest.
    ev.detEvento.nProt = "935260000000001";
    ev.detEvento.xJust = xJust;
}

// Reception answer for a cancellation with registration protocol 935260000000099. cStat decides
// acceptance: 135 and 136 succeed here, 631 does not.
std::string RetEvento(const std::string& chave, int cStat) {
    return RespostaSoap("mdfeRecepcaoEventoResult", "<retEventoMDFe versao=\"3.00\" xmlns=\"" + kNS + "\">" +
                                                        RetInfEvento(chave, "110111", cStat, "935260000000099") +
                                                        "</retEventoMDFe>");
}

} // namespace

// Runs the same event twice, with replies 135 and 136. Both must succeed, and the stored reply is
// the last one.
TEST(TMDFeEnvEvento, CancelamentoAssinadoValidadoEGravadoComARespostaRegistrada) {
    Envio e;
    const std::string chave = e.chave();
    Cancelar(e.motor, chave, "Erro na digitacao dos dados");
    auto& s = e.motor.WebServices().EnvEvento;
    // The batch id names the request file 7-ped-eve.xml.
    s.idLote = 7;
    for (int cStat : {135, 136}) {
        e.Responder(RetEvento(chave, cStat));
        ASSERT_TRUE(s.Executar()) << cStat;
    }
    auto& ev = e.motor.EventoMDFe().Evento[0];
    // The Id is built from "ID", the event code, the key and the two-digit sequence.
    EXPECT_EQ(ev.InfEvento.Id, "ID110111" + chave + "01");
    EXPECT_EQ(ev.RetInfEvento.nProt, "935260000000099");
    EXPECT_EQ(ev.RetInfEvento.cStat, 136);
    // The whole answer is kept: the event report prints its key, sequence and registration.
    EXPECT_EQ(ev.RetInfEvento.chMDFe, chave);
    EXPECT_EQ(ev.RetInfEvento.nSeqEvento, 1);
    EXPECT_EQ(ev.RetInfEvento.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(ev.RetInfEvento.cOrgao, 35);
    EXPECT_EQ(ev.RetInfEvento.dhRegEvento.format("dd/mm/yyyy hh:nn:ss"), "16/12/2026 11:00:05");
    const auto pedido = e.servidor.pedidosSoap().back();
    // The signed event is sent inside mdfeDadosMsg, with its Signature closing the eventoMDFe.
    EXPECT_TRUE(Contem(pedido.corpo, "<mdfeDadosMsg xmlns=\"" + kNS + "/wsdl/MDFeRecepcaoEvento\"><eventoMDFe"));
    EXPECT_TRUE(Contem(pedido.corpo, "</Signature></eventoMDFe></mdfeDadosMsg>"));
    EXPECT_TRUE(Contem(pedido.soapAction, "/wsdl/MDFeRecepcaoEvento/mdfeRecepcaoEvento"));

    const std::string nome = "110111" + chave + "01-procEventoMDFe.xml";
    // The saved file is named by the Id without "ID" and must validate as procEventoMDFe.
    ASSERT_EQ(fs::path(ev.RetInfEvento.NomeArquivo).filename(), nome);
    const std::string texto = ReadFile(ev.RetInfEvento.NomeArquivo);
    EXPECT_EQ(ErrosDeSchema(texto, kSchemas / "procEventoMDFe_v3.00.xsd"), "");
    EXPECT_TRUE(Contem(texto, "<retEventoMDFe versao=\"3.00\"><infEvento Id=\"ID935260000000099\">"));
    // RetInfEvento.XML holds the file's text from procEventoMDFe on, that is, without the XML
    // declaration.
    EXPECT_EQ(ev.RetInfEvento.XML, texto.substr(texto.find("<procEventoMDFe")));
    const auto arquivos = e.ArquivosTmp();
    EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), "7-ped-eve.xml"), arquivos.end());

    // Refused by the authority: false, the reason in Msg.
    e.Responder(RetEvento(chave, 631));
    // A refusal returns false and keeps cStat, without raising.
    EXPECT_FALSE(s.Executar());
    EXPECT_EQ(s.cStat, 631);

    // A justification the detail schema refuses never leaves.
    const auto antes = e.servidor.pedidosSoap().size();
    // "curta" fails the detail schema, so the engine raises before sending and the request count
    // stays the same.
    Cancelar(e.motor, chave, "curta");
    EXPECT_EQ(Erro([&] { s.Executar(); }).rfind("Falha na validação dos dados do Evento: ", 0), 0u);
    EXPECT_EQ(e.servidor.pedidosSoap().size(), antes);
}

TEST(TMDFeConsultaMDFeNaoEnc, ListaAsChavesEmAberto) {
    MotorServicosTeste m;
    const std::string k1 = ChaveExemplo("58", 1), k2 = ChaveExemplo("58", 2);
    // Two open manifests, each with its key and protocol, listed in the order received.
    m.Responder(RespostaSoap("mdfeConsNaoEncResult",
                             "<retConsMDFeNaoEnc versao=\"3.00\" xmlns=\"" + kNS +
                                 "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><cStat>111</cStat><xMotivo>Consulta "
                                 "realizada</xMotivo><cUF>35</cUF><infMDFe><chMDFe>" + k1 +
                                 "</chMDFe><nProt>935260000000001</nProt></infMDFe><infMDFe><chMDFe>" + k2 +
                                 "</chMDFe><nProt>935260000000002</nProt></infMDFe></retConsMDFeNaoEnc>"));
    auto& s = m.motor.WebServices().ConsMDFeNaoEnc;
    // The CNPJ is given with punctuation, and the request must carry only its digits.
    s.CNPJCPF = "11.222.333/0001-81";
    ASSERT_TRUE(s.Executar());
    ASSERT_EQ(s.InfMDFe.Count(), 2u);
    EXPECT_EQ(s.InfMDFe[1].chMDFe, k2);
    EXPECT_EQ(s.InfMDFe[1].nProt, "935260000000002");
    EXPECT_TRUE(Contem(m.servidor.pedidosSoap()[0].corpo,
                       "<xServ>CONSULTAR NÃO ENCERRADOS</xServ><CNPJ>11222333000181</CNPJ>"));
    // An HTTP 500 raises a message starting with the service name and the inactive notice.
    m.Responder("x", 500);
    EXPECT_EQ(Erro([&] { s.Executar(); }).rfind("WebService Consulta MDF-e nao Encerradas:\r\n- Inativo ou "
                                                "Inoperante tente novamente.\r\n",
                                                0),
              0u);
}

TEST(TMotorMDFeServicos, EnviarExigeUmManifestoEAssinaValidaEEnvia) {
    Envio e;
    // The answer is queued but never used, because the count check comes first.
    e.Responder(RetEnvi(103)); // never reached with the wrong count
    auto& item = e.motor.Manifestos().Add();
    varmet::testing::ManifestoRodoviarioNFe(item.MDFe());
    // With a maximum of 1, two manifests are refused before the second is signed: its signed XML
    // is still empty.
    EXPECT_EQ(Erro([&] { e.motor.Enviar(1); }),
              "ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: 2");
    EXPECT_TRUE(item.XMLAssinadoAtual().empty());
    {
        // A separate engine with no manifests gives its own error and no request.
        MotorServicosTeste vazio;
        EXPECT_EQ(Erro([&] { vazio.motor.Enviar(1); }), "ERRO: Nenhum MDF-e adicionado ao Lote");
    }
    EXPECT_TRUE(e.servidor.pedidosSoap().empty());

    // From here a single fresh, unsigned manifest is used, so Enviar itself must sign, validate
    // and send it.
    e.motor.Manifestos().Clear();
    auto& novo = e.motor.Manifestos().Add();
    varmet::testing::ManifestoRodoviarioNFe(novo.MDFe());
    // The key is known only once the manifest is generated: the answer names it then.
    auto n = std::make_shared<std::atomic<int>>(0);
    e.servidor.Responder([&novo, n](const varmet::testing::ServidorHttpsTeste::PedidoSoap&) {
        const std::string corpo = (*n)++ == 0 ? RetEnvi(103) : RetReci(104, "Lote processado",
                                                                       Prot(novo.NumID(), 100, "Autorizado", ""));
        return varmet::testing::ServidorHttpsTeste::RespostaSoap{200, corpo};
    });
    // The false argument takes the batch path with receipt polling; Envia with true, further down,
    // takes the synchronous one.
    ASSERT_TRUE(e.motor.Enviar("9", false));
    EXPECT_TRUE(novo.Confirmado());
    EXPECT_TRUE(Contem(novo.XMLOriginal(), "<mdfeProc"));
}

TEST(TMotorMDFeServicos, EnviarEventoCompletaPeloManifestoEConsultaOProtocolo) {
    Envio e;
    const std::string chave = e.chave();
    // Checked in this order: no event, too many events, then a key with no loaded manifest. None
    // of them sends anything.
    EXPECT_EQ(Erro([&] { e.motor.EnviarEvento(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
    Cancelar(e.motor, chave, "Erro na digitacao dos dados");
    // Adds a second event, which exceeds the maximum of 1.
    e.motor.EventoMDFe().Evento.New();
    EXPECT_EQ(Erro([&] { e.motor.EnviarEvento(1); }),
              "ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: 2");

    Cancelar(e.motor, ChaveExemplo("58", 9), "Erro na digitacao dos dados");
    EXPECT_EQ(Erro([&] { e.motor.EnviarEvento(1); }), "Não existe MDFe com a chave [" + ChaveExemplo("58", 9) +
                                                          "] carregado");
    EXPECT_TRUE(e.servidor.pedidosSoap().empty());

    // No key, author or protocol: taken from the manifest, the protocol from a query.
    Cancelar(e.motor, "", "Erro na digitacao dos dados");
    auto& ev = e.motor.EventoMDFe().Evento[0].InfEvento;
    ev.CNPJCPF.clear();
    ev.detEvento.nProt.clear();
    ev.nSeqEvento = 0;
    e.ResponderEmSequencia({RetSit(100, "Autorizado", Prot(chave, 100, "Autorizado o uso do MDF-e", e.digest())),
                            RetEvento(chave, 135)});
    ASSERT_TRUE(e.motor.EnviarEvento(3));
    EXPECT_EQ(ev.chMDFe, chave);
    EXPECT_EQ(ev.CNPJCPF, e.manifesto().MDFe().emit.CNPJCPF);
    EXPECT_EQ(ev.nSeqEvento, 1);
    const auto pedidos = e.servidor.pedidosSoap();
    // Two requests: the query that provides the protocol, then the event citing 935260000000001.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_TRUE(Contem(pedidos[0].soapAction, "mdfeConsultaMDF"));
    EXPECT_TRUE(Contem(pedidos[1].corpo, "<nProt>935260000000001</nProt>"));

    // EnviarEvento raises on a refused event, with the reply's xMotivo as the message.
    e.Responder(RetEvento(chave, 631));
    EXPECT_EQ(Erro([&] { e.motor.EnviarEvento(4); }), "Evento registrado e vinculado a MDF-e");
}

TEST(TMotorMDFeServicos, CancelamentoConsultaEEnviaUmEventoPorManifesto) {
    Envio e;
    const std::string chave = e.chave();
    // An engine with no manifests is refused before any request.
    EXPECT_EQ(Erro([&] {
                  MotorServicosTeste vazio;
                  vazio.motor.Cancelamento("Erro na digitacao dos dados", 1);
              }),
              "ERRO: Nenhum MDF-e Informado!");
    const std::string sit = RetSit(100, "Autorizado", Prot(chave, 100, "Autorizado o uso do MDF-e", e.digest()));
    // Cancelamento queries first to obtain the protocol, then sends one cancellation per manifest.
    e.ResponderEmSequencia({sit, RetEvento(chave, 135)});
    ASSERT_TRUE(e.motor.Cancelamento("Erro na digitacao dos dados", 5));
    const auto& ev = e.motor.EventoMDFe().Evento[0];
    EXPECT_EQ(ev.InfEvento.detEvento.nProt, "935260000000001");
    // cOrgao is 35, the same code as the manifest's cUF.
    EXPECT_EQ(ev.InfEvento.cOrgao(), 35);
    EXPECT_EQ(ev.RetInfEvento.nProt, "935260000000099");

    // A query the authority refuses stops before the event.
    e.Responder(RetSit(217, "Rejeicao: MDF-e nao consta na base de dados da SEFAZ"));
    // The query's rejection is raised, and no event request follows.
    EXPECT_EQ(Erro([&] { e.motor.Cancelamento("Erro na digitacao dos dados", 6); }),
              "Rejeicao: MDF-e nao consta na base de dados da SEFAZ");
}

TEST(TMotorMDFeServicos, ConsultarPorChaveOuPelosManifestosEConsultarNaoEncerrados) {
    MotorServicosTeste m;
    // With no manifest and no key, Consultar refuses.
    EXPECT_EQ(Erro([&] { m.motor.Consultar(); }), "ERRO: Nenhum MDF-e ou Chave Informada!");
    m.motor.Manifestos().Add();
    m.Responder(RetSit(217, "Rejeicao: MDF-e nao consta na base de dados da SEFAZ"));
    // Given a key, Consultar clears the loaded manifests, and it returns true even on a 217 reply,
    // unlike Consulta.Executar, which returns false on 217.
    EXPECT_TRUE(m.motor.Consultar(ChaveExemplo("58", 3)));
    EXPECT_EQ(m.motor.Manifestos().Count(), 0u);
    EXPECT_EQ(m.motor.WebServices().Consulta.cStat, 217);

    m.Responder(RespostaSoap("mdfeConsNaoEncResult", "<retConsMDFeNaoEnc versao=\"3.00\" xmlns=\"" + kNS +
                                                         "\"><tpAmb>2</tpAmb><cStat>215</cStat><xMotivo>Rejeicao: "
                                                         "Falha no schema</xMotivo></retConsMDFeNaoEnc>"));
    // Unlike Consultar, ConsultarMDFeNaoEnc raises with xMotivo when the query is rejected.
    EXPECT_EQ(Erro([&] { m.motor.ConsultarMDFeNaoEnc("11222333000181"); }), "Rejeicao: Falha no schema");
}

TEST(TWebServicesEnvia, RecepcaoSincronaCompactaEAplicaOProtocolo) {
    Envio e;
    const std::string chave = e.chave();
    const std::string prot = Prot(chave, 100, "Autorizado o uso do MDF-e", e.digest());
    // The bare MDFe element, taken before sending, to compare with what was compressed.
    const std::string elemento(ExtractMDFeElement(e.manifesto().XMLOriginal()));
    e.Responder(RespostaSoap("mdfeRecepcaoResult", "<retMDFe versao=\"3.00\" xmlns=\"" + kNS +
                                                       "\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SVRS1</verAplic>"
                                                       "<cStat>100</cStat><xMotivo>Lote processado</xMotivo>" +
                                                       prot + "</retMDFe>"));
    auto& ws = e.motor.WebServices();
    // The true argument selects synchronous reception: one request, no receipt and no polling. The
    // answer's own protocol authorises and wraps the manifest.
    ASSERT_TRUE(ws.Envia("5", true));
    EXPECT_EQ(ws.Enviar.cStat, 100);
    EXPECT_EQ(ws.Enviar.Msg, "Autorizado o uso do MDF-e");
    EXPECT_EQ(ws.Enviar.Protocolo, "935260000000001");
    EXPECT_TRUE(e.manifesto().Confirmado());
    EXPECT_TRUE(e.manifesto().XMLOriginal().ends_with(prot + "</mdfeProc>"));
    EXPECT_EQ(ReadFile(e.manifesto().CalcularNomeArquivoCompleto()), e.manifesto().XMLOriginal());

    const auto pedidos = e.servidor.pedidosSoap();
    ASSERT_EQ(pedidos.size(), 1u); // no polling
    EXPECT_TRUE(Contem(pedidos[0].soapAction, "/wsdl/MDFeRecepcaoSinc/mdfeRecepcao"));
    const std::string marca = "<mdfeDadosMsg xmlns=\"" + kNS + "/wsdl/MDFeRecepcaoSinc\">";
    // The payload lies between the service's mdfeDadosMsg tag and its closing tag. It is Base64 of
    // the gzip-compressed MDFe element.
    const auto ini = pedidos[0].corpo.find(marca) + marca.size();
    const std::string base64 = pedidos[0].corpo.substr(ini, pedidos[0].corpo.find("</mdfeDadosMsg>") - ini);
    std::string compactado;
    ASSERT_TRUE(varmet::engine::detail::DecodificarBase64(base64, compactado));
    EXPECT_EQ(DescompactarGZip(compactado), elemento);
    // The send file keeps the uncompressed element after an XML declaration, named by the batch
    // id.
    EXPECT_EQ(ReadFile(e.PastaTmp() / "5-env-lot.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + elemento);
    EXPECT_TRUE(fs::exists(e.PastaTmp() / "5-pro-lot.xml"));

    // A refusal raises its reason; two manifests are refused before sending.
    e.Responder(RespostaSoap("mdfeRecepcaoResult", "<retMDFe versao=\"3.00\" xmlns=\"" + kNS +
                                                       "\"><tpAmb>2</tpAmb><cStat>539</cStat><xMotivo>Rejeicao: "
                                                       "Duplicidade</xMotivo></retMDFe>"));
    // A rejected synchronous reply raises its xMotivo.
    EXPECT_EQ(Erro([&] { ws.Envia("6", true); }), "Rejeicao: Duplicidade");
    // A second manifest is refused by the count check before sending. Only the two earlier sends
    // reached the server.
    e.motor.Manifestos().Add();
    EXPECT_EQ(Erro([&] { ws.Envia("7", true); }),
              "ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: 2");
    EXPECT_EQ(e.servidor.pedidosSoap().size(), 2u);
}
