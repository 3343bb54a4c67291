// Requests to the authority: exact text, alerts and validity against the official schemas.

#include "tests/support/FerramentasXml.h"

#include "engine/ConsMDFeNaoEnc.h"
#include "engine/ConsReciDFe.h"
#include "engine/ConsSitMDFe.h"
#include "engine/ConsStatServ.h"
#include "engine/EnviMDFe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace varmet::engine;
using varmet::mdfe::TpcnTipoAmbiente;
using varmet::testing::ErrosDeSchema;
using varmet::testing::SchemaOficial;
using ::testing::HasSubstr;

namespace {
// The namespace attribute that every expected root carries, spliced into each comparison so that a
// change to it shows up in one place.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"";
const std::string kChave = "31210323259427000104580260000000051876827167";
} // namespace

TEST(Pedidos, StatusDoServico) {
    TConsStatServ c;
    c.Versao = "3.00";
    c.tpAmb = TpcnTipoAmbiente::taHomologacao;
    c.cUF = 35;
    // GerarXML reports success as a bool and leaves the text in Gerador.ArquivoFormatoXML; with
    // GerarcUF unset, the expected text has no cUF even though cUF is 35.
    ASSERT_TRUE(c.GerarXML());
    EXPECT_EQ(c.Gerador.ArquivoFormatoXML,
              "<consStatServMDFe " + kNs + " versao=\"3.00\"><tpAmb>2</tpAmb>"
              "<xServ>STATUS</xServ></consStatServMDFe>");
    // ErrosDeSchema yields an empty string when the text validates against the named schema, so
    // any message it returns fails the comparison and is printed.
    EXPECT_EQ(ErrosDeSchema(c.Gerador.ArquivoFormatoXML,
                            SchemaOficial("consStatServMDFe_v3.00.xsd")), "");
    // Other documents ask with their state; the text is rebuilt, not appended.
    c.GerarcUF = true;
    // tagGrupoMsg gives the suffix of the root name, so "CTe" produces consStatServCTe, and
    // GerarcUF places cUF between tpAmb and xServ; StartsWith proves that the earlier MDFe root is
    // gone.
    c.tagGrupoMsg = "CTe";
    ASSERT_TRUE(c.GerarXML());
    EXPECT_THAT(c.Gerador.ArquivoFormatoXML, ::testing::StartsWith("<consStatServCTe "));
    EXPECT_THAT(c.Gerador.ArquivoFormatoXML, HasSubstr("<tpAmb>2</tpAmb><cUF>35</cUF><xServ>"));
}

