/*
 * Checks the manifest reader by writing sample manifests with TMDFeW, reading the text back with
 * TMDFeR and comparing fields or the rewritten text. The Leitura fixture pins the time-zone mode
 * for each test. escrever turns a TMDFe into XML and ler parses XML into a fresh TMDFe, so most
 * checks are a write, read, write cycle. Other tests feed hand-built or cut texts, showing which
 * layout rules the reader applies and which ErroMDFe message each bad input raises.
 */
#include "ManifestosExemplo.h"
#include "ValidacaoXsd.h"

#include "mdfe/ErroMDFe.h"
#include "mdfe/MDFeR.h"
#include "mdfe/MDFeW.h"
#include "mdfe/TimeZoneConf.h"

#include "tests/mdfe/HashTeste.h"

#include <gtest/gtest.h>

#include <string>

using namespace varmet::mdfe;
using namespace varmet::testing;

namespace {

// SetUp copies the process-wide TimeZoneConf and switches it to tzPCN detection, so written
// offsets do not depend on the machine's zone. TearDown assigns the copy back, so later tests see
// the previous setting.
class Leitura : public ::testing::Test {
protected:
    void SetUp() override {
        salvo_ = TimeZoneConf();
        TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    }
    void TearDown() override { TimeZoneConf() = salvo_; }

    // Writes m with a fresh TMDFeW and returns the text even when generation fails; the failure
    // message shows only the first alert, or nothing when the list is empty. identar selects
    // indented output.
    static std::string escrever(TMDFe& m, bool identar = false) {
        TMDFeW w(m);
        w.Gerador.Opcoes.IdentarXML = identar;
        EXPECT_TRUE(w.GerarXml()) << (w.Gerador.ListaDeAlertas.empty() ? "" : w.Gerador.ListaDeAlertas[0]);
        return w.Gerador.ArquivoFormatoXML;
    }
    // ASSERT_TRUE only returns from this helper, so after a failed read the calling test goes on
    // with m partly filled. An ErroMDFe thrown by LerXml is not caught here and reaches the test.
    static void ler(const std::string& xml, TMDFe& m) {
        TMDFeR r(m);
        r.Leitor.setArquivo(xml);
        ASSERT_TRUE(r.LerXml());
    }

private:
    TTimeZoneConf salvo_;
};

} // namespace

TEST_F(Leitura, WriterReaderWriterGivesTheSameText) {
    for (auto preencher : {ManifestoRodoviarioCTe, ManifestoRodoviarioNFe, ManifestoAquaviario,
                           ManifestoAereo, ManifestoFerroviario}) {
        for (const bool autorizado : {false, true}) {
            TMDFe original;
            preencher(original);
            // This call is only for its side effect: the writer stores the access key back into
            // original, so Id, cMDF and cDV hold their final values before AutorizacaoExemplo runs
            // and before they are compared with what was read.
            escrever(original);
            if (autorizado) {
                AutorizacaoExemplo(original);
            }
            const std::string xml = escrever(original);
            TMDFe lido;
            ler(xml, lido);
            // Rewriting what was read must give the very same text, so any field the reader drops
            // or alters shows up as a difference.
            EXPECT_EQ(escrever(lido), xml);
            EXPECT_EQ(lido.infMDFe.Id, original.infMDFe.Id);
            EXPECT_EQ(lido.Ide.cMDF, original.Ide.cMDF);
            EXPECT_EQ(lido.Ide.cDV, original.Ide.cDV);
            EXPECT_EQ(lido.signature, original.signature);
            // An empty string from ErrosMDFe means the text passed the schema check; on failure
            // the XML is printed.
            EXPECT_EQ(ErrosMDFe(xml), "") << xml;
            if (autorizado) {
                EXPECT_EQ(lido.procMDFe, original.procMDFe);
                EXPECT_EQ(lido.procMDFe.nProt, "935240000000001");
                EXPECT_EQ(lido.procMDFe.dhRecbto, original.procMDFe.dhRecbto);
                // The writer escapes the ampersand, so this shows the reader decodes it back to a
                // plain &.
                EXPECT_EQ(lido.procMDFe.xMsg, "Mensagem & aviso");
                EXPECT_EQ(lido.infMDFeSupl.qrCodMDFe, original.infMDFeSupl.qrCodMDFe);
            }
            // Indented XML reads alike.
            TMDFe identado;
            // The same manifest written with indentation must read into an equal object, so the
            // whitespace between elements is ignored and the compact rewrite equals xml.
            ler(escrever(original, true), identado);
            EXPECT_EQ(escrever(identado), xml);
        }
    }
}

