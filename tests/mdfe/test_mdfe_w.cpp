/*
 * Checks the manifest writer by filling sample manifests, generating XML with TMDFeW and looking
 * for exact fragments, alert lists and schema errors. The Escritor fixture pins the time-zone
 * mode. gerar applies the alert template that the expected messages are written for, and alertas
 * joins the alerts for failure output. Several tests keep one writer and change the manifest
 * between GerarXml calls. They rely on each call writing the manifest's current fields and
 * refreshing the access key stored in it.
 */
#include "ManifestosExemplo.h"
#include "ValidacaoXsd.h"

#include "mdfe/ChaveAcesso.h"
#include "mdfe/MDFeW.h"
#include "tests/mdfe/HashTeste.h"
#include "mdfe/TimeZoneConf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varmet::mdfe;
using namespace varmet::testing;

namespace {

// Offsets from the issuer's state, whatever the machine's zone; restored afterwards.
class Escritor : public ::testing::Test {
protected:
    void SetUp() override {
        salvo_ = TimeZoneConf();
        TimeZoneConf().setModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    }
    void TearDown() override { TimeZoneConf() = salvo_; }

    // Generates with the application's alert template.
    static bool gerar(TMDFeW& w) {
        // With this template an alert reads "[ <emit>xNome ] Razão Social ou Nome - Tamanho
        // maior...". %TAGNIVEL% gives the enclosing groups and %TAG% the element, followed by the
        // field description and the message.
        w.Gerador.Opcoes.FormatoAlerta = "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%";
        return w.GerarXml();
    }
    // Joins the alerts, one per line, for the failure message of an expectation.
    static std::string alertas(const TMDFeW& w) {
        std::string s;
        for (const auto& a : w.Gerador.ListaDeAlertas) {
            s += a + "\n";
        }
        return s;
    }

private:
    TTimeZoneConf salvo_;
};

bool contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

} // namespace

// Each of the five sample fillers must generate without alerts and pass the schema check. On
// failure the test prints the alerts or the whole text.
TEST_F(Escritor, TheThreeManifestKindsAreValidAgainstTheOfficialSchemas) {
    struct Caso {
        const char* nome;
        void (*preencher)(TMDFe&);
    };
    for (const Caso& c : {Caso{"rodoviário CT-e", ManifestoRodoviarioCTe},
                          Caso{"rodoviário NF-e", ManifestoRodoviarioNFe},
                          Caso{"aquaviário", ManifestoAquaviario},
                          Caso{"aéreo", ManifestoAereo},
                          Caso{"ferroviário", ManifestoFerroviario}}) {
        TMDFe m;
        c.preencher(m);
        TMDFeW w(m);
        EXPECT_TRUE(gerar(w)) << c.nome << "\n" << alertas(w);
        EXPECT_EQ(ErrosMDFe(w.Gerador.ArquivoFormatoXML), "")
            << c.nome << "\n" << w.Gerador.ArquivoFormatoXML;
    }
}

