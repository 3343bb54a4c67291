/*
 * Tests for lifecycle::GerarMDFE, which reads a manifest of a given number and series of the
 * current company from the database and adds the built TMDFe to the engine's Manifestos
 * collection. Each test stores rows with BancoManifestos helpers (novo, linha, descarga, nfe, cte,
 * gravar), clears the collection, builds, and checks the document's fields. The last tests go on
 * to what the collection generates from that document: key, XML, signature and schema validation.
 * The complete road and water fixtures cover every column, while small cases show how stored
 * codes, nulls and out-of-range values map to the document.
 */
#include "BancoManifestos.h"

#include "engine/Manifestos.h"
#include "lifecycle/GerarMDFE.h"
#include "mdfe/ChaveAcesso.h"
#include "mdfe/MDFe.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/FerramentasXml.h"
#include "tests/support/MensagemDeErro.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace varmet;
using namespace varmet::mdfe;
using varmet::data::Value;
using varmet::testing::BancoManifestos;
using varmet::testing::Certificados;
using varmet::testing::ChaveDocumento;

using varmet::testing::MensagemDe;

namespace {

// Parses a decimal literal; every text passed here parses, so the result is dereferenced without a
// check.
Decimal dec(const char* texto) { return *Decimal::parse(texto); }

class GerarMDFETest : public ::testing::Test {
protected:
    // The collection that GerarMDFE adds to.
    engine::TManifestos& manifestos() { return b_.dtm().MotorMDFe.Manifestos(); }

    // The document built from manifest `numero` of series 1 (the collection cleared first, as
    // the callers do).
    TMDFe construir(int numero) {
        manifestos().Clear();
        lifecycle::GerarMDFE(b_.dtm(), numero, 1);
        // Exactly one item is expected, and its document is returned as a copy, so a later build
        // does not change what the test holds.
        EXPECT_EQ(manifestos().Count(), 1u);
        return manifestos().Items(0).MDFe();
    }