TEST_F(Leitura, ReadsWhatTheXmlHolds) {
    TMDFe original;
    ManifestoRodoviarioCTe(original);
    // The writer is built by hand so that it carries a CSRT and a hash function, which fill
    // infRespTec with idCSRT and hashCSRT; escrever would leave them out.
    TMDFeW w(original);
    w.IdCSRT = 7;
    w.CSRT = "SEGREDO-DO-RESPONSAVEL";
    w.HashSha1Base64 = varmet::testing::Sha1Base64;
    ASSERT_TRUE(w.GerarXml());
    TMDFe m;
    ler(w.Gerador.ArquivoFormatoXML, m);
    EXPECT_EQ(m.infMDFe.versao, 3.0);
    EXPECT_EQ(m.Ide.infMunCarrega[0].xMunCarrega, "Sao Paulo"); // as filtered
    EXPECT_EQ(m.emit.CNPJCPF, "11222333000181");
    EXPECT_EQ(m.emit.IE, "123456789012");
    EXPECT_EQ(m.emit.enderEmit.fone, "1133334444");
    EXPECT_EQ(m.emit.enderEmit.CEP, 1001000);
    EXPECT_EQ(m.infAdic.infCpl, "Carga com seguro & escolta <fragil>");
    EXPECT_EQ(m.infRespTec.idCSRT, 7);
    // Only the length is checked: 28 characters, which is what Base64 gives for 20 bytes.
    EXPECT_EQ(m.infRespTec.hashCSRT.size(), 28u);
    EXPECT_EQ(m.Ide.indCanalVerde, TIndicador::tiNao);
    // 3.00: the first RNTRC and CIOT inside rodo (those of infANTT) also fill rodo's own.
    EXPECT_EQ(m.rodo.RNTRC, "12345678");
    EXPECT_EQ(m.rodo.CIOT, "123456789012");
    // The reader keeps a payer's CPF in the CNPJPg field, so the 11-digit value comes back there.
    EXPECT_EQ(m.rodo.infANTT.valePed.disp[1].CNPJPg, "52998224725"); // from CPFPg
    EXPECT_EQ(m.rodo.infANTT.infPag[0].infPrazo.Count(), 2);
    EXPECT_EQ(m.rodo.lacRodo[0].nLacre, "LACRE01");
    const auto& u = m.infDoc.infMunDescarga[0].infCTe[0].infUnidTransp[0];
    EXPECT_EQ(u.qtdRat, Decimal(2));
    // qtdRat is a Decimal compared exactly: the unit's own value is 2 and the cargo unit's value
    // is 1.5.
    EXPECT_EQ(u.infUnidCarga[0].qtdRat, *Decimal::parse("1.5"));
    EXPECT_EQ(m.seg[0].aver.Count(), 2);
    // A unit whose only qtdRat is inside a cargo unit has none of its own.
    original.infDoc.infMunDescarga[0].infCTe[0].infUnidTransp[0].qtdRat = Decimal();
    // Regenerating with the same w relies on it writing original's current fields. The check below
    // shows the reader does not give the outer unit the nested 1.5.
    ASSERT_TRUE(w.GerarXml());
    TMDFe semRateio;
    ler(w.Gerador.ArquivoFormatoXML, semRateio);
    EXPECT_TRUE(semRateio.infDoc.infMunDescarga[0].infCTe[0].infUnidTransp[0].qtdRat.isZero());
    // This check reads m, the first reading: a negative latitude with six decimals keeps its sign
    // and every digit.
    EXPECT_EQ(m.prodPred.infLocalDescarrega.latitude, *Decimal::parse("-22.906847"));
}

