/*
 * Fills each enumeration's code table. Every Pairs() returns a static array of entries, each
 * holding an enumerator, the text code the layout writes, and an optional description. Entries
 * need not follow the enumeration's order, and one code may appear twice: teSCAN and
 * teRegimeEspecialNFF both give "3". Which entry wins on reading is decided where the tables are
 * read.
 */
#include "mdfe/CodigosComuns.h"

namespace varmet::mdfe {

// The array is a function-local constexpr static, so the returned span stays valid after the call.
// using enum lets the entries name enumerators bare.
#define PAIRS(E, ...)                                                                              \
    std::span<const CodePair<E>> CodeTable<E>::Pairs() {                                          \
        using enum E;                                                                              \
        static constexpr CodePair<E> kPairs[] = {__VA_ARGS__};                                     \
        return kPairs;                                                                             \
    }

// Only the two environments: production "1" and homologation "2".
PAIRS(TpcnTipoAmbiente, {taProducao, "1", "Produção"}, {taHomologacao, "2", "Homologação"})

PAIRS(TpcnTipoEmissao, {teNormal, "1", "Normal"}, {teContingencia, "2", "Contingência"},
      {teSCAN, "3"}, {teDPEC, "4"}, {teFSDA, "5"}, {teSVCAN, "6"}, {teSVCRS, "7"},
      {teSVCSP, "8"}, {teOffLine, "9"}, {teRegimeEspecialNFF, "3", "Regime Especial NFF"})

PAIRS(TpcnProcessoEmissao,
      {peAplicativoContribuinte, "0", "Emissão de MDF-e com aplicativo do contribuinte"},
      {peAvulsaFisco, "1"}, {peAvulsaContribuinte, "2"}, {peContribuinteAplicativoFisco, "3"})

PAIRS(TpcteTipoRodado, {trNaoAplicavel, "00", "Não aplicável"}, {trTruck, "01", "Truck"},
      {trToco, "02", "Toco"}, {trCavaloMecanico, "03", "Cavalo Mecânico"}, {trVAN, "04", "VAN"},
      {trUtilitario, "05", "Utilitário"}, {trOutros, "06", "Outros"})

PAIRS(TpcteTipoCarroceria, {tcNaoAplicavel, "00", "Não aplicável"}, {tcAberta, "01", "Aberta"},
      {tcFechada, "02", "Fechada/Baú"}, {tcGraneleira, "03", "Granelera"},
      {tcPortaContainer, "04", "Porta Container"}, {tcSider, "05", "Sider"})

PAIRS(TpcteProp, {tpTACAgregado, "0", "TAC Agregado"}, {tpTACIndependente, "1", "TAC Independente"},
      {tpOutros, "2", "Outros"})

PAIRS(TpcnUnidTransp, {utRodoTracao, "1", "Rodoviário Tração"},
      {utRodoReboque, "2", "Rodoviário Reboque"}, {utNavio, "3", "Navio"}, {utBalsa, "4", "Balsa"},
      {utAeronave, "5", "Aeronave"}, {utVagao, "6", "Vagão"}, {utOutros, "7", "Outros"})

PAIRS(TpcnUnidCarga, {ucContainer, "1", "Container"}, {ucULD, "2", "ULD"},
      {ucPallet, "3", "Pallet"}, {ucOutros, "4", "Outros"})

PAIRS(TTipoNavegacao, {tnInterior, "0", "Interior"}, {tnCabotagem, "1", "Cabotagem"})

PAIRS(TIndicador, {tiSim, "1"}, {tiNao, "0"})

PAIRS(TUnidMed, {uM3, "00", "M3"}, {uKG, "01", "KG"}, {uTON, "02", "TON"},
      {uUNIDADE, "03", "UNIDADE"}, {uLITROS, "04", "LITROS"}, {uMMBTU, "05", "MMBTU"})

PAIRS(TpcnTipoAutor, {taEmpresaEmitente, "1"}, {taEmpresaDestinataria, "2"}, {taEmpresa, "3"},
      {taFisco, "5"}, {taRFB, "6"}, {taOutros, "9"})

PAIRS(TpcnTipoNFe, {tnEntrada, "0"}, {tnSaida, "1"})

#undef PAIRS

} // namespace varmet::mdfe