    BancoManifestos b_;
};

TEST_F(GerarMDFETest, RoadManifestOfACarrierFromEveryColumn) {
    const TMDFe m = construir(b_.rodoviarioCompleto());

    const TIde& ide = m.Ide;
    EXPECT_EQ(ide.cUF, 31);
    EXPECT_EQ(ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
    EXPECT_EQ(ide.tpTransp, TTransportadorMDFe::ttNenhum);  // column empty
    EXPECT_EQ(ide.modelo, "58");
    EXPECT_EQ(ide.serie, 1);
    EXPECT_EQ(ide.nMDF, 1);
    // The emission date-time comes from the stored row; with no trip start stored, dhIniViagem
    // stays null.
    EXPECT_EQ(ide.dhEmi, DateTime::fromParts(2025, 3, 7, 9, 5, 1));
    EXPECT_TRUE(ide.dhIniViagem.isNull());
    EXPECT_EQ(ide.modal, TModalMDFe::moRodoviario);
    EXPECT_EQ(ide.tpEmis, TpcnTipoEmissao::teNormal);
    EXPECT_EQ(ide.verProc, "1.0");
    EXPECT_EQ(ide.UFIni, "MG");
    EXPECT_EQ(ide.UFFim, "SC");
    // Loading municipalities and route states in the order of their date-times.
    ASSERT_EQ(ide.infMunCarrega.Count(), 2);
    EXPECT_EQ(ide.infMunCarrega[0].cMunCarrega, 3106200);
    EXPECT_EQ(ide.infMunCarrega[0].xMunCarrega, "Belo Horizonte");
    EXPECT_EQ(ide.infMunCarrega[1].xMunCarrega, "Contagem");
    ASSERT_EQ(ide.infPercurso.Count(), 2);
    EXPECT_EQ(ide.infPercurso[0].UFPer, "SP");
    EXPECT_EQ(ide.infPercurso[1].UFPer, "PR");
    // No technical-responsible data is filled.
    EXPECT_EQ(m.infRespTec, TinfRespTec{});

    // The company as stored with punctuation: digits, trimmed texts, the IBGE name of its city.
    const Temit& emit = m.emit;
    EXPECT_EQ(emit.CNPJCPF, "11222333000181");
    EXPECT_EQ(emit.IE, "0623079040081");
    EXPECT_EQ(emit.xNome, "EMPRESA TESTE LTDA");
    EXPECT_EQ(emit.xFant, "TESTE");
    EXPECT_EQ(emit.enderEmit.xLgr, "RUA DA BAHIA");
    EXPECT_EQ(emit.enderEmit.nro, "1000");
    EXPECT_EQ(emit.enderEmit.xCpl, "SALA 2");
    EXPECT_EQ(emit.enderEmit.xBairro, "CENTRO");
    EXPECT_EQ(emit.enderEmit.cMun, 3106200);
    EXPECT_EQ(emit.enderEmit.xMun, "Belo Horizonte");
    // The CEP becomes a number, with its punctuation dropped.
    EXPECT_EQ(emit.enderEmit.CEP, 30160011);
    EXPECT_EQ(emit.enderEmit.UF, "MG");
    EXPECT_EQ(emit.enderEmit.fone, "3133334444");
    EXPECT_EQ(emit.enderEmit.email, "fiscal@teste.com.br");

    // Transport-agency data: a CPF keeps its digits, a CNPJ its letters too.
    const Trodo& rodo = m.rodo;
    EXPECT_EQ(rodo.infANTT.RNTRC, "12345678");
    ASSERT_EQ(rodo.infANTT.infCIOT.Count(), 1);
    EXPECT_EQ(rodo.infANTT.infCIOT[0].CIOT, "123456789012");
    EXPECT_EQ(rodo.infANTT.infCIOT[0].CNPJCPF, "12345678909");
    ASSERT_EQ(rodo.infANTT.infContratante.Count(), 1);
    EXPECT_EQ(rodo.infANTT.infContratante[0].CNPJCPF, "12ABC34501DE35");
    EXPECT_EQ(rodo.infANTT.infContratante[0].xNome, "CONTRATANTE SA");
    EXPECT_EQ(rodo.infANTT.infContratante[0].infContrato.NroContrato, "CT-77");
    // The contract's global value is kept as a decimal.
    EXPECT_EQ(rodo.infANTT.infContratante[0].infContrato.vContratoGlobal, dec("90000"));
    // The payments in their order, each with its components and instalments.
    ASSERT_EQ(rodo.infANTT.infPag.Count(), 2);
    // The first payment is paid at once: two components, the second with its own description, a
    // high-performance mark, an advance that may be anticipated, and only a PIX key in infBanc. It
    // has no instalments and states no anticipation type.
    const TinfPagCollectionItem& vista = rodo.infANTT.infPag[0];
    EXPECT_EQ(vista.xNome, "CONTRATANTE SA");
    EXPECT_EQ(vista.CNPJCPF, "23259427000104");
    ASSERT_EQ(vista.Comp.Count(), 2);
    EXPECT_EQ(vista.Comp[0].tpComp, TComp::tcFrete);
    EXPECT_EQ(vista.Comp[1].tpComp, TComp::tcOutros);
    EXPECT_EQ(vista.Comp[1].xComp, "CARGA E DESCARGA");
    EXPECT_EQ(vista.vContrato, dec("3000"));
    EXPECT_EQ(vista.indAltoDesemp, TIndicador::tiSim);
    EXPECT_EQ(vista.indPag, TIndPag::ipVista);
    EXPECT_EQ(vista.vAdiant, dec("500"));
    EXPECT_EQ(vista.indAntecipaAdiant, TIndicador::tiSim);
    EXPECT_FALSE(vista.tpAntecip.has_value());
    EXPECT_EQ(vista.infBanc, (TinfBanc{"", "", "", "+5531999990000"}));
    // The second payment is in instalments, each with number, due date and value; anticipation is
    // allowed and infBanc carries only bank and agency.
    const TinfPagCollectionItem& prazo = rodo.infANTT.infPag[1];
    EXPECT_EQ(prazo.CNPJCPF, "12345678909");
    EXPECT_EQ(prazo.indPag, TIndPag::ipPrazo);
    EXPECT_EQ(prazo.indAltoDesemp, TIndicador::tiNao);
    ASSERT_EQ(prazo.infPrazo.Count(), 2);
    EXPECT_EQ(prazo.infPrazo[1].nParcela, 2);
    EXPECT_EQ(prazo.infPrazo[1].dVenc, DateTime::fromParts(2025, 5, 7));
    EXPECT_EQ(prazo.infPrazo[1].vParcela, dec("400"));
    EXPECT_EQ(prazo.tpAntecip, TTpAntecip::taPermite);
    EXPECT_EQ(prazo.infBanc, (TinfBanc{"001", "1234-5", "", ""}));
    // One toll voucher with supplier, payer, purchase number and value.
    ASSERT_EQ(rodo.infANTT.valePed.disp.Count(), 1);
    const auto& vale = rodo.infANTT.valePed.disp[0];
    EXPECT_EQ(vale.CNPJForn, "23259427000104");
    EXPECT_EQ(vale.CNPJPg, "12345678909");
    EXPECT_EQ(vale.nCompra, "0077");
    EXPECT_EQ(vale.vValePed, dec("12.50"));

    // Vehicle: plate in capitals without the hyphen, weights rounded (halves to even), no owner.
    const TveicTracao& veic = rodo.veicTracao;
    EXPECT_EQ(veic.cInt, "V1");
    EXPECT_EQ(veic.placa, "ABC1D23");
    EXPECT_EQ(veic.RENAVAM, "123456789");
    EXPECT_EQ(veic.tara, 8000);
    EXPECT_EQ(veic.capKG, 20002);
    EXPECT_EQ(veic.capM3, 60);
    EXPECT_EQ(veic.tpRod, TpcteTipoRodado::trCavaloMecanico);
    EXPECT_EQ(veic.tpCar, TpcteTipoCarroceria::tcFechada);
    EXPECT_EQ(veic.UF, "MG");
    // The owner group stays default-constructed and no port agency code is set.
    EXPECT_EQ(veic.prop, Tprop{});
    EXPECT_TRUE(rodo.codAgPorto.empty());
    // One driver, whose CPF is reduced to digits.
    ASSERT_EQ(veic.condutor.Count(), 1);
    EXPECT_EQ(veic.condutor[0].xNome, "JOAO DA SILVA");
    EXPECT_EQ(veic.condutor[0].CPF, "12345678909");
    // One trailer with its own plate, RENAVAM, weights, body type and state.
    ASSERT_EQ(rodo.veicReboque.Count(), 1);
    const auto& reboque = rodo.veicReboque[0];
    EXPECT_EQ(reboque.cInt, "R1");
    EXPECT_EQ(reboque.placa, "REB1A23");
    EXPECT_EQ(reboque.RENAVAM, "98765432100");
    EXPECT_EQ(reboque.tara, 7000);
    EXPECT_EQ(reboque.capKG, 30000);
    EXPECT_EQ(reboque.capM3, 90);
    EXPECT_EQ(reboque.tpCar, TpcteTipoCarroceria::tcFechada);
    EXPECT_EQ(reboque.UF, "MG");

    // Two unloading municipalities with 3 and 2 CT-e; the NF-e stored under the first is left.
    const auto& muns = m.infDoc.infMunDescarga;
    ASSERT_EQ(muns.Count(), 2);
    EXPECT_EQ(muns[0].cMunDescarga, 4205407);
    EXPECT_EQ(muns[0].xMunDescarga, "Florianópolis");
    EXPECT_EQ(muns[0].infCTe.Count(), 3);
    EXPECT_EQ(muns[0].infNFe.Count(), 0);
    EXPECT_EQ(muns[1].xMunDescarga, "Joinville");
    ASSERT_EQ(muns[1].infCTe.Count(), 2);
    // CT-e keys run across the municipalities: 1 to 3 under the first, and the second ends with
    // key 5.
    EXPECT_EQ(muns[1].infCTe[1].chCTe, ChaveDocumento("57", 5));
    const auto& cte = muns[0].infCTe[0];
    EXPECT_EQ(cte.chCTe, ChaveDocumento("57", 1));
    // No redelivery indicator is set.
    EXPECT_TRUE(cte.indReentrega.empty());
    ASSERT_EQ(cte.infUnidTransp.Count(), 1);
    const auto& unid = cte.infUnidTransp[0];
    // The CT-e's transport unit is the trailer, found by plate, with shared quantity 1.5 and one
    // seal; inside it is a container with its own seal.
    EXPECT_EQ(unid.tpUnidTransp, TpcnUnidTransp::utRodoReboque);
    EXPECT_EQ(unid.idUnidTransp, "REB1A23");
    EXPECT_EQ(unid.qtdRat, dec("1.5"));
    ASSERT_EQ(unid.lacUnidTransp.Count(), 1);
    EXPECT_EQ(unid.lacUnidTransp[0].nLacre, "LT-1");
    ASSERT_EQ(unid.infUnidCarga.Count(), 1);
    const auto& carga = unid.infUnidCarga[0];
    EXPECT_EQ(carga.tpUnidCarga, TpcnUnidCarga::ucContainer);
    EXPECT_EQ(carga.idUnidCarga, "CONT1");
    EXPECT_EQ(carga.qtdRat, Decimal(2));
    ASSERT_EQ(carga.lacUnidCarga.Count(), 1);
    EXPECT_EQ(carga.lacUnidCarga[0].nLacre, "LC-1");

    // The predominant product, with the CEPs of its loading and unloading places.
    EXPECT_EQ(m.prodPred.tpCarga, TCarga::tcCargaGeral);
    EXPECT_EQ(m.prodPred.xProd, "PECAS DE MAQUINAS");
    EXPECT_EQ(m.prodPred.cEAN, "SEM GTIN");
    EXPECT_EQ(m.prodPred.NCM, "84713012");
    EXPECT_EQ(m.prodPred.infLocalCarrega.CEP, 30130010);
    EXPECT_EQ(m.prodPred.infLocalDescarrega.CEP, 88010000);

    // Totals: five CT-e counted over both municipalities, no NF-e, and tonnes as the unit.
    EXPECT_EQ(m.tot.qCTe, 5);
    EXPECT_EQ(m.tot.qNFe, 0);
    EXPECT_EQ(m.tot.vCarga, dec("15000"));
    EXPECT_EQ(m.tot.qCarga, dec("1234.5"));
    EXPECT_EQ(m.tot.cUnid, TUnidMed::uTON);

    // The manifest's seals in stored order.
    ASSERT_EQ(m.lacres.Count(), 2);
    EXPECT_EQ(m.lacres[0].nLacre, "LAC-1");
    EXPECT_EQ(m.lacres[1].nLacre, "LAC-2");

    // One insurance row holds the responsible party, the insurer, the policy and two endorsements.
    ASSERT_EQ(m.seg.Count(), 1);
    EXPECT_EQ(m.seg[0].respSeg, TRspSegMDFe::rsTomadorServico);
    EXPECT_EQ(m.seg[0].CNPJCPF, "12345678909");
    EXPECT_EQ(m.seg[0].xSeg, "SEGURADORA X");
    EXPECT_EQ(m.seg[0].CNPJ, "23259427000104");
    EXPECT_EQ(m.seg[0].nApol, "AP123");
    ASSERT_EQ(m.seg[0].aver.Count(), 2);
    EXPECT_EQ(m.seg[0].aver[1].nAver, "AV2");

    EXPECT_EQ(m.infAdic.infCpl, "Carga frágil");
    EXPECT_EQ(m.infAdic.infAdFisco, "Conferido");
    // No authorised-download entries, and the water group stays default on a road manifest.
    EXPECT_EQ(m.autXML.Count(), 0);
    EXPECT_EQ(m.aquav, Taquav{});
}

// An own-cargo manifest carries its NF-e only, counts them, and states no carrier kind on the
// road (it has no vehicle owner); on the water the carrier kind stays.
TEST_F(GerarMDFETest, OwnCargoCarriesItsNFe) {
    for (const int modal : {0, 2}) {
        SCOPED_TRACE(modal);
        // The last cargo type of the layout (12, pressurised bulk) is stored as ordinal 11.
        const int numero = b_.novo({{"ID_TIPO_EMITENTE", 1}, {"ID_TIPO_TRANSPORTADOR", 1},
                                    {"ID_MODALIDADE", modal}, {"PRED_TIPO_CARGA", 11}});
        // The first municipality gets NF-e 1 and CT-e 1, the second NF-e 2 and 3; the CT-e does
        // not appear because own cargo carries only NF-e.
        b_.descarga(3106200, "MG");
        b_.nfe(1);
        b_.cte(1);
        b_.descarga(3118601, "MG");
        b_.nfe(2);
        b_.nfe(3);
        b_.gravar();
        const TMDFe m = construir(numero);
        EXPECT_EQ(m.Ide.tpEmit, TTpEmitenteMDFe::teTranspCargaPropria);
        // Modal 0 states no carrier kind, while modal 2 keeps the stored code 1 as TAC.
        EXPECT_EQ(m.Ide.tpTransp,
                  modal == 0 ? TTransportadorMDFe::ttNenhum : TTransportadorMDFe::ttTAC);
        const auto& muns = m.infDoc.infMunDescarga;
        ASSERT_EQ(muns.Count(), 2);
        EXPECT_EQ(muns[0].infCTe.Count(), 0);
        ASSERT_EQ(muns[0].infNFe.Count(), 1);
        EXPECT_EQ(muns[1].infNFe.Count(), 2);
        const auto& nfe = muns[0].infNFe[0];
        EXPECT_EQ(nfe.chNFe, ChaveDocumento("55", 1));
        ASSERT_EQ(nfe.infUnidTransp.Count(), 1);
        EXPECT_EQ(nfe.infUnidTransp[0].idUnidTransp, "ABC1D23");
        EXPECT_EQ(nfe.infUnidTransp[0].lacUnidTransp[0].nLacre, "LN-1");
        ASSERT_EQ(nfe.infUnidTransp[0].infUnidCarga.Count(), 1);
        EXPECT_EQ(nfe.infUnidTransp[0].infUnidCarga[0].tpUnidCarga, TpcnUnidCarga::ucPallet);
        EXPECT_EQ(nfe.infUnidTransp[0].infUnidCarga[0].idUnidCarga, "1");
        EXPECT_EQ(nfe.infUnidTransp[0].infUnidCarga[0].lacUnidCarga[0].nLacre, "LCN-1");
        // qNFe counts all three NF-e across both municipalities.
        EXPECT_EQ(m.tot.qNFe, 3);
        EXPECT_EQ(m.tot.qCTe, 0);
        EXPECT_EQ(m.prodPred.tpCarga, TCarga::tcGranelPressurizada);
    }
}

TEST_F(GerarMDFETest, CarrierKindIsReadAsText) {
    // Null and 9 give no carrier kind, 0 to 2 map in order to ETC, TAC and CTC, and 5 leaves
    // TIde's default.
    const std::pair<Value, TTransportadorMDFe> casos[] = {
        {Value{}, TTransportadorMDFe::ttNenhum},
        {0, TTransportadorMDFe::ttETC},
        {1, TTransportadorMDFe::ttTAC},
        {2, TTransportadorMDFe::ttCTC},
        {9, TTransportadorMDFe::ttNenhum},
        {5, TIde{}.tpTransp},  // unknown: left as it was
    };
    for (const auto& [coluna, esperado] : casos) {
        SCOPED_TRACE(data::PlainText(coluna));
        // A new manifest for each row, built on its own.
        const int numero = b_.novo({{"ID_TIPO_TRANSPORTADOR", coluna}});
        b_.gravar();
        EXPECT_EQ(construir(numero).Ide.tpTransp, esperado);
    }
}

// A water manifest leaves the road rows and columns out and always states the same fixed
// vessel data.
TEST_F(GerarMDFETest, WaterManifestIgnoresRoadData) {
    const TMDFe m = construir(b_.aquaviarioCompleto());
    EXPECT_EQ(m.Ide.modal, TModalMDFe::moAquaviario);
    // The water fixture yields TAC as the carrier kind.
    EXPECT_EQ(m.Ide.tpTransp, TTransportadorMDFe::ttTAC);
    EXPECT_EQ(m.rodo.veicTracao, TveicTracao{});
    EXPECT_EQ(m.rodo.veicReboque.Count(), 0);
    EXPECT_EQ(m.rodo.infANTT.valePed.disp.Count(), 0);

    const Taquav& a = m.aquav;
    EXPECT_EQ(a.CNPJAgeNav, "23259427000104");
    EXPECT_EQ(a.irin, "Z1");
    // The vessel type keeps its leading zero as text.
    EXPECT_EQ(a.tpEmb, "01");
    EXPECT_EQ(a.cEmbar, "EMB1");
    EXPECT_EQ(a.xEmbar, "BALSA GRANDE");
    EXPECT_EQ(a.nViagem, "12");
    EXPECT_EQ(a.cPrtEmb, "BRMAO");
    EXPECT_EQ(a.cPrtDest, "BRSTM");
    EXPECT_EQ(a.prtTrans, "X1");
    EXPECT_EQ(a.tpNav, TTipoNavegacao::tnInterior);
    ASSERT_EQ(a.infTermCarreg.Count(), 1);
    EXPECT_EQ(a.infTermCarreg[0].cTermCarreg, "T1");
    EXPECT_EQ(a.infTermCarreg[0].xTermCarreg, "Terminal Manaus");
    ASSERT_EQ(a.infTermDescarreg.Count(), 1);
    EXPECT_EQ(a.infTermDescarreg[0].xTermDescarreg, "Terminal Santarém");
    ASSERT_EQ(a.infEmbComb.Count(), 1);
    EXPECT_EQ(a.infEmbComb[0].cEmbComb, "C1");
    EXPECT_EQ(a.infEmbComb[0].xBalsa, "Balsa 1");
    // Empty cargo and transport units carry their identifiers and types.
    ASSERT_EQ(a.infUnidCargaVazia.Count(), 1);
    EXPECT_EQ(a.infUnidCargaVazia[0].idUnidCargaVazia, "CONT9");
    EXPECT_EQ(a.infUnidCargaVazia[0].tpUnidCargaVazia, TpcnUnidCarga::ucOutros);
    ASSERT_EQ(a.infUnidTranspVazia.Count(), 1);
    EXPECT_EQ(a.infUnidTranspVazia[0].idUnidTranspVazia, "ABC1234");
    EXPECT_EQ(a.infUnidTranspVazia[0].tpUnidTranspVazia, TpcnUnidTransp::utRodoReboque);

    // One unloading municipality with one CT-e, counted in qCTe, and kilograms as the unit.
    ASSERT_EQ(m.infDoc.infMunDescarga.Count(), 1);
    EXPECT_EQ(m.infDoc.infMunDescarga[0].infCTe.Count(), 1);
    EXPECT_EQ(m.tot.qCTe, 1);
    EXPECT_EQ(m.tot.cUnid, TUnidMed::uKG);
}

TEST_F(GerarMDFETest, TollVoucherValueOnlyWhenPositive) {
    const int numero = b_.novo();
    auto& vales = b_.dtm().tabMDFE_VALEPEDAGIO;
    // Four vouchers with values 0, null, 12.50 and -3: each is still listed, but only the positive
    // value is kept and the others become 0.
    b_.linha(vales, {{"CNPJFORN", "23259427000104"}, {"NCOMPRA", "1"}, {"VALOR", 0}});
    b_.linha(vales, {{"CNPJFORN", "23259427000104"}, {"NCOMPRA", "2"}, {"VALOR", Value{}}});
    b_.linha(vales, {{"CNPJFORN", "23259427000104"}, {"NCOMPRA", "3"}, {"VALOR", dec("12.50")}});
    b_.linha(vales, {{"CNPJFORN", "23259427000104"}, {"NCOMPRA", "4"}, {"VALOR", dec("-3")}});
    b_.gravar();
    const auto& disp = construir(numero).rodo.infANTT.valePed.disp;
    ASSERT_EQ(disp.Count(), 4);
    EXPECT_EQ(disp[0].vValePed, Decimal(0));
    EXPECT_EQ(disp[1].vValePed, Decimal(0));
    EXPECT_EQ(disp[2].vValePed, dec("12.50"));
    EXPECT_EQ(disp[3].vValePed, Decimal(0));
}

// A bare manifest (the data module's defaults only) builds: no predominant product, no CEPs.
TEST_F(GerarMDFETest, ManifestWithoutPredominantProduct) {
    const TMDFe m = construir(b_.novo());
    EXPECT_TRUE(m.prodPred.xProd.empty());
    EXPECT_EQ(m.prodPred.infLocalCarrega.CEP, 0);
    EXPECT_EQ(m.prodPred.infLocalDescarrega.CEP, 0);
    // A bare manifest states kilograms as its unit.
    EXPECT_EQ(m.tot.cUnid, TUnidMed::uKG);
    EXPECT_EQ(m.infDoc.infMunDescarga.Count(), 0);
    EXPECT_EQ(m.tot.qCTe, 0);
}

TEST_F(GerarMDFETest, EnvironmentFromTheCompanySettings) {
    const int numero = b_.novo();
    b_.gravar();
    // Code 0 gives production, and 1 and an unrecognised 7 both give homologation.
    const std::pair<Value, TpcnTipoAmbiente> casos[] = {
        {0, TpcnTipoAmbiente::taProducao},
        {1, TpcnTipoAmbiente::taHomologacao},
        {7, TpcnTipoAmbiente::taHomologacao},
        // No setting: the document keeps the engine's environment, not production.
        {Value{}, TpcnTipoAmbiente::taHomologacao},
    };
    for (const auto& [coluna, esperado] : casos) {
        SCOPED_TRACE(data::PlainText(coluna));
        // Only the settings row changes between builds; the manifest stays the same.
        b_.cnx().execute("UPDATE CERTIFICADO_CONFIG SET ID_TIPO_AMBIENTE = :A", {{"A", coluna}});
        EXPECT_EQ(construir(numero).Ide.tpAmb, esperado);
    }
}

TEST_F(GerarMDFETest, FailuresAndWhatTheyLeaveInTheCollection) {
    // Unit code 2 makes the last build below fail after the item has been added.
    const int numero = b_.novo({{"TOTF_COD_UNIDADE", 2}});
    b_.gravar();
    auto& d = b_.dtm();
    // Another number, another series, another company: not found, nothing added.
    const std::tuple<int, int, int> casos[] = {{1, numero + 1, 1}, {1, numero, 2}, {2, numero, 1}};
    for (const auto& [empresa, n, serie] : casos) {
        // Changing the emitter's ID changes the company the lookup is made for.
        b_.emitente().ID = empresa;
        EXPECT_EQ(MensagemDe([&] { lifecycle::GerarMDFE(d, n, serie); }), lifecycle::kMsgMDFeNaoEncontrado);
    }
    // The company is restored before the unit check.
    b_.emitente().ID = 1;
    // None of the failed lookups added an item.
    EXPECT_EQ(manifestos().Count(), 0u);
    // A unit of weight other than kilograms or tonnes: the half-built manifest stays.
    EXPECT_EQ(MensagemDe([&] { lifecycle::GerarMDFE(d, numero, 1); }), lifecycle::kMsgUnidadeInvalida);
    // The failed build leaves its item with the number set but no XML generated.
    ASSERT_EQ(manifestos().Count(), 1u);
    EXPECT_EQ(manifestos().Items(0).MDFe().Ide.nMDF, numero);
    EXPECT_TRUE(manifestos().Items(0).XMLOriginal().empty());
}

// What the collection generates from the built manifest: its key and XML, with the groups the
// columns leave out absent.
TEST_F(GerarMDFETest, TheCollectionGeneratesTheXmlAndTheKey) {
    const int numero = b_.rodoviarioCompleto();
    construir(numero);
    const engine::Manifesto& m = manifestos().Items(0);
    // Generation raised no alerts.
    EXPECT_EQ(m.Alertas, "");
    // The key is read back field by field: year-month 2503 from the March 2025 emission, the
    // company's CNPJ, model 58, series 1 and the manifest number.
    const std::string chave = m.NumID();
    EXPECT_EQ(AccessKeyError(chave), "");
    EXPECT_EQ(KeyStateCode(chave), 31);
    EXPECT_EQ(KeyYearMonth(chave), "2503");
    EXPECT_EQ(KeyCnpj(chave), "11222333000181");
    EXPECT_EQ(KeyModel(chave), "58");
    EXPECT_EQ(KeySeries(chave), 1);
    EXPECT_EQ(KeyNumber(chave), numero);
    EXPECT_EQ(m.MDFe().infMDFe.Id, "MDFe" + chave);
    const std::string& xml = m.XMLOriginal();
    // The XML starts with the declaration at offset 0.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(xml.find("<infMDFe versao=\"3.00\" Id=\"MDFe" + chave + "\">"), std::string::npos);
    EXPECT_NE(xml.find("<placa>ABC1D23</placa>"), std::string::npos);
    EXPECT_NE(xml.find("<qCTe>5</qCTe>"), std::string::npos);
    // Groups the columns leave out are absent: no tpTransp with the carrier kind empty, no owner,
    // and no NF-e.
    EXPECT_EQ(xml.find("<tpTransp>"), std::string::npos);
    EXPECT_EQ(xml.find("<prop>"), std::string::npos);
    EXPECT_EQ(xml.find("<infNFe>"), std::string::npos);

    // An own-cargo road manifest with a carrier kind stored; a manifest without product.
    const int propria = b_.novo({{"ID_TIPO_EMITENTE", 1}, {"ID_TIPO_TRANSPORTADOR", 0}});
    b_.gravar();
    construir(propria);
    // An own-cargo road manifest leaves tpTransp out even with code 0 stored, and with no product
    // there is no prodPred.
    EXPECT_EQ(manifestos().Items(0).XMLOriginal().find("<tpTransp>"), std::string::npos);
    EXPECT_EQ(manifestos().Items(0).XMLOriginal().find("<prodPred>"), std::string::npos);
}

// A full road manifest and a water manifest, built and generated from the database, signed with
// the company's certificate: valid for the collection's own check (document and modal against
// the official schemas), for xmllint, and for xmlsec1 against the test authority.
TEST_F(GerarMDFETest, SignedManifestsValidateAgainstTheOfficialSchemas) {
    auto& c = b_.dtm().MotorMDFe.Configuracoes();
    // Signing uses the company PFX and password of the test certificates.
    c.Certificados().SetArquivoPFX(Certificados().empresaPfx.string());
    c.Certificados().SetSenha(Certificados().senha);
    for (const bool rodoviario : {true, false}) {
        SCOPED_TRACE(rodoviario ? "rodoviário" : "aquaviário");
        construir(rodoviario ? b_.rodoviarioCompleto() : b_.aquaviarioCompleto());
        engine::Manifesto& m = manifestos().Items(0);
        ASSERT_EQ(m.Alertas, "");
        // Signing comes before Validar; on failure the full validation error is shown.
        manifestos().Assinar();
        EXPECT_NO_THROW(manifestos().Validar()) << m.ErroValidacaoCompleto;

        const std::string& xml = m.XMLAssinadoAtual();
        // The signed XML carries the QR code with the manifest's key and tpAmb 2.
        EXPECT_NE(xml.find("<qrCodMDFe><![CDATA[https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=" +
                           m.NumID() + "&tpAmb=2]]></qrCodMDFe>"),
                  std::string::npos);
        // A second schema check, independent of the collection's own.
        EXPECT_EQ(varmet::testing::ErrosDeSchema(xml, varmet::testing::SchemaOficial("mdfe_v3.00.xsd")), "");
        varmet::testing::TempDir dir;
        const auto arquivo = dir.write("mdfe.xml", xml);
        // xmlsec1 trusts the test CA and takes the Id attribute of infMDFe as the signed element;
        // a nonzero exit shows the tool's output.
        const auto r = varmet::testing::Executar("xmlsec1 --verify --trusted-pem " +
                                                 varmet::testing::Aspas(Certificados().ca) +
                                                 " --id-attr:Id infMDFe " + varmet::testing::Aspas(arquivo));
        EXPECT_EQ(r.status, 0) << r.saida;
    }
}

} // namespace