// Hand-written layout 1.00 text, where RNTRC, CIOT and valePed sit directly in rodo. The \r\n and
// spaces between elements check that whitespace text is skipped.
TEST_F(Leitura, VehicleStateOwnerAndOlderLayout) {
    // The owner's UF comes first in the group; the vehicle's is the one after tpCar.
    const std::string rodo =
        "<rodo><RNTRC>11111111</RNTRC><CIOT>222222222222</CIOT>"
        "<veicTracao><placa>ABC1234</placa><tara>1</tara>\r\n"
        "  <prop><CPF>52998224725</CPF><RNTRC>33333333</RNTRC><xNome>DONO</xNome><IE/>"
        "<UF>PR</UF><tpProp>0</tpProp></prop>\r\n"
        "  <tpRod>01</tpRod><tpCar>02</tpCar>\r\n  <UF>SP</UF></veicTracao>"
        "<veicReboque><placa>DEF1234</placa><tara>1</tara><capKG>2</capKG>"
        "<prop><CNPJ>11222333000181</CNPJ><RNTRC>44444444</RNTRC><xNome>LOC</xNome><IE>1</IE>"
        "<UF>MG</UF><tpProp>2</tpProp></prop><tpCar>01</tpCar><UF>RJ</UF></veicReboque>"
        "<valePed><disp><CNPJForn>11222333000181</CNPJForn><CNPJPg>11222333000181</CNPJPg>"
        "<nCompra>9</nCompra></disp></valePed></rodo>";
    // Only the fields this test looks at are present. dhEmi has no offset and is read as the same
    // wall-clock time.
    const std::string xml =
        "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"1.00\" "
        "Id=\"MDFe35240511222333000181580010000012341246813579\"><ide><cUF>35</cUF>"
        "<dhEmi>2024-05-17T10:30:15</dhEmi><indCanalVerde>1</indCanalVerde></ide>"
        "<infModal versaoModal=\"1.00\">" + rodo + "</infModal></infMDFe></MDFe>";
    TMDFe m;
    ler(xml, m);
    EXPECT_EQ(m.rodo.RNTRC, "11111111");
    EXPECT_EQ(m.rodo.CIOT, "222222222222");
    EXPECT_EQ(m.rodo.valePed.disp[0].nCompra, "9");
    // In layout 1.00 the values go to rodo itself, and infANTT stays empty.
    EXPECT_TRUE(m.rodo.infANTT.RNTRC.empty());
    EXPECT_EQ(m.rodo.veicTracao.UF, "SP");
    // Both UF elements have the same name, so the reader tells them apart by position: the one
    // inside prop belongs to the owner, the one after tpCar to the vehicle.
    EXPECT_EQ(m.rodo.veicTracao.prop.UF, "PR");
    EXPECT_EQ(m.rodo.veicTracao.prop.RNTRC, "33333333");
    EXPECT_EQ(m.rodo.veicReboque[0].UF, "RJ");
    EXPECT_EQ(m.rodo.veicReboque[0].prop.UF, "MG");
    EXPECT_EQ(m.Ide.dhEmi, DateTime::fromParts(2024, 5, 17, 10, 30, 15));
    // Indicators are read from layout 3.00 on.
    EXPECT_EQ(m.Ide.indCanalVerde, TIndicador::tiNao);
}

