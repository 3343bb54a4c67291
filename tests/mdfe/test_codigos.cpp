/*
 * Tests the code tables that map each MDF-e enumeration to its layout code and back, along with
 * their descriptions. It also covers the version and service-name helpers, the mapping from layout
 * to schema, the event kinds with their MDF-e code reader and parser registry, and the state
 * abbreviations with their numeric codes. ExpectCodes drives most table checks from an ordered
 * list of codes per enumeration.
 */
#include "mdfe/CodigosComuns.h"
#include "mdfe/CodigosMDFe.h"
#include "mdfe/ServicosMDFe.h"
#include "mdfe/TipoEvento.h"
#include "mdfe/UF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace varmet::mdfe;

namespace {

// Codes in ordinal order: the n-th code belongs to the enumerator of ordinal n. Checks both
// directions, that the table holds nothing else, and the behaviour outside the table.
// A code held by two enumerators reads as the later one.
template <class E>
void ExpectCodes(const std::vector<std::string>& codes) {
    // Labels each failure with the enumeration's type, since one test checks many tables.
    SCOPED_TRACE(typeid(E).name());
    // The table must have exactly as many pairs as codes listed, which proves it holds nothing
    // else.
    ASSERT_EQ(CodeTable<E>::Pairs().size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto value = static_cast<E>(i);
        EXPECT_EQ(ToCode(value), codes[i]) << "ordinal " << i;
        bool ok = false;
        // Reverse search finds the last ordinal holding the code. In TpcnTipoEmissao "3" sits at
        // ordinals 2 and 9; the reverse hit is at offset 0, so 10 - 1 - 0 = 9 is the ordinal
        // FromCode must return.
        const auto ultimo = std::find(codes.rbegin(), codes.rend(), codes[i]);
        EXPECT_EQ(FromCode<E>(codes[i], ok),
                  static_cast<E>(codes.size() - 1 - static_cast<std::size_t>(ultimo - codes.rbegin())))
            << codes[i];
        EXPECT_TRUE(ok) << codes[i];
    }
    bool ok = true;
    // An unknown code gives ordinal 0 and clears ok, and TryFromCode gives no value. ToCode for
    // the ordinal one past the table gives an empty string.
    EXPECT_EQ(FromCode<E>("X9", ok), static_cast<E>(0));
    EXPECT_FALSE(ok);
    EXPECT_EQ(FromCode<E>(""), static_cast<E>(0));
    EXPECT_FALSE(TryFromCode<E>("X9").has_value());
    EXPECT_EQ(ToCode(static_cast<E>(codes.size())), "");
}

} // namespace

TEST(CodeTables, EveryCodeRoundTripsInOrdinalOrder) {
    // Environment codes are simply ordinal + 1.
    ExpectCodes<TpcnTipoAmbiente>({"1", "2"});
    // "3" of the MDF-e is its special NFF regime, not the NF-e's SCAN.
    ExpectCodes<TpcnTipoEmissao>({"1", "2", "3", "4", "5", "6", "7", "8", "9", "3"});
    ExpectCodes<TpcnProcessoEmissao>({"0", "1", "2", "3"});
    ExpectCodes<TpcteTipoRodado>({"00", "01", "02", "03", "04", "05", "06"});
    ExpectCodes<TpcteTipoCarroceria>({"00", "01", "02", "03", "04", "05"});
    ExpectCodes<TpcteProp>({"0", "1", "2"});
    ExpectCodes<TpcnUnidTransp>({"1", "2", "3", "4", "5", "6", "7"});
    ExpectCodes<TpcnUnidCarga>({"1", "2", "3", "4"});
    ExpectCodes<TTipoNavegacao>({"0", "1"});
    // TIndicador runs the other way: ordinal 0 is "1" and ordinal 1 is "0", so codes cannot be
    // derived from ordinals.
    ExpectCodes<TIndicador>({"1", "0"});
    ExpectCodes<TUnidMed>({"00", "01", "02", "03", "04", "05"});
    // The author codes have gaps (no 4, 7 or 8), so the table, not arithmetic, gives each one.
    ExpectCodes<TpcnTipoAutor>({"1", "2", "3", "5", "6", "9"});
    ExpectCodes<TpcnTipoNFe>({"0", "1"});

    ExpectCodes<TTpEmitenteMDFe>({"1", "2", "3"});
    ExpectCodes<TModalMDFe>({"1", "2", "3", "4"});
    ExpectCodes<TVersaoMDFe>({"1.00", "3.00"});
    ExpectCodes<TTransportadorMDFe>({"0", "1", "2", "3"});
    ExpectCodes<TRspSegMDFe>({"1", "2"});
    // Twelve cargo kinds, so ordinal 12 is already outside the table.
    ExpectCodes<TCarga>({"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"});
    ExpectCodes<TIndPag>({"0", "1"});
    ExpectCodes<TComp>({"01", "02", "03", "04", "99"});
    ExpectCodes<TTpValePed>({"01", "04"});
    ExpectCodes<TCategCombVeic>({"02", "04", "06", "07", "08", "10", "11", "12", "13", "14"});
    ExpectCodes<TTpAntecip>({"0", "1", "2"});
    // Layout codes are the web service names that ServicoToLayOut and LayOutToServico use.
    ExpectCodes<TLayOutMDFe>({"MDFeRecepcao", "MDFeRetRecepcao", "MDFeConsultaProtocolo",
                              "MDFeStatusServico", "RecepcaoEvento", "MDFeConsNaoEnc",
                              "MDFeDistDFeInt", "MDFeRecepcaoSinc"});
}

