// The table of docs/LEIAUTE.md against what the program writes and reads: every element path
// the table says the program writes comes out of the example documents (valid against the
// official schemas), the documents read back into the same text, and the paths taken from the
// authority's answers are read. tests/mdfe/caminhos_leiaute.py checks the table against the
// schemas themselves.

#include "HashTeste.h"
#include "ManifestosExemplo.h"
#include "ValidacaoXsd.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/EventoMDFe.h"
#include "mdfe/MDFeR.h"
#include "mdfe/MDFeW.h"
#include "mdfe/TimeZoneConf.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace varmet::mdfe;
using namespace varmet::testing;

namespace {

// One table row: element path, field, how it is written, and how it is read.
struct Linha {
    std::string caminho, campo, escrita, leitura;
};

// Only lines shaped as four cells between bars, with the first in backticks, become rows; the
// header, separator line and prose are skipped.
std::vector<Linha> Tabela() {
    std::ifstream in(std::string(VARMET_TEST_SOURCE_DIR) + "/docs/LEIAUTE.md");
    const std::regex linha(R"(^\|\s*`([^`]+)`\s*\|([^|]*)\|([^|]*)\|([^|]*)\|\s*$)");
    // Trims spaces only. An all-space cell becomes empty, which the main test then reports as a
    // failure.
    auto aparar = [](std::string s) {
        const auto a = s.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    std::vector<Linha> out;
    for (std::string texto; std::getline(in, texto);) {
        std::smatch m;
        if (std::regex_match(texto, m, linha)) {
            out.push_back({m[1], aparar(m[2]), aparar(m[3]), aparar(m[4])});
        }
    }
    return out;
}

// Element paths of a document, by local names. A document inside another (MDFe in mdfeProc,
// eventoMDFe in procEventoMDFe) and every signature also count from their own root, as the
// table lists them.
void Caminhos(xmlNodePtr pai, const std::string& caminho, std::set<std::string>& saida) {
    // Walks the sibling chain and skips text, comments and other non-element nodes, recursing into
    // each element's children.
    for (xmlNodePtr no = pai; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) {
            continue;
        }
        // libxml's `name` is the local name, without any prefix.
        const std::string nome = reinterpret_cast<const char*>(no->name);
        const std::string aqui = caminho.empty() ? nome : caminho + "/" + nome;
        saida.insert(aqui);
        std::string dentro = aqui;
        // An embedded root is inserted under its full path and also under its own name, and its
        // children count only from that name. For example, `mdfeProc/MDFe` adds `MDFe` and then
        // `MDFe/infMDFe`, never `mdfeProc/MDFe/infMDFe`.
        if (!caminho.empty() && (nome == "Signature" || nome == "MDFe" || nome == "eventoMDFe")) {
            dentro = nome;
            saida.insert(dentro);
        }
        Caminhos(no->children, dentro, saida);
    }
}

void Caminhos(const std::string& xml, std::set<std::string>& saida) {
    // The document is freed through the `unique_ptr` on every return, including a failed ASSERT.
    // `XML_PARSE_NONET` keeps the parser off the network.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET),
        xmlFreeDoc);
    // Inside a void helper, ASSERT returns only from this helper; the failure is still recorded.
    ASSERT_TRUE(doc) << xml;
    Caminhos(xmlDocGetRootElement(doc.get()), "", saida);
}

// Saves the global time zone settings and sets `tzPCN` for each test, then puts the saved value
// back so later tests see the original settings.
class Leiaute : public ::testing::Test {
protected:
    void SetUp() override {
        salvo_ = TimeZoneConf();
        TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    }
    void TearDown() override { TimeZoneConf() = salvo_; }

private:
    TTimeZoneConf salvo_;
};