// Each case breaks one field of a valid road CT-e manifest. GerarXml must then return false with
// exactly the listed alerts, in order, while the text is still written to its end.
TEST_F(Escritor, BadDataBecomesExactAlertsAndFalse) {
    struct Caso {
        const char* nome;
        void (*mudar)(TMDFe&);
        std::vector<std::string> alertas;
    };
    // 61 characters is over the xNome limit, and cUF 99 and UF XX are not in the tables. Flipping
    // the lowest bit of the key's last character, for example '5' (0x35) to '4' (0x34), breaks its
    // check digit. An empty key gives two alerts, and a zero vParcela counts as not informed.
    const std::vector<Caso> casos = {
        {"nome longo", [](TMDFe& m) { m.emit.xNome = std::string(61, 'N'); },
         {"[ <emit>xNome ] Razão Social ou Nome - Tamanho maior que o máximo permitido [" +
          std::string(61, 'N') + "]"}},
        {"UF inválida", [](TMDFe& m) { m.Ide.cUF = 99; },
         {"[ <ide>cUF ] Código do UF (Unidade da Federação) - Conteúdo inválido"}},
        {"UF final", [](TMDFe& m) { m.Ide.UFFim = "XX"; },
         {"[ <ide>UFFim ] Sigla da UF - Conteúdo inválido"}},
        {"município de descarga",
         [](TMDFe& m) { m.infDoc.infMunDescarga[0].cMunDescarga = 3304550; },
         {"[ <infDoc><infMunDescarga>cMunDescarga ] Código do Município - Conteúdo inválido"}},
        {"chave do CT-e",
         [](TMDFe& m) { m.infDoc.infMunDescarga[0].infCTe[0].chCTe.back() ^= 1; },
         {"[ <infDoc><infMunDescarga><infCTe>chCTe ] Chave de acesso das NF-e referenciadas - "
          "Conteúdo inválido"}},
        {"chave vazia", [](TMDFe& m) { m.infDoc.infMunDescarga[0].infCTe[0].chCTe.clear(); },
         {"[ <infDoc><infMunDescarga><infCTe>chCTe ] Chave de acesso do CT-e referenciado - "
          "Conteúdo inválido",
          "[ <infDoc><infMunDescarga><infCTe>chCTe ] Chave de acesso do CT-e referenciado - "
          "Nenhum valor informado"}},
        {"quatro reboques",
         [](TMDFe& m) {
             // Three copies of the first trailer are added to the sample's own, making four, one
             // over the maximum of 3 that the alert names.
             for (int i = 0; i < 3; ++i) {
                 m.rodo.veicReboque.Add() = m.rodo.veicReboque[0];
             }
         },
         {"[ <infModal><rodo>veicReboque ]  - Número de ocorrências maior que o máximo "
          "permitido - Máximo 3"}},
        {"parcela sem valor",
         [](TMDFe& m) { m.rodo.infANTT.infPag[0].infPrazo[1].vParcela = Decimal(); },
         {"[ <infModal><rodo><infANTT><infPag><infPrazo>vParcela ] Valor da Parcela - Nenhum "
          "valor informado"}},
        {"CPF do condutor",
         [](TMDFe& m) { m.rodo.veicTracao.condutor[0].CPF = "5299822"; },
         {"[ <infModal><rodo><veicTracao><condutor>CPF ] CPF - Tamanho menor que o mínimo "
          "permitido [5299822]"}},
    };
    for (const auto& c : casos) {
        TMDFe m;
        ManifestoRodoviarioCTe(m);
        c.mudar(m);
        TMDFeW w(m);
        EXPECT_FALSE(gerar(w)) << c.nome;
        // The alerts compare as a whole vector, so an extra or reordered alert fails the case.
        EXPECT_EQ(w.Gerador.ListaDeAlertas, c.alertas) << c.nome;
        // The document is written in full all the same.
        EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML, "</MDFe>")) << c.nome;
    }
}

// Layout 3.00 counts documents with up to six digits (a manifest may list 20,000 CT-e).
TEST_F(Escritor, DocumentCountsUpToSixDigits) {
    TMDFe m;
    ManifestoRodoviarioCTe(m);
    m.tot.qCTe = 20000;
    TMDFeW w(m);
    EXPECT_TRUE(gerar(w)) << alertas(w);
    EXPECT_EQ(ErrosMDFe(w.Gerador.ArquivoFormatoXML), "");
    // 1000000 has seven digits, one more than allowed, so generation fails with the size alert.
    // The 20000 above fits.
    m.tot.qCTe = 1000000;
    TMDFeW w7(m);
    EXPECT_FALSE(gerar(w7));
    EXPECT_EQ(w7.Gerador.ListaDeAlertas,
              std::vector<std::string>{"[ <tot>qCTe ] Quantidade total de CTe relacionados no "
                                       "Manifesto - Tamanho maior que o máximo permitido [1000000]"});
}

