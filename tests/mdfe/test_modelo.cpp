/*
 * Tests for the MDF-e model types. They cover the defaults of a fresh TMDFe, how the version
 * attribute is written, and that new list items start with empty nested lists. They also cover
 * collection behaviour (stable references, checked indexes, deep copies, equality) and show that a
 * fully filled manifest survives a copy. Each test builds its own objects, so the tests share no
 * state.
 */
#include "mdfe/MDFe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace varmet::mdfe;

TEST(Model, FreshManifestHasEveryGroupEmptyAndTheStatedDefaults) {
    // A const default-built manifest is compared at the end with another default-built one, so
    // equality covers every group at once.
    const TMDFe m;
    EXPECT_EQ(m.Ide.indCanalVerde, TIndicador::tiNao);
    EXPECT_EQ(m.Ide.indCarregaPosterior, TIndicador::tiNao);
    EXPECT_EQ(m.Ide.tpTransp, TTransportadorMDFe::ttNenhum);
    EXPECT_EQ(m.Ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_TRUE(m.Ide.dhEmi.isNull());
    EXPECT_EQ(m.infMDFe.VersaoStr(), "versao=\"1.00\"");
    EXPECT_EQ(m.Ide.infMunCarrega.Count(), 0);
    EXPECT_EQ(m.infDoc.infMunDescarga.Count(), 0);
    EXPECT_EQ(m.rodo.infANTT.infPag.Count(), 0);
    // The three counts are summed so that one expectation covers the seg, lacres and autXML lists
    // together.
    EXPECT_EQ(m.seg.Count() + m.lacres.Count() + m.autXML.Count(), 0);
    EXPECT_TRUE(m.signature.Empty());
    EXPECT_FALSE(m.prodPred.infLocalCarrega.Informado());
    EXPECT_EQ(m, TMDFe());
}

TEST(Model, VersionAttributeText) {
    TinfMDFe inf;
    // Version 0 and negative versions both fall back to 1.00, and the value is rounded to two
    // decimals: 3.1 gives 3.10 and 10.456 gives 10.46.
    const std::pair<double, const char*> cases[] = {
        {0, "versao=\"1.00\""}, {-1, "versao=\"1.00\""}, {3, "versao=\"3.00\""},
        {3.1, "versao=\"3.10\""}, {1, "versao=\"1.00\""}, {10.456, "versao=\"10.46\""},
    };
    for (const auto& [versao, text] : cases) {
        inf.versao = versao;
        EXPECT_EQ(inf.VersaoStr(), text) << versao;
    }
    // A huge version read from a hostile document is written out in full, never as garbage.
    inf.versao = 1e70;
    // Printed in fixed notation, 1e70 is a 1 followed by 70 zeros, which is 71 digits. The regex
    // therefore demands the whole integer part plus two decimals, with no exponent form and no
    // cut-off text.
    EXPECT_THAT(inf.VersaoStr(), ::testing::MatchesRegex("versao=\"[0-9]{71}\\.00\""));
}

TEST(Model, NewItemsComeWithTheirOwnEmptyLists) {
    TMDFe m;
    // New and Add both append an item and return a reference to it. The counts at the end show
    // that each call added exactly one item.
    auto& mun = m.infDoc.infMunDescarga.New();
    auto& cte = mun.infCTe.New();
    EXPECT_EQ(cte.infUnidTransp.Count(), 0);
    EXPECT_EQ(cte.peri.Count(), 0);
    EXPECT_TRUE(cte.infEntregaParcial.qtdTotal.isZero());
    EXPECT_TRUE(cte.infEntregaParcial.qtdParcial.isZero());
    auto& pag = m.rodo.infANTT.infPag.Add();
    EXPECT_EQ(pag.Comp.Count() + pag.infPrazo.Count(), 0);
    EXPECT_EQ(m.infDoc.infMunDescarga.Count(), 1);
    EXPECT_EQ(m.rodo.infANTT.infPag.Count(), 1);
}

TEST(Collection, ReferencesStayValidIndexesAreCheckedCopiesAreDeep) {
    TlacresCollection lacres;
    // The reference is taken before 100 more items are appended. Writing through it afterwards and
    // reading index 0 shows that items do not move when the collection grows.
    auto& first = lacres.New();
    for (int i = 0; i < 100; ++i) {
        lacres.New().nLacre = std::to_string(i);
    }
    first.nLacre = "A"; // still the first item after the list grew
    EXPECT_EQ(lacres[0].nLacre, "A");
    EXPECT_EQ(lacres.Count(), 101);
    // Valid indexes run from 0 to Count()-1, so 101 and -1 each lie just outside the range and
    // must throw std::out_of_range.
    EXPECT_THROW(lacres.GetItem(101), std::out_of_range);
    EXPECT_THROW(lacres.GetItem(-1), std::out_of_range);
    EXPECT_THROW(lacres.SetItem(101, {}), std::out_of_range);

    TlacresCollectionItem item;
    item.nLacre = "B";
    lacres.SetItem(1, item);
    EXPECT_EQ(lacres.GetItem(1).nLacre, "B");

    // Changing the copy must leave the source untouched, so copies are deep. Reassigning restores
    // equality, which shows that operator== compares item contents.
    TlacresCollection copy = lacres;
    copy[0].nLacre = "changed";
    EXPECT_EQ(lacres[0].nLacre, "A");
    EXPECT_NE(copy, lacres);
    copy = lacres;
    EXPECT_EQ(copy, lacres);

    // After SetItem, item 1 holds "B" and every other item holds a non-empty string, so a
    // range-for that counts non-empty values must reach all 101.
    int n = 0;
    for (const auto& l : lacres) {
        n += l.nLacre.empty() ? 0 : 1;
    }
    EXPECT_EQ(n, 101);
    lacres.Clear();
    EXPECT_EQ(lacres.Count(), 0);
}

// A manifest with every group and list filled keeps what was put in, through a copy too.
TEST(Model, CompleteManifestIsHeldAndCopied) {
    // Every list gets at least one item, so the copy and the equality check must reach the deepest
    // levels, such as the load-unit seal five lists down.
    TMDFe m;
    m.infMDFe.versao = 3;
    m.Ide.cUF = 35;
    m.Ide.modelo = "58";
    m.Ide.nMDF = 1234;
    m.Ide.modal = TModalMDFe::moAquaviario;
    m.Ide.dhEmi = DateTime::fromParts(2024, 3, 15, 10, 30);
    m.Ide.infMunCarrega.New().cMunCarrega = 3550308;
    m.Ide.infPercurso.New().UFPer = "MG";
    m.emit.CNPJCPF = "23259427000104";
    m.emit.enderEmit.CEP = 1310100;
    m.rodo.infANTT.infCIOT.New().CIOT = "123456789012";
    m.rodo.infANTT.infContratante.New().idEstrangeiro = "X1";
    auto& pag = m.rodo.infANTT.infPag.New();
    pag.Comp.New().vComp = *Decimal::parse("10.05");
    pag.infPrazo.New().nParcela = 1;
    pag.infBanc.CNPJIPEF = "11222333000181";
    m.rodo.infANTT.valePed.disp.New().vValePed = *Decimal::parse("0.10");
    m.rodo.veicTracao.condutor.New().CPF = "52998224725";
    m.rodo.veicTracao.prop.IE = "ISENTO";
    m.rodo.veicReboque.New().placa = "ABC1D23";
    m.rodo.lacRodo.New().nLacre = "L1";
    m.aereo.dVoo = DateTime::fromParts(2024, 3, 16);
    m.aquav.infTermCarreg.New().cTermCarreg = "T1";
    m.aquav.infTermDescarreg.New().cTermDescarreg = "T2";
    m.aquav.infEmbComb.New().xBalsa = "B";
    m.aquav.infUnidCargaVazia.New().tpUnidCargaVazia = TpcnUnidCarga::ucULD;
    m.aquav.infUnidTranspVazia.New().tpUnidTranspVazia = TpcnUnidTransp::utBalsa;
    m.ferrov.vag.New().TU = *Decimal::parse("12.345");
    auto& mun = m.infDoc.infMunDescarga.New();
    auto& cte = mun.infCTe.New();
    auto& ut = cte.infUnidTransp.New();
    ut.lacUnidTransp.New().nLacre = "U1";
    ut.infUnidCarga.New().lacUnidCarga.New().nLacre = "C1";
    cte.peri.New().nONU = "1203";
    mun.infCT.New().nCT = "9";
    mun.infNFe.New().chNFe = "k";
    mun.infNF.New().nNF = 5;
    mun.infMDFeTransp.New().chMDFe = "m";
    auto& seg = m.seg.New();
    seg.respSeg = TRspSegMDFe::rsTomadorServico;
    seg.aver.New().nAver = "AV1";
    m.tot.qCarga = *Decimal::parse("1500.0000");
    m.lacres.New().nLacre = "S1";
    m.autXML.New().CNPJCPF = "52998224725";
    m.infAdic.infCpl = "obs";
    m.infRespTec.idCSRT = 1;
    m.infMDFeSupl.qrCodMDFe = "https://x";
    m.prodPred.infLocalDescarrega.latitude = *Decimal::parse("-23.550520");
    m.procMDFe.nProt = "935240000000001";
    m.signature.DigestValue = "abc=";

    const TMDFe copy = m;
    EXPECT_EQ(copy, m);
    EXPECT_EQ(copy.infDoc.infMunDescarga[0].infCTe[0].infUnidTransp[0].infUnidCarga[0]
                  .lacUnidCarga[0].nLacre,
              "C1");
    EXPECT_EQ(copy.rodo.infANTT.infPag[0].Comp[0].vComp.toString(2), "10.05");
    EXPECT_EQ(copy.ferrov.vag[0].TU.toString(3), "12.345");
    EXPECT_TRUE(copy.prodPred.infLocalDescarrega.Informado());
    EXPECT_EQ(copy.infMDFe.VersaoStr(), "versao=\"3.00\"");

    TMDFe other = m;
    // Changing one field deep inside a copy must make it unequal, which shows that equality
    // descends into nested items.
    other.infDoc.infMunDescarga[0].infCTe[0].peri[0].nONU = "1202";
    EXPECT_NE(other, m);
}