// Each malformed text must make LerXml throw ErroMDFe with exactly the given message. An Id that
// is only the prefix MDFe counts as missing. In a content error the tag name is upper-cased, as
// <CMDF> and <DHEMI> show.
TEST_F(Leitura, MissingAttributesAndMalformedValues) {
    struct Caso {
        const char* xml;
        const char* erro;
    };
    for (const auto& c :
         {Caso{"<MDFe><infMDFe versao=\"3.00\"><ide/></infMDFe></MDFe>", "Não encontrei o atributo: Id"},
          Caso{"<MDFe><infMDFe Id=\"MDFe\" versao=\"3.00\"></infMDFe></MDFe>",
               "Não encontrei o atributo: Id"},
          Caso{"<MDFe><infMDFe Id=\"MDFe3524\"></infMDFe></MDFe>",
               "Não encontrei o atributo: versao"},
          Caso{"<MDFe><infMDFe Id=\"MDFe3524\" versao=\"3.00\"><ide><cMDF>12a</cMDF></ide>"
               "</infMDFe></MDFe>",
               "Tag <CMDF> com conteúdo inválido. 12a"},
          Caso{"<MDFe><infMDFe Id=\"MDFe3524\" versao=\"3.00\"><ide><dhEmi>2024-13-01T00:00:00"
               "</dhEmi></ide></infMDFe></MDFe>",
               "Tag <DHEMI> com data/hora inválida. 2024-13-01T00:00:00"}}) {
        TMDFe m;
        TMDFeR r(m);
        r.Leitor.setArquivo(c.xml);
        // A read that returns normally fails the test; any exception other than ErroMDFe is
        // reported by the framework.
        try {
            r.LerXml();
            ADD_FAILURE() << c.xml;
        } catch (const ErroMDFe& e) {
            EXPECT_STREQ(e.what(), c.erro);
        }
    }
    // A cut text is refused: read, it would be a plausible manifest with its rest empty. Cut
    // after the signed element (in its supplement), what was signed is all there.
    TMDFe original;
    ManifestoRodoviarioCTe(original);
    const std::string xml = escrever(original);
    // There are three cut points: a third of the text, half of it, and five characters past the
    // start of </infMDFe>. The last keeps only "</inf", so the element is still not closed.
    for (std::size_t corte : {xml.size() / 3, xml.size() / 2, xml.find("</infMDFe>") + 5}) {
        TMDFe m;
        TMDFeR r(m);
        r.Leitor.setArquivo(xml.substr(0, corte));
        try {
            r.LerXml();
            ADD_FAILURE() << corte;
        } catch (const ErroMDFe& e) {
            EXPECT_STREQ(e.what(), "O documento está incompleto: o elemento infMDFe não termina.");
        }
    }
    TMDFe m;
    TMDFeR r(m);
    // Dropping the last 10 characters cuts only after infMDFe has closed, so the read succeeds and
    // nMDF still holds 1234.
    r.Leitor.setArquivo(xml.substr(0, xml.size() - 10));
    EXPECT_NO_THROW(r.LerXml());
    EXPECT_EQ(m.Ide.nMDF, 1234);
    // A unit's rated quantity is rounded to 4 decimals; a whole number at the edge of the exact
    // range is read as it is, never as an error.
    for (const auto& [texto, valor] : {std::pair<const char*, const char*>{"1.23456", "1.2346"},
                                       {"922337203685477580", "922337203685477580"}}) {
        TMDFe m;
        ler(std::string("<MDFe><infMDFe Id=\"MDFe3524\" versao=\"3.00\"><infDoc><infMunDescarga>"
                        "<infCTe><infUnidTransp><qtdRat>") + texto +
                "</qtdRat></infUnidTransp></infCTe></infMunDescarga></infDoc></infMDFe></MDFe>",
            m);
        // ASSERT_EQ stops the case before the indexing below if the group was not read.
        ASSERT_EQ(m.infDoc.infMunDescarga.Count(), 1) << texto;
        EXPECT_EQ(m.infDoc.infMunDescarga[0].infCTe[0].infUnidTransp[0].qtdRat,
                  *Decimal::parse(valor)) << texto;
    }
}