TEST(CodeTables, TextsOfTheLayout) {
    EXPECT_EQ(Descricao(TCarga::tcGranelPressurizada), "Granel pressurizada");
    EXPECT_EQ(Descricao(TCarga::tcPerigosaCargaGeral), "Perigosa (carga geral)");
    EXPECT_EQ(Descricao(TComp::tcFrete), "Frete");
    EXPECT_EQ(Descricao(TpcnTipoEmissao::teRegimeEspecialNFF), "Regime Especial NFF");
    EXPECT_EQ(Descricao(TCategCombVeic::ccAcima10Eixos), "Veículo Comercial Acima de 10 eixos");
    EXPECT_EQ(Descricao(TUnidMed::uTON), "TON");
    // Ordinal 12 is past the twelve cargo kinds and has no description.
    EXPECT_EQ(Descricao(static_cast<TCarga>(12)), "");
}

TEST(CodeTables, UnknownCodeGivesFirstValueAndCaseIsIgnored) {
    bool ok = true;
    // "3" is no environment code, so the first value comes back with ok false; ok is set again on
    // each call, as the next call shows.
    EXPECT_EQ(FromCode<TpcnTipoAmbiente>("3", ok), TpcnTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
    EXPECT_EQ(FromCode<TpcnTipoAmbiente>("2", ok), TpcnTipoAmbiente::taHomologacao);
    EXPECT_TRUE(ok);
    // A code with blanks is not the code.
    EXPECT_FALSE(TryFromCode<TModalMDFe>(" 1").has_value());
    // The service lookup ignores case, and the enumerator name LayMDFeConsulta differs from its
    // service name.
    EXPECT_EQ(ServicoToLayOut("mdfeconsultaprotocolo", ok), TLayOutMDFe::LayMDFeConsulta);
    EXPECT_TRUE(ok);
    EXPECT_EQ(LayOutToServico(TLayOutMDFe::LayMDFeEvento), "RecepcaoEvento");
}

TEST(CodeTables, VersionsModalVersionAndLabels) {
    bool ok = false;
    // Only exact values match; 2.0 and 3.0001 fall to ve100, the first value, and 2.0 also clears
    // ok.
    EXPECT_EQ(DoubleToVersao(3.00, ok), TVersaoMDFe::ve300);
    EXPECT_TRUE(ok);
    EXPECT_EQ(DoubleToVersao(1.0, ok), TVersaoMDFe::ve100);
    EXPECT_TRUE(ok);
    EXPECT_EQ(DoubleToVersao(2.0, ok), TVersaoMDFe::ve100);
    EXPECT_FALSE(ok);
    EXPECT_EQ(DoubleToVersao(3.0001), TVersaoMDFe::ve100);
    EXPECT_EQ(VersaoToDouble(TVersaoMDFe::ve300), 3.0);
    // An ordinal outside the table gives 0.0.
    EXPECT_EQ(VersaoToDouble(static_cast<TVersaoMDFe>(7)), 0.0);

    for (auto modal : {TModalMDFe::moRodoviario, TModalMDFe::moAereo, TModalMDFe::moAquaviario,
                       TModalMDFe::moFerroviario}) {
        // Each modal has the same version string as the document version.
        EXPECT_EQ(VersaoModalToStr(TVersaoMDFe::ve100, modal), "1.00");
        EXPECT_EQ(VersaoModalToStr(TVersaoMDFe::ve300, modal), "3.00");
    }
    // Ordinal 2 of the version and ordinal 4 of the modal are both outside their tables and give
    // an empty string.
    EXPECT_EQ(VersaoModalToStr(static_cast<TVersaoMDFe>(2), TModalMDFe::moAereo), "");
    EXPECT_EQ(VersaoModalToStr(TVersaoMDFe::ve300, static_cast<TModalMDFe>(4)), "");

    EXPECT_EQ(DescricaoRspSeg(TRspSegMDFe::rsEmitente), "EMITENTE");
    EXPECT_EQ(DescricaoRspSeg(TRspSegMDFe::rsTomadorServico), "TOMADOR SERVICO");
    // Ordinal 2 is past TRspSegMDFe's two values.
    EXPECT_EQ(DescricaoRspSeg(static_cast<TRspSegMDFe>(2)), "");
}

TEST(CodeTables, SchemasOfLayouts) {
    using enum TLayOutMDFe;
    // The asynchronous and the synchronous reception both use the MDFe schema.
    const std::pair<TLayOutMDFe, const char*> cases[] = {
        {LayMDFeRecepcao, "MDFe"},           {LayMDFeRetRecepcao, "consReciMDFe"},
        {LayMDFeConsulta, "consSitMDFe"},    {LayMDFeStatusServico, "consStatServMDFe"},
        {LayMDFeEvento, "EventoMDFe"},       {LayMDFeConsNaoEnc, "consMDFeNaoEnc"},
        {LayMDFeDistDFeInt, "distDFeInt"},   {LayMDFeRecepcaoSinc, "MDFe"},
    };
    for (const auto& [layout, schema] : cases) {
        EXPECT_EQ(SchemaName(LayOutToSchema(layout)), schema);
    }
    // Ordinal 8 is past the eight layouts and maps to schErro.
    EXPECT_EQ(LayOutToSchema(static_cast<TLayOutMDFe>(8)), TSchemaMDFe::schErro);
    EXPECT_EQ(SchemaName(TSchemaMDFe::schevCancMDFe), "evCancMDFe");
    EXPECT_EQ(SchemaName(TSchemaMDFe::schmdfeModalRodoviario), "mdfeModalRodoviario");
    EXPECT_EQ(SchemaName(TSchemaMDFe::schevPagtoOperMDFe), "evPagtoOperMDFe");
    // Checks the ordinal of this status, so any reordering of the enumeration is caught here.
    EXPECT_EQ(static_cast<int>(TStatusMotorMDFe::stMDFeEnvioWebService), 9);
}

TEST(EventKinds, CodesLiteralsAndMdfeReading) {
    // 69 event kinds in all; teAtorInteressadoNFe sits at ordinal 66.
    ASSERT_EQ(CodeTable<TpcnTpEvento>::Pairs().size(), 69u);
    EXPECT_EQ(ToCode(TpcnTpEvento::teNaoMapeado), "-99999");
    EXPECT_EQ(ToCode(TpcnTpEvento::teNaoEmbarque), "110115");
    EXPECT_EQ(ToCode(TpcnTpEvento::teAtorInteressadoNFe), "110150");
    // Kinds can have non-numeric-looking codes such as "000000" and "-99999".
    EXPECT_EQ(ToCode(TpcnTpEvento::teCTeAutorizado), "000000");
    EXPECT_EQ(static_cast<int>(TpcnTpEvento::teAtorInteressadoNFe), 66);
    EXPECT_EQ(ToCode(TpcnTpEvento::teConfirmaServMDFe), "110117");
    EXPECT_EQ(ToCode(TpcnTpEvento::teAlteracaoPagtoServMDFe), "110118");
    EXPECT_EQ(TpEventoLiteral(TpcnTpEvento::teInclusaoCondutor), "InclusaoCondutor");
    EXPECT_EQ(TpEventoLiteral(TpcnTpEvento::teautorizadoRedespIntermed), "autorizadoRedespIntermed");

    using enum TpcnTpEvento;
    // teNaoMapeado's own code "-99999" is recognised with ok true, unlike the unknown codes below.
    const std::pair<const char*, TpcnTpEvento> known[] = {
        {"-99999", teNaoMapeado},       {"110111", teCancelamento},
        {"110112", teEncerramento},     {"110114", teInclusaoCondutor},
        {"110115", teInclusaoDFe},      {"110116", tePagamentoOperacao},
        {"310112", teEncerramentoFisco}, {"510620", teRegistroPassagemBRId},
        {"110117", teConfirmaServMDFe}, {"110118", teAlteracaoPagtoServMDFe},
    };
    for (const auto& [code, kind] : known) {
        bool ok = false;
        EXPECT_EQ(TpEventoMDFeFromCode(code, ok), kind) << code;
        EXPECT_TRUE(ok) << code;
    }
    // Codes outside the MDF-e reader, the empty string and non-numeric text all give teNaoMapeado
    // with ok false.
    for (const char* other : {"110110", "610611", "", "abc"}) {
        bool ok = true;
        EXPECT_EQ(TpEventoMDFeFromCode(other, ok), teNaoMapeado) << other;
        EXPECT_FALSE(ok) << other;
    }
}

TEST(EventKinds, RegistryKeysByUpperCaseNameAndKeepsTheFirst) {
    // The MDF-e reader is already registered before this test, and lookup ignores case.
    const auto mdfe = static_cast<EventCodeParser>(&TpEventoMDFeFromCode);
    EXPECT_EQ(FindEventCodeParser("mdfe"), mdfe);
    EXPECT_EQ(FindEventCodeParser("NFe"), nullptr);
    const EventCodeParser other = [](std::string_view, bool& ok) {
        ok = true;
        return TpcnTpEvento::teCCe;
    };
    // Registration refuses a name already taken under any case, returns false and keeps the first
    // parser.
    EXPECT_FALSE(RegisterEventCodeParser("MDFE", other));
    EXPECT_EQ(FindEventCodeParser("MDFe"), mdfe);
    // A new name is accepted, and the registry keeps it for the rest of the process.
    EXPECT_TRUE(RegisterEventCodeParser("CTeTeste", other));
    EXPECT_FALSE(RegisterEventCodeParser("cteteste", mdfe));
    EXPECT_EQ(FindEventCodeParser("CTETESTE"), other);
}

TEST(States, StrictExtendedAndValidity) {
    // All 27 states, each checked in both directions and by both the strict and the extended
    // lookups.
    const std::pair<const char*, int> all[] = {
        {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
        {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
        {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
        {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
    };
    for (const auto& [uf, code] : all) {
        EXPECT_EQ(StateOfCode(code), uf);
        EXPECT_EQ(StateOfCodeExtended(code), uf);
        EXPECT_EQ(CodeOfState(uf), code);
        EXPECT_TRUE(IsValidStateCode(code));
        EXPECT_TRUE(IsValidStateAbbrev(uf));
    }
    // The extended lookup also reads 90 and 91 as DF, and IsValidStateCode accepts 90; the strict
    // lookup knows only the 27 codes.
    EXPECT_EQ(StateOfCodeExtended(91), "DF");
    EXPECT_EQ(StateOfCodeExtended(90), "DF");
    EXPECT_EQ(StateOfCode(91), "");
    EXPECT_EQ(StateOfCodeExtended(10), "");
    EXPECT_TRUE(IsValidStateCode(90));
    EXPECT_FALSE(IsValidStateCode(0));
    EXPECT_FALSE(IsValidStateCode(99));
    // "EX" is a valid abbreviation with code 0. Abbreviations are case-sensitive, so "sp" fails.
    EXPECT_EQ(CodeOfState("EX"), 0);
    EXPECT_TRUE(IsValidStateAbbrev("EX"));
    EXPECT_FALSE(IsValidStateAbbrev("sp"));
    EXPECT_FALSE(IsValidStateAbbrev("XX"));
    EXPECT_EQ(CodeOfState(""), 0);
}