TEST(Pedidos, ConsultaDoManifesto) {
    TConsSitMDFe c;
    c.Versao = "3.00";
    c.tpAmb = TpcnTipoAmbiente::taProducao;
    // The input is wrapped in a "MDFe " prefix and a hyphen; the expected text shows that the
    // generator keeps only the key characters, matching kChave.
    c.chMDFe = "MDFe " + kChave.substr(0, 20) + "-" + kChave.substr(20);
    // Streaming the alerts makes a failure print why generation refused.
    ASSERT_TRUE(c.GerarXML()) << ::testing::PrintToString(c.Gerador.ListaDeAlertas);
    EXPECT_EQ(c.Gerador.ArquivoFormatoXML,
              "<consSitMDFe " + kNs + " versao=\"3.00\"><tpAmb>1</tpAmb><xServ>CONSULTAR</xServ>"
              "<chMDFe>" + kChave + "</chMDFe></consSitMDFe>");
    EXPECT_EQ(ErrosDeSchema(c.Gerador.ArquivoFormatoXML, SchemaOficial("consSitMDFe_v3.00.xsd")),
              "");

    // A key with letters of an alphanumeric CNPJ is a key like any other.
    c.chMDFe = "35210312ABC34501DE35580010000000071000000422";
    EXPECT_TRUE(c.GerarXML()) << ::testing::PrintToString(c.Gerador.ListaDeAlertas);
    EXPECT_EQ(ErrosDeSchema(c.Gerador.ArquivoFormatoXML, SchemaOficial("consSitMDFe_v3.00.xsd")),
              "");

    // Only the last character changes, to 8, and generation fails with exactly one alert naming
    // the path CP05/chMDFe.
    c.chMDFe = kChave.substr(0, 43) + "8";
    EXPECT_FALSE(c.GerarXML());
    ASSERT_EQ(c.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_THAT(c.Gerador.ListaDeAlertas[0], HasSubstr("CP05/chMDFe"));
    EXPECT_THAT(c.Gerador.ListaDeAlertas[0], HasSubstr("Chave do MDFe inválida"));
}

TEST(Pedidos, ReciboDoLote) {
    TConsReciDFe c;
    c.Versao = "3.00";
    c.tpAmb = TpcnTipoAmbiente::taHomologacao;
    c.nRec = "351000000012345";
    ASSERT_TRUE(c.GerarXML());
    EXPECT_EQ(c.Gerador.ArquivoFormatoXML,
              "<consReciMDFe " + kNs + " versao=\"3.00\"><tpAmb>2</tpAmb>"
              "<nRec>351000000012345</nRec></consReciMDFe>");
    EXPECT_EQ(ErrosDeSchema(c.Gerador.ArquivoFormatoXML, SchemaOficial("consReciMDFe_v3.00.xsd")),
              "");
    // This value is one character shorter than the 15-character receipt accepted above, so
    // generation fails and the first alert reports the minimum length.
    c.nRec = "35100000001234";
    EXPECT_FALSE(c.GerarXML());
    EXPECT_THAT(c.Gerador.ListaDeAlertas.at(0), HasSubstr("Tamanho menor que o mínimo permitido"));
}

TEST(Pedidos, ManifestosNaoEncerradosComCnpjOuCpf) {
    TConsMDFeNaoEnc c;
    c.Versao = "3.00";
    c.tpAmb = TpcnTipoAmbiente::taHomologacao;
    // The punctuated CNPJ comes out as 14 bare digits inside CNPJ, and the punctuated CPF below
    // comes out as 11 digits inside CPF, both set through the same field.
    c.CNPJCPF = "23.259.427/0001-04";
    ASSERT_TRUE(c.GerarXML());
    EXPECT_EQ(c.Gerador.ArquivoFormatoXML,
              "<consMDFeNaoEnc " + kNs + " versao=\"3.00\"><tpAmb>2</tpAmb>"
              "<xServ>CONSULTAR NÃO ENCERRADOS</xServ><CNPJ>23259427000104</CNPJ>"
              "</consMDFeNaoEnc>");
    EXPECT_EQ(ErrosDeSchema(c.Gerador.ArquivoFormatoXML,
                            SchemaOficial("consMDFeNaoEnc_v3.00.xsd")), "");

    c.CNPJCPF = "529.982.247-25";
    ASSERT_TRUE(c.GerarXML());
    EXPECT_THAT(c.Gerador.ArquivoFormatoXML, HasSubstr("<CPF>52998224725</CPF>"));
    EXPECT_EQ(ErrosDeSchema(c.Gerador.ArquivoFormatoXML,
                            SchemaOficial("consMDFeNaoEnc_v3.00.xsd")), "");
}

TEST(Pedidos, LoteLevaSoOsElementosMDFe) {
    const std::string mdfe1 = "<MDFe " + kNs + "><infMDFe Id=\"MDFe1\"/></MDFe>";
    const std::string mdfe2 = "<MDFe " + kNs + "><infMDFe Id=\"MDFe2\"/></MDFe>";
    // The first input carries an XML declaration and CRLF line ends, and the second wraps its MDFe
    // in mdfeProc beside protMDFe; the expected batch holds only the two MDFe elements, in input
    // order, after idLote.
    const std::string texto = GerarEnviMDFe(
        "3.00", "42",
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + mdfe1 + "\r\n",
         "<mdfeProc versao=\"3.00\" " + kNs + ">" + mdfe2 + "<protMDFe/></mdfeProc>"});
    EXPECT_EQ(texto, "<enviMDFe " + kNs + " versao=\"3.00\"><idLote>42</idLote>" + mdfe1 + mdfe2 +
                         "</enviMDFe>");
}