// One manifest is written in layout 3.00 and then with versao 1.0 and 2.0, checking which groups
// each version includes. The fields set here are ones only the older layout writes: rodo's own
// RNTRC and CIOT, a valePed copied from infANTT, an infCT entry and qCT.
TEST_F(Escritor, LayoutVersionSelectsTheGroups) {
    TMDFe m;
    ManifestoRodoviarioCTe(m);
    m.rodo.RNTRC = "12345678";
    m.rodo.CIOT = "123456789012";
    m.rodo.valePed = m.rodo.infANTT.valePed;
    m.infDoc.infMunDescarga[0].infCT.New().nCT = "77";
    m.tot.qCT = 1;
    TMDFeW w(m);

    ASSERT_TRUE(gerar(w)) << alertas(w);
    const std::string v3 = w.Gerador.ArquivoFormatoXML;
    // In 3.00, tpTransp is written between tpEmit and mod, and dhEmi carries the offset that the
    // fixture's mode gives.
    EXPECT_TRUE(contem(v3, "<tpEmit>1</tpEmit><tpTransp>1</tpTransp><mod>58</mod>"));
    EXPECT_TRUE(contem(v3, "<dhEmi>2024-05-17T10:30:15-03:00</dhEmi>"));
    for (const char* so3 : {"<infANTT>", "<lacRodo>", "<seg>", "<prodPred>", "<infRespTec>",
                            "<indReentrega>", "<peri>", "<vValePed>", "<CPFPg>"}) {
        EXPECT_TRUE(contem(v3, so3)) << so3;
    }
    // The old-layout fields set above are left out of the 3.00 text; "<rodo><RNTRC>" shows RNTRC
    // is not written directly in rodo.
    for (const char* so1 : {"<infCT>", "<qCT>", "<rodo><RNTRC>"}) {
        EXPECT_FALSE(contem(v3, so1)) << so1;
    }

    // Both 1.0 and 2.0 select VersaoDF ve100, yet the versao attribute keeps the number given.
    // gerar's result is ignored here; only the fragments are checked.
    for (const double versao : {1.0, 2.0}) {
        m.infMDFe.versao = versao;
        gerar(w);
        const std::string v1 = w.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(w.VersaoDF, TVersaoMDFe::ve100);
        EXPECT_TRUE(contem(v1, versao == 1.0 ? "<infMDFe versao=\"1.00\"" : "<infMDFe versao=\"2.00\""));
        EXPECT_TRUE(contem(v1, "<infModal versaoModal=\"1.00\"><rodo><RNTRC>12345678</RNTRC>"
                               "<CIOT>123456789012</CIOT><veicTracao>"));
        // The older layout writes dhEmi with no offset.
        EXPECT_TRUE(contem(v1, "<dhEmi>2024-05-17T10:30:15</dhEmi>"));
        EXPECT_TRUE(contem(v1, "<infCT><nCT>77</nCT>"));
        EXPECT_TRUE(contem(v1, "<qCT>1</qCT>"));
        // Layout 1.00 toll vouchers: after the trailers, always CNPJPg, no value.
        EXPECT_TRUE(contem(v1, "</veicReboque><valePed><disp><CNPJForn>11222333000181</CNPJForn>"
                               "<CNPJPg>11222333000181</CNPJPg><nCompra>123456</nCompra></disp>"
                               "<disp><CNPJForn>11222333000181</CNPJForn><CNPJPg>52998224725"
                               "</CNPJPg></disp></valePed><codAgPorto>AGEND-0001</codAgPorto>"
                               "</rodo>"));
        // Neither older text may contain tpTransp or any 3.00-only group.
        for (const char* so3 : {"<tpTransp>", "<infANTT>", "<lacRodo>", "<seg>", "<prodPred>",
                                "<infRespTec>", "<indReentrega>", "<peri>", "<vValePed>", "<CPFPg>"}) {
            EXPECT_FALSE(contem(v1, so3)) << versao << " " << so3;
        }
    }
}

TEST_F(Escritor, AccessKeyIsStoredBackAndStable) {
    TMDFe m;
    ManifestoRodoviarioCTe(m);
    // A cMDF of 0 lets the writer choose the numeric code. Generation stores Id, cMDF and cDV back
    // into m.
    m.Ide.cMDF = 0;
    TMDFeW w(m);
    gerar(w);
    const std::string id = m.infMDFe.Id;
    // The Id is the prefix MDFe followed by the 44-character key, which ChaveAcesso returns alone.
    // cMDF is the 8 characters from offset 39 of the Id, and the final character is cDV.
    ASSERT_EQ(id.size(), 48u);
    EXPECT_TRUE(IsValidAccessKey(id));
    EXPECT_TRUE(IsValidKeyCode(m.Ide.cMDF, m.Ide.nMDF));
    EXPECT_EQ(m.Ide.cDV, id.back() - '0');
    EXPECT_EQ(w.ChaveAcesso(), id.substr(4));
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML, "<cMDF>" + id.substr(39, 8) + "</cMDF>"));
    // A second generation, with cMDF now stored, must give the same Id.
    gerar(w);
    EXPECT_EQ(m.infMDFe.Id, id);

    // An alphanumeric CNPJ keeps its letters in the key, the element and the signature reference.
    m.emit.CNPJCPF = "12.ABC.345/01DE-35";
    ASSERT_TRUE(gerar(w)) << alertas(w);
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    // The punctuation is dropped; the 14 characters after the first ten of the Id are the CNPJ,
    // letters included.
    EXPECT_EQ(m.infMDFe.Id.substr(10, 14), "12ABC34501DE35");
    EXPECT_TRUE(contem(xml, "<emit><CNPJ>12ABC34501DE35</CNPJ>"));
    EXPECT_TRUE(contem(xml, "<Reference URI=\"#" + m.infMDFe.Id + "\">"));
    // (The schema package at hand still has a digits-only pattern for the Id attribute.)

    TMDFe ruim;
    ManifestoRodoviarioCTe(ruim);
    // A non-numeric model makes GerarXml throw instead of returning false with an alert.
    ruim.Ide.modelo = "5x";
    TMDFeW wr(ruim);
    EXPECT_ANY_THROW(wr.GerarXml());
}

