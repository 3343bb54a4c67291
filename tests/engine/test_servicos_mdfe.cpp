// The MDF-e services against the loopback HTTPS server answering canned SOAP responses: status,
// batch reception with receipt polling, document query, events and open manifests.

#include "MotorServicosTeste.h"

#include "engine/Manifestos.h"
#include "engine/WebServicesMDFe.h"
#include "mdfe/ChaveAcesso.h"
#include "tests/mdfe/ManifestosExemplo.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"

#include <gtest/gtest.h>

#include <filesystem>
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

template <class F>
std::string Erro(F&& f) {
    return MensagemDe<EMotorDFeException>(std::forward<F>(f));
}

const std::string kNS = "http://www.portalfiscal.inf.br/mdfe";
const fs::path kSchemas = VARMET_TEST_SCHEMAS_DIR;

bool Contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

std::string RetStatus(int cStat, int tMed = 3) {
    return RespostaSoap("mdfeStatusServicoMDFResult",
                        "<retConsStatServMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS202301</verAplic><cStat>" + std::to_string(cStat) +
                            "</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
                            "<dhRecbto>2026-12-16T10:00:00-03:00</dhRecbto><tMed>" +
                            std::to_string(tMed) + "</tMed><xObs>sem avisos</xObs></retConsStatServMDFe>");
}

std::string RetEnvi(int cStat, const std::string& xMotivo = "Lote recebido com sucesso") {
    return RespostaSoap("mdfeRecepcaoLoteResult",
                        "<retEnviMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SVRS1</verAplic><cStat>" +
                            std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                            "</xMotivo><infRec><nRec>351000000000123</nRec><dhRecbto>2026-12-16T10:00:00-03:00"
                            "</dhRecbto><tMed>1</tMed></infRec></retEnviMDFe>");
}

std::string Prot(const std::string& chave, int cStat, const std::string& xMotivo, const std::string& digVal) {
    return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe935260000000001\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic>"
           "<chMDFe>" + chave + "</chMDFe><dhRecbto>2026-12-16T10:00:05-03:00</dhRecbto><nProt>935260000000001"
           "</nProt><digVal>" + digVal + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
           xMotivo + "</xMotivo></infProt></protMDFe>";
}

std::string RetReci(int cStat, const std::string& xMotivo, const std::string& prots = {}) {
    return RespostaSoap("mdfeRetRecepcaoResult",
                        "<retConsReciMDFe versao=\"3.00\" xmlns=\"" + kNS +
                            "\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic><nRec>351000000000123</nRec><cStat>" +
                            std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>" + prots +
                            "</retConsReciMDFe>");
}

// An engine set up as the application sets it, holding one signed road manifest.
struct Envio : MotorServicosTeste {
    std::vector<unsigned> esperas;
    Envio() {
        auto& c = motor.Configuracoes();
        auto& a = c.Arquivos();
        a.AdicionarLiteral = a.EmissaoPathMDFe = a.SepararPorCNPJ = a.SepararPorModelo = a.Salvar = true;
        a.SetSepararPorMes(true);
        c.WebServices().AguardarConsultaRet = 5000;
        c.WebServices().SetIntervaloTentativas(3000);
        c.WebServices().SetTentativas(10);
        motor.WebServices().Retorno.Esperar = [this](unsigned ms) { esperas.push_back(ms); };
        auto& item = motor.Manifestos().Add();
        varmet::testing::ManifestoRodoviarioNFe(item.MDFe());
        item.GerarXML();
        item.Assinar();
    }
    Manifesto& manifesto() { return motor.Manifestos()[0]; }
    std::string chave() { return manifesto().NumID(); }
    std::string digest() { return manifesto().MDFe().signature.DigestValue; }
};

} // namespace

