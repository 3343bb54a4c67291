#include "mdfe/CodigosComuns.h"

namespace varmet::mdfe {

#define PAIRS(E, ...)                                                                              \
    std::span<const CodePair<E>> CodeTable<E>::Pairs() {                                          \
        using enum E;                                                                              \
        static constexpr CodePair<E> kPairs[] = {__VA_ARGS__};                                     \
        return kPairs;                                                                             \
    }

PAIRS(TpcnTipoAmbiente, {taProducao, "1"}, {taHomologacao, "2"})

PAIRS(TpcnTipoEmissao, {teNormal, "1"}, {teContingencia, "2"}, {teSCAN, "3"}, {teDPEC, "4"},
      {teFSDA, "5"}, {teSVCAN, "6"}, {teSVCRS, "7"}, {teSVCSP, "8"}, {teOffLine, "9"})

PAIRS(TpcnProcessoEmissao, {peAplicativoContribuinte, "0"}, {peAvulsaFisco, "1"},
      {peAvulsaContribuinte, "2"}, {peContribuinteAplicativoFisco, "3"})

PAIRS(TpcteTipoRodado, {trNaoAplicavel, "00"}, {trTruck, "01"}, {trToco, "02"},
      {trCavaloMecanico, "03"}, {trVAN, "04"}, {trUtilitario, "05"}, {trOutros, "06"})

PAIRS(TpcteTipoCarroceria, {tcNaoAplicavel, "00"}, {tcAberta, "01"}, {tcFechada, "02"},
      {tcGraneleira, "03"}, {tcPortaContainer, "04"}, {tcSider, "05"})

PAIRS(TpcteProp, {tpTACAgregado, "0"}, {tpTACIndependente, "1"}, {tpOutros, "2"})

PAIRS(TpcnUnidTransp, {utRodoTracao, "1"}, {utRodoReboque, "2"}, {utNavio, "3"}, {utBalsa, "4"},
      {utAeronave, "5"}, {utVagao, "6"}, {utOutros, "7"})

PAIRS(TpcnUnidCarga, {ucContainer, "1"}, {ucULD, "2"}, {ucPallet, "3"}, {ucOutros, "4"})

PAIRS(TTipoNavegacao, {tnInterior, "0"}, {tnCabotagem, "1"})

PAIRS(TIndicador, {tiSim, "1"}, {tiNao, "0"})

PAIRS(TUnidMed, {uM3, "00"}, {uKG, "01"}, {uTON, "02"}, {uUNIDADE, "03"}, {uLITROS, "04"},
      {uMMBTU, "05"})

PAIRS(TpcnTipoAutor, {taEmpresaEmitente, "1"}, {taEmpresaDestinataria, "2"}, {taEmpresa, "3"},
      {taFisco, "5"}, {taRFB, "6"}, {taOutros, "9"})

PAIRS(TpcnTipoNFe, {tnEntrada, "0"}, {tnSaida, "1"})

#undef PAIRS

} // namespace varmet::mdfe