// Two road manifests are written, one listing NF-e and one listing CT-e, with fields that decide
// which elements appear. The CT-e one is then switched to the air and rail modals on the same
// writer, with a schema check after each.
TEST_F(Escritor, IssuerKindModalAndIndicatorsChooseWhatIsWritten) {
    TMDFe nfe;
    ManifestoRodoviarioNFe(nfe);
    TMDFeW wn(nfe);
    ASSERT_TRUE(gerar(wn)) << alertas(wn);
    const std::string xn = wn.Gerador.ArquivoFormatoXML;
    EXPECT_FALSE(contem(xn, "<infCTe>"));
    EXPECT_TRUE(contem(xn, "<infNFe><chNFe>"));
    EXPECT_FALSE(contem(xn, "<emit><CNPJ>11222333000181</CNPJ><IE>")); // no empty IE element
    EXPECT_FALSE(contem(xn, "<infSeg>"));
    EXPECT_TRUE(contem(xn, "<infLotacao><infLocalCarrega><CEP>13010000</CEP></infLocalCarrega>"
                           "<infLocalDescarrega><CEP>20010000</CEP></infLocalDescarrega></infLotacao>"));
    // One place only: no infLotacao group.
    nfe.prodPred.infLocalDescarrega.CEP = 0;
    gerar(wn);
    EXPECT_FALSE(contem(wn.Gerador.ArquivoFormatoXML, "<infLotacao>"));

    TMDFe cte;
    ManifestoRodoviarioCTe(cte);
    cte.Ide.indCanalVerde = TIndicador::tiSim;
    // With its IE cleared, the trailer owner gets an empty <IE/> element. The issuer's empty IE in
    // the NF-e text is left out instead.
    cte.rodo.veicReboque[0].prop.IE.clear();
    // qtdTotal is set here but only written once the modal is air, below.
    cte.infDoc.infMunDescarga[0].infCTe[0].infEntregaParcial.qtdTotal = Decimal(10);
    TMDFeW wc(cte);
    ASSERT_TRUE(gerar(wc)) << alertas(wc);
    const std::string xc = wc.Gerador.ArquivoFormatoXML;
    EXPECT_FALSE(contem(xc, "<infNFe>"));
    EXPECT_TRUE(contem(xc, "</infPercurso><dhIniViagem>2024-05-17T12:00:00-03:00</dhIniViagem>"
                           "<indCanalVerde>1</indCanalVerde></ide>"));
    EXPECT_TRUE(contem(xc, "<xNome>JOAO PROPRIETARIO</xNome><IE>ISENTO</IE>"));
    EXPECT_TRUE(contem(xc, "<xNome>LOCADORA DE REBOQUES LTDA</xNome><IE/>"));
    // The &, < and > in infCpl are written as entities.
    EXPECT_TRUE(contem(xc, "<infCpl>Carga com seguro &amp; escolta &lt;fragil&gt;</infCpl>"));
    EXPECT_TRUE(contem(xc, "<latitude>-22.906847</latitude><longitude>-43.172897</longitude>"));
    EXPECT_FALSE(contem(xc, "<infEntregaParcial>")); // road modal

    cte.Ide.modal = TModalMDFe::moAereo;
    cte.aereo.nac = "PR";
    cte.aereo.matr = "ABCD";
    cte.aereo.nVoo = "AB1234";
    cte.aereo.cAerEmb = "GRU";
    cte.aereo.cAerDes = "GIG";
    cte.aereo.dVoo = DateTime::fromParts(2024, 5, 18);
    ASSERT_TRUE(gerar(wc)) << alertas(wc);
    const std::string xa = wc.Gerador.ArquivoFormatoXML;
    // infEntregaParcial writes its decimals with four places; qtdParcial was never set and appears
    // as 0.0000.
    EXPECT_TRUE(contem(xa, "<infEntregaParcial><qtdTotal>10.0000</qtdTotal>"
                           "<qtdParcial>0.0000</qtdParcial></infEntregaParcial>"));
    EXPECT_TRUE(contem(xa, "<infModal versaoModal=\"3.00\"><aereo><nac>PR</nac>"));
    EXPECT_EQ(ErrosMDFe(xa), "");

    cte.Ide.modal = TModalMDFe::moFerroviario;
    cte.ferrov.xPref = "ABC1";
    cte.ferrov.dhTrem = DateTime::fromParts(2024, 5, 18, 6, 0, 0);
    cte.ferrov.xOri = "SPO";
    cte.ferrov.xDest = "RJO";
    cte.ferrov.qVag = 1;
    auto& vag = cte.ferrov.vag.New();
    vag.pesoBC = Decimal(30);
    vag.pesoR = Decimal(29);
    vag.serie = "ABC";
    vag.nVag = 1234;
    vag.nSeq = 1;
    vag.TU = *Decimal::parse("28.5");
    // Cleared so that the rail text, checked against the schema below, carries no
    // infEntregaParcial.
    cte.infDoc.infMunDescarga[0].infCTe[0].infEntregaParcial = {};
    ASSERT_TRUE(gerar(wc)) << alertas(wc);
    EXPECT_TRUE(contem(wc.Gerador.ArquivoFormatoXML,
                       "<trem><xPref>ABC1</xPref><dhTrem>2024-05-18T06:00:00-03:00</dhTrem>"));
    EXPECT_EQ(ErrosMDFe(wc.Gerador.ArquivoFormatoXML), "");
}