TEST(TMDFeStatusServico, EmOperacaoAjustaAEsperaERegistraOResultado) {
    MotorServicosTeste m;
    auto& ws = m.motor.Configuracoes().WebServices();
    ws.AjustaAguardaConsultaRet = true;
    m.Responder(RetStatus(107, 3));
    auto& s = m.motor.WebServices().StatusServico;
    ASSERT_TRUE(s.Executar());
    EXPECT_EQ(s.cStat, 107);
    EXPECT_EQ(s.verAplic, "SVRS202301");
    EXPECT_EQ(s.TMed, 3);
    EXPECT_EQ(s.Msg, "Servico em Operacao\r\nsem avisos");
    EXPECT_EQ(ws.AguardarConsultaRet, 3000);

    const auto pedidos = m.servidor.pedidosSoap();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<mdfeCabecMsg xmlns=\"" + kNS +
                                             "/wsdl/MDFeStatusServico\"><cUF>35</cUF><versaoDados>3.00</versaoDados>"));
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<consStatServMDFe xmlns=\"" + kNS +
                                             "\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ>"
                                             "</consStatServMDFe>"));
    EXPECT_TRUE(Contem(pedidos[0].soapAction, kNS + "/wsdl/MDFeStatusServico/mdfeStatusServicoMDF"));
    EXPECT_EQ(m.log.back(), "Versão Layout: 3.00 \r\nAmbiente: 2\r\nVersão Aplicativo: SVRS202301 \r\n"
                            "Status Código: 107\r\nStatus Descrição: Servico em Operacao\r\nUF: SP\r\n"
                            "Recebimento: 16/12/2026 10:00:00\r\nTempo Médio: 3\r\nRetorno: \r\n"
                            "Observação: sem avisos\r\n");
    EXPECT_EQ(m.ArquivosTmp().size(), 4u);

    // Out of operation: false without an error; a transport failure carries the service's text.
    m.Responder(RetStatus(108));
    EXPECT_FALSE(s.Executar());
    EXPECT_EQ(s.cStat, 108);
    m.Responder("falhou", 503);
    EXPECT_EQ(Erro([&] { s.Executar(); }).rfind("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante "
                                                "tente novamente.\r\nErro Interno: 0\r\nErro HTTP: 503",
                                                0),
              0u);
}

TEST(TWebServicesEnvia, LoteRecebidoProcessadoAposTresConsultasEAutorizado) {
    Envio e;
    const std::string chave = e.chave();
    // The manifest was loaded from another folder: it is rewritten there and saved in its own.
    const fs::path outra = e.programa.path() / "outra" / (chave + "-mdfe.xml");
    fs::create_directories(outra.parent_path());
    std::ofstream(outra) << e.manifesto().XMLOriginal();
    e.manifesto().NomeArq = outra.string();

    const std::string prot = Prot(chave, 100, "Autorizado o uso do MDF-e", e.digest());
    e.ResponderEmSequencia({RetEnvi(103), RetReci(105, "Em processamento"), RetReci(105, "Em processamento"),
                            RetReci(105, "Em processamento"), RetReci(104, "Lote processado", prot)});
    ASSERT_TRUE(e.motor.WebServices().Envia(42));

    auto& ws = e.motor.WebServices();
    EXPECT_EQ(ws.Enviar.Recibo(), "351000000000123");
    EXPECT_EQ(ws.Retorno.Protocolo, "935260000000001");
    EXPECT_EQ(ws.Retorno.ChaveMDFe, chave);
    EXPECT_EQ(ws.Retorno.cStat, 100);
    EXPECT_EQ(ws.Retorno.Msg, "Autorizado o uso do MDF-e");
    EXPECT_EQ(e.esperas, (std::vector<unsigned>{5000, 3000, 3000, 3000}));
    const auto pedidos = e.servidor.pedidosSoap();
    ASSERT_EQ(pedidos.size(), 5u);
    EXPECT_TRUE(Contem(pedidos[0].corpo, "<enviMDFe xmlns=\"" + kNS + "\" versao=\"3.00\"><idLote>42</idLote><MDFe"));
    EXPECT_TRUE(Contem(pedidos[0].soapAction, "/wsdl/MDFeRecepcao/mdfeRecepcaoLote"));
    EXPECT_TRUE(Contem(pedidos[1].corpo, "<nRec>351000000000123</nRec>"));
    EXPECT_TRUE(Contem(pedidos[1].soapAction, "/wsdl/MDFeRetRecepcao/mdfeRetRecepcao"));
    using S = TStatusMotorMDFe;
    EXPECT_EQ(e.status, (std::vector{S::stMDFeRecepcao, S::stMDFeIdle, S::stMDFeRetRecepcao, S::stMDFeIdle}));

    auto& m = e.manifesto();
    EXPECT_TRUE(m.Confirmado());
    EXPECT_EQ(m.MDFe().procMDFe.nProt, "935260000000001");
    const std::string xml = m.XMLOriginal();
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc versao=\"3.00\" xmlns=\"" + kNS + "\">"
                        "<MDFe xmlns", 0),
              0u);
    EXPECT_TRUE(xml.ends_with(prot + "</mdfeProc>"));
    EXPECT_EQ(ErrosDeSchema(xml, kSchemas / "procMDFe_v3.00.xsd"), "");
    EXPECT_EQ(ReadFile(outra), xml);
    EXPECT_EQ(ReadFile(m.CalcularNomeArquivoCompleto()), xml);
    EXPECT_NE(fs::path(m.CalcularNomeArquivoCompleto()).parent_path(), outra.parent_path());

    // Files of the exchange, named by batch number and receipt.
    const auto arquivos = e.ArquivosTmp();
    for (const char* nome : {"42-env-lot.xml", "42-rec.xml", "351000000000123-ped-rec.xml",
                             "351000000000123-pro-rec.xml"}) {
        EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), nome), arquivos.end()) << nome;
    }
}