// Writes the manifest authorised, with the technical responsible's code; checks the schemas
// and that reading it gives back the same text.
std::string Manifesto(void (*preencher)(TMDFe&)) {
    TMDFe m;
    preencher(m);
    TMDFeW w(m);
    // Setting `CSRT` makes the technical responsible's code part of the written manifest.
    w.IdCSRT = 1;
    w.CSRT = "CODIGO-DO-RESPONSAVEL";
    w.HashSha1Base64 = Sha1Base64;
    // The first write runs before authorisation and its result is not checked. The second, after
    // `AutorizacaoExemplo`, must succeed, and reports its first alert otherwise.
    w.GerarXml();
    AutorizacaoExemplo(m);
    EXPECT_TRUE(w.GerarXml()) << (w.Gerador.ListaDeAlertas.empty() ? "" : w.Gerador.ListaDeAlertas[0]);
    const std::string xml = w.Gerador.ArquivoFormatoXML;
    // An empty string means the text passed schema validation.
    EXPECT_EQ(ErrosMDFe(xml), "");
    TMDFe lido;
    // Reading the text and writing it again with the same `CSRT` settings must give identical
    // bytes, so anything the reader drops shows up as a difference.
    TMDFeR r(lido);
    r.Leitor.setArquivo(xml);
    r.LerXml();
    TMDFeW de_novo(lido);
    de_novo.IdCSRT = w.IdCSRT;
    de_novo.CSRT = w.CSRT;
    de_novo.HashSha1Base64 = Sha1Base64;
    de_novo.GerarXml();
    EXPECT_EQ(de_novo.Gerador.ArquivoFormatoXML, xml);
    return xml;
}

// The same write, validate, read and rewrite round trip for one event type, with an optional CPF
// author.
std::string Evento(TpcnTpEvento tipo, const std::string& autor = {}) {
    TEventoMDFe e;
    auto& item = EventoExemplo(e, tipo);
    if (!autor.empty()) {
        // An issuer identified by CPF: the manifest's key carries the CPF (series 920).
        item.InfEvento.CNPJCPF = autor;
        // State 35, model 58, series 920 and the other arguments are example values; only the
        // author's CPF changes in the key.
        item.InfEvento.chMDFe = BuildAccessKey(35, autor, "58", 920, 1, 1, 12345678,
                                               DateTime::fromParts(2024, 5, 1));
    }
    EXPECT_TRUE(e.GerarXML());
    const std::string xml = e.Gerador.ArquivoFormatoXML;
    EXPECT_EQ(ErrosEvento(xml), "");
    TEventoMDFe lido;
    EXPECT_TRUE(lido.LerXMLFromString(xml));
    EXPECT_TRUE(lido.GerarXML());
    EXPECT_EQ(lido.Gerador.ArquivoFormatoXML, xml);
    return xml;
}

} // namespace