// Covers where Signature goes, when GerarTagAssinatura writes it, the mdfeProc wrapper that
// authorisation data brings in, the CDATA used for the QR code and the infFisco group.
TEST_F(Escritor, SignatureQrCodeAndAuthorisationWrapper) {
    TMDFe m;
    ManifestoRodoviarioCTe(m);
    TMDFeW w(m);
    ASSERT_TRUE(gerar(w));
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML, "</infMDFe><Signature xmlns="));

    struct Caso {
        TpcnTagAssinatura opcao;
        bool assinado, esperado;
    };
    // taSomenteSeAssinada writes nothing for an unsigned manifest, and taSempre writes Signature
    // anyway. taNunca leaves it out even when signed, and taSomenteParaNaoAssinada writes it only
    // for the unsigned one.
    for (const auto& c : {Caso{TpcnTagAssinatura::taSomenteSeAssinada, false, false},
                          Caso{TpcnTagAssinatura::taSempre, false, true},
                          Caso{TpcnTagAssinatura::taNunca, true, false},
                          Caso{TpcnTagAssinatura::taSomenteParaNaoAssinada, false, true},
                          Caso{TpcnTagAssinatura::taSomenteParaNaoAssinada, true, false}}) {
        TMDFe s;
        ManifestoRodoviarioCTe(s);
        if (!c.assinado) {
            // A default TSignature makes the sample unsigned.
            s.signature = TSignature();
        }
        TMDFeW ws(s);
        ws.Opcoes.GerarTagAssinatura = c.opcao;
        gerar(ws);
        EXPECT_EQ(contem(ws.Gerador.ArquivoFormatoXML, "<Signature"), c.esperado)
            << static_cast<int>(c.opcao) << c.assinado;
    }

    m.infMDFeSupl.qrCodMDFe =
        "https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" + m.infMDFe.Id.substr(4) + "&tpAmb=2";
    // Filling procMDFe makes the writer wrap MDFe and protMDFe inside mdfeProc.
    m.procMDFe.tpAmb = TpcnTipoAmbiente::taHomologacao;
    m.procMDFe.verAplic = "RS20240501";
    m.procMDFe.chMDFe = m.infMDFe.Id.substr(4);
    m.procMDFe.dhRecbto = DateTime::fromParts(2024, 5, 17, 10, 31, 0);
    m.procMDFe.nProt = "935240000000001";
    m.procMDFe.digVal = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    m.procMDFe.cStat = 100;
    m.procMDFe.xMotivo = "Autorizado o uso do MDF-e";
    ASSERT_TRUE(gerar(w)) << alertas(w);
    const std::string xml = w.Gerador.ArquivoFormatoXML;
    // rfind starting at position 0 can only match there, so this checks that the text begins with
    // the wrapper.
    EXPECT_EQ(xml.rfind("<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
                        "<MDFe xmlns=",
                        0),
              0u);
    EXPECT_TRUE(contem(xml, "<infMDFeSupl><qrCodMDFe><![CDATA[" + m.infMDFeSupl.qrCodMDFe +
                                "]]></qrCodMDFe></infMDFeSupl><Signature"));
    EXPECT_TRUE(contem(xml, "</Signature></MDFe><protMDFe versao=\"3.00\"><infProt>"));
    EXPECT_TRUE(contem(xml, "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>"
                            "</infProt></protMDFe></mdfeProc>"));
    EXPECT_FALSE(contem(xml, "<infFisco>"));
    EXPECT_EQ(ErrosMDFe(xml), "");
    // A text that would close the CDATA section is escaped instead: no data turns into markup.
    const std::string qr = m.infMDFeSupl.qrCodMDFe;
    // With ]]> and markup appended, the writer drops CDATA for this value and escapes &, > and <
    // instead, so the added nProt stays text.
    m.infMDFeSupl.qrCodMDFe = qr + "]]><nProt>1</nProt>";
    gerar(w);
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML,
                       "<qrCodMDFe>https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" +
                           m.infMDFe.Id.substr(4) + "&amp;tpAmb=2]]&gt;&lt;nProt&gt;1&lt;/nProt&gt;"
                                                    "</qrCodMDFe>"));
    m.infMDFeSupl.qrCodMDFe = qr;
    // Here infFisco appears once cMsg and xMsg are set; the earlier text, without them, had none.
    m.procMDFe.cMsg = 200;
    m.procMDFe.xMsg = "Mensagem do fisco";
    gerar(w);
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML,
                       "<infFisco><cMsg>200</cMsg><xMsg>Mensagem do fisco</xMsg></infFisco>"));
}