TEST(TWebServicesEnvia, FalhasDoLote) {
    struct Caso {
        const char* nome;
        std::vector<std::string> respostas;
        std::string erro;
        int chamadas;
    };
    Envio e;
    const std::string chave = e.chave();
    const Caso casos[] = {
        {"lote recusado", {RetEnvi(215, "Rejeicao: Falha no schema XML")}, "Rejeicao: Falha no schema XML", 1},
        {"sempre em processamento", {RetEnvi(103), RetReci(105, "Lote em processamento")}, "Lote em processamento", 12},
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
    const std::string assinado = e.manifesto().XMLOriginal();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto antes = e.servidor.pedidosSoap().size();
        e.ResponderEmSequencia(c.respostas);
        EXPECT_EQ(Erro([&] { e.motor.WebServices().Envia("1"); }), c.erro);
        EXPECT_EQ(e.servidor.pedidosSoap().size() - antes, static_cast<std::size_t>(c.chamadas));
        EXPECT_EQ(e.manifesto().XMLOriginal(), assinado); // never wrapped
        EXPECT_EQ(e.motor.Status(), TStatusMotorMDFe::stMDFeIdle);
    }
    // The duplicate's rejection stayed in the manifest until the next send cleared it.
    e.ResponderEmSequencia({RetEnvi(103), RetReci(104, "Lote processado", Prot(chave, 204, "Duplicidade", ""))});
    EXPECT_THROW(e.motor.WebServices().Envia("2"), EMotorDFeException);
    EXPECT_EQ(e.manifesto().cStat(), 204);
    e.ResponderEmSequencia({RetEnvi(215, "Rejeicao")});
    EXPECT_THROW(e.motor.WebServices().Envia("3"), EMotorDFeException);
    EXPECT_EQ(e.manifesto().cStat(), 0);
}

TEST(TWebServicesEnvia, AmbienteDoManifestoDiferenteDoConfigurado) {
    Envio e;
    e.motor.Configuracoes().WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    EXPECT_EQ(Erro([&] { e.motor.WebServices().Envia("1"); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
              "(Configuracoes.WebServices.Ambiente)");
    EXPECT_TRUE(e.servidor.pedidosSoap().empty());
}