TEST_F(Leiaute, EveryPathOfTheTableIsWrittenAndReadBack) {
    const auto tabela = Tabela();
    // The size floor stops a table the regex fails to parse from passing with few or no rows.
    ASSERT_GT(tabela.size(), 400u) << "docs/LEIAUTE.md";

    std::set<std::string> escritos;
    // Each example manifest adds the paths it writes to `escritos`.
    for (auto preencher : {ManifestoRodoviarioCTe, ManifestoRodoviarioNFe, ManifestoAquaviario,
                           ManifestoAereo, ManifestoFerroviario}) {
        Caminhos(Manifesto(preencher), escritos);
    }
    using enum TpcnTpEvento;
    for (const auto tipo : {teCancelamento, teEncerramento, teInclusaoCondutor, teInclusaoDFe,
                            tePagamentoOperacao, teConfirmaServMDFe, teAlteracaoPagtoServMDFe}) {
        Caminhos(Evento(tipo), escritos);
    }
    // An event whose author is a CPF writes a path that events by CNPJ do not.
    Caminhos(Evento(teEncerramento, "52998224725"), escritos);

    // The registered event as the event service keeps it: the signed request and the
    // authority's answer, itself signed.
    TEventoMDFe pedido;
    EventoExemplo(pedido, teEncerramento);
    pedido.GerarXML();
    // The stored event is built by hand: the signed request inside `procEventoMDFe`, followed by
    // the authority's signed answer. Its paths go to `recebidos` and are checked only against rows
    // marked as received.
    const std::string recebido =
        "<procEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">" +
        pedido.Gerador.ArquivoFormatoXML +
        "<retEventoMDFe versao=\"3.00\"><infEvento Id=\"ID935240000000124\"><tpAmb>2</tpAmb>"
        "<verAplic>RS20240501</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
        "<xMotivo>Evento registrado e vinculado a MDF-e</xMotivo><chMDFe>" +
        ChaveEventoExemplo() +
        "</chMDFe><tpEvento>110112</tpEvento><xEvento>Encerramento</xEvento>"
        "<nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-18T09:15:30-03:00</dhRegEvento>"
        "<nProt>935240000000124</nProt></infEvento>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#ID935240000000124\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<DigestValue>cmVzcG9zdGE=</DigestValue></Reference></SignedInfo>"
        "<SignatureValue>YXNzaW5hZG8=</SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate></X509Data></KeyInfo></Signature>"
        "</retEventoMDFe></procEventoMDFe>";
    EXPECT_EQ(ErrosEvento(recebido), "");
    std::set<std::string> recebidos;
    Caminhos(recebido, recebidos);
    TEventoMDFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(recebido)) << lido.Erro;
    // Every field of the answer, including its signature digest, must be read into `RetInfEvento`.
    const auto& ret = lido.Evento[0].RetInfEvento;
    EXPECT_EQ(ret.Id, "ID935240000000124");
    EXPECT_EQ(ret.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ret.verAplic, "RS20240501");
    EXPECT_EQ(ret.cOrgao, 35);
    EXPECT_EQ(ret.cStat, 135);
    EXPECT_EQ(ret.chMDFe, ChaveEventoExemplo());
    EXPECT_EQ(ret.tpEvento, teEncerramento);
    EXPECT_EQ(ret.xEvento, "Encerramento");
    EXPECT_EQ(ret.nSeqEvento, 1);
    EXPECT_EQ(ret.dhRegEvento, DateTime::fromParts(2024, 5, 18, 9, 15, 30));
    EXPECT_EQ(ret.nProt, "935240000000124");
    EXPECT_EQ(ret.signature.DigestValue, "cmVzcG9zdGE=");
    // Reading the answer must not disturb the request part, whose `indEncPorTerceiro` reads as
    // `tiSim`.
    EXPECT_EQ(lido.Evento[0].InfEvento.detEvento.indEncPorTerceiro, TIndicador::tiSim);

    std::set<std::string> daTabela;
    // Every cell must be filled. A `—` in the write column must also have `—` in the read column
    // and a field starting `— (not used`. A write cell starting with `(` must be among the
    // received paths, and every other row among the written ones.
    for (const auto& l : tabela) {
        daTabela.insert(l.caminho);
        ASSERT_FALSE(l.campo.empty() || l.escrita.empty() || l.leitura.empty()) << l.caminho;
        if (l.escrita == "—") {
            // Only what the layout allows and the program has no use for.
            EXPECT_EQ(l.leitura, "—") << l.caminho;
            EXPECT_EQ(l.campo.rfind("— (not used", 0), 0u) << l.caminho;
        } else if (l.escrita.front() == '(') {
            EXPECT_TRUE(recebidos.contains(l.caminho)) << "não recebido: " << l.caminho;
        } else {
            EXPECT_TRUE(escritos.contains(l.caminho)) << "não escrito: " << l.caminho;
        }
    }
    // In the other direction, any written path missing from the table fails the test.
    for (const auto& c : escritos) {
        EXPECT_TRUE(daTabela.contains(c)) << "escrito fora da tabela: " << c;
    }
}