namespace {

// The text with the content of the first element `tag` replaced.
std::string trocar(const std::string& xml, const std::string& tag, const std::string& valor) {
    // Only the bare opening tag is searched for, so an element carrying attributes is not matched.
    // inicio skips the tag and its two brackets: for tpAmb, "<tpAmb>" is 7 characters, abre + 5 +
    // 2.
    const auto abre = xml.find("<" + tag + ">");
    const auto fecha = xml.find("</" + tag + ">", abre);
    EXPECT_NE(fecha, std::string::npos) << tag;
    // If the closing tag is missing, the expectation fails and the text comes back unchanged. A
    // missing opening tag leads here too, because searching from npos gives npos.
    if (fecha == std::string::npos) {
        return xml;
    }
    const auto inicio = abre + tag.size() + 2;
    return xml.substr(0, inicio) + valor + xml.substr(fecha);
}

} // namespace

// Two coded values are first round-tripped. Then, for each code family, one element's content is
// replaced with 77, and LerXml must throw an ErroMDFe naming that tag and quoting the code.
TEST_F(Leitura, CodesOfTheLayoutReadAsTheyAreAndUnknownOnesFailNamingTagAndCode) {
    TMDFe nfe;
    ManifestoRodoviarioNFe(nfe);
    TMDFe carga;
    ler(escrever(nfe), carga);
    EXPECT_EQ(carga.prodPred.tpCarga, TCarga::tcGranelPressurizada);
    TMDFe cte;
    ManifestoRodoviarioCTe(cte);
    // tiSim puts an indCanalVerde element into the road text, so the loop below has one to
    // replace.
    cte.Ide.indCanalVerde = TIndicador::tiSim;
    TMDFe pagamento;
    const std::string rodoviario = escrever(cte);
    ler(rodoviario, pagamento);
    EXPECT_EQ(pagamento.rodo.infANTT.infPag[0].Comp[2].tpComp, TComp::tcFrete);
    TMDFe aquaviario;
    ManifestoAquaviario(aquaviario);
    const std::string aquav = escrever(aquaviario);

    // One field of each coded family, given a code that no table holds.
    const std::pair<const std::string*, const char*> casos[] = {
        {&rodoviario, "tpAmb"},        {&rodoviario, "tpEmit"},    {&rodoviario, "tpTransp"},
        {&rodoviario, "modal"},        {&rodoviario, "tpEmis"},    {&rodoviario, "procEmi"},
        {&rodoviario, "indCanalVerde"}, {&rodoviario, "tpRod"},    {&rodoviario, "tpCar"},
        {&rodoviario, "tpProp"},       {&rodoviario, "respSeg"},   {&rodoviario, "tpCarga"},
        {&rodoviario, "cUnid"},        {&rodoviario, "indPag"},    {&rodoviario, "tpComp"},
        {&rodoviario, "tpUnidTransp"}, {&rodoviario, "tpUnidCarga"}, {&aquav, "tpNav"},
        {&aquav, "tpUnidCargaVazia"},  {&aquav, "tpUnidTranspVazia"},
        {&rodoviario, "tpValePed"},    {&rodoviario, "categCombVeic"},
        {&rodoviario, "indAltoDesemp"}, {&rodoviario, "indAntecipaAdiant"},
        {&rodoviario, "tpAntecip"},    {&rodoviario, "indPrestacaoParcial"},
    };
    for (const auto& [xml, tag] : casos) {
        TMDFe m;
        TMDFeR r(m);
        r.Leitor.setArquivo(trocar(*xml, tag, "77"));
        try {
            r.LerXml();
            ADD_FAILURE() << tag;
        } catch (const ErroMDFe& e) {
            // This message names the tag as it is written, unlike the upper-cased tag of a content
            // error, and quotes the rejected code.
            EXPECT_EQ(std::string(e.what()), std::string("Tag <") + tag + "> com código desconhecido: \"77\"");
        }
    }
}