TEST_F(Escritor, TechnicalResponsibleHashAndMunicipalityTable) {
    using varmet::testing::Sha1Base64;
    TMDFe m;
    ManifestoRodoviarioCTe(m);
    TMDFeW w(m);
    // idCSRT is written padded to three digits, 1 becoming 001, and hashCSRT is the hash of the
    // CSRT followed by the access key. The CSRT itself must not appear in the text.
    w.IdCSRT = 1;
    w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    // Without the engine's hash function the CSRT cannot be used: an alert, never a wrong hash.
    EXPECT_FALSE(gerar(w));
    EXPECT_NE(alertas(w).find("hashCSRT"), std::string::npos) << alertas(w);
    // Sha1Base64 from the test helpers serves as the hash function.
    w.HashSha1Base64 = Sha1Base64;
    ASSERT_TRUE(gerar(w)) << alertas(w);
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML,
                       "<fone>1133334444</fone><idCSRT>001</idCSRT><hashCSRT>" +
                           Sha1Base64(w.CSRT + w.ChaveAcesso()) + "</hashCSRT></infRespTec>"));
    EXPECT_FALSE(contem(w.Gerador.ArquivoFormatoXML, w.CSRT));
    EXPECT_EQ(ErrosMDFe(w.Gerador.ArquivoFormatoXML), "");

    // The issuer's municipality completed from the IBGE table when asked to.
    m.emit.enderEmit.cMun = 0;
    m.emit.enderEmit.xMun = "São Paulo";
    w.Opcoes.NormatizarMunicipios = true;
    w.Opcoes.PathArquivoMunicipios = VARMET_TEST_IBGE_DIR;
    gerar(w);
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML, "<cMun>3550308</cMun><xMun>Sao Paulo</xMun>"));
    m.emit.enderEmit.cMun = 3304557;
    m.emit.enderEmit.xMun.clear();
    m.emit.enderEmit.UF = "RJ";
    gerar(w);
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML, "<cMun>3304557</cMun><xMun>Rio de Janeiro</xMun>"));
    // Off: nothing is looked up.
    w.Opcoes.NormatizarMunicipios = false;
    gerar(w);
    // The empty name is written as the empty element <xMun/>.
    EXPECT_TRUE(contem(w.Gerador.ArquivoFormatoXML, "<cMun>3304557</cMun><xMun/>"));
}
