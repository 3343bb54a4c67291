#pragma once

// Code tables shared with the other fiscal documents, as far as the MDF-e uses them.
// Enumerators are in the layout's order; the ordinal of each is its position from 0.

#include "mdfe/TabelaCodigos.h"

namespace varmet::mdfe {

enum class TpcnTipoAmbiente { taProducao, taHomologacao };

enum class TpcnTipoEmissao {
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    teOffLine,
    teRegimeEspecialNFF // the MDF-e's emission form "3": its code wins over teSCAN's on reading
};

enum class TpcnProcessoEmissao {
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco
};

enum class TpcteTipoRodado {
    trNaoAplicavel,
    trTruck,
    trToco,
    trCavaloMecanico,
    trVAN,
    trUtilitario,
    trOutros
};

enum class TpcteTipoCarroceria {
    tcNaoAplicavel,
    tcAberta,
    tcFechada,
    tcGraneleira,
    tcPortaContainer,
    tcSider
};

enum class TpcteProp { tpTACAgregado, tpTACIndependente, tpOutros };

enum class TpcnUnidTransp {
    utRodoTracao,
    utRodoReboque,
    utNavio,
    utBalsa,
    utAeronave,
    utVagao,
    utOutros
};

enum class TpcnUnidCarga { ucContainer, ucULD, ucPallet, ucOutros };

enum class TTipoNavegacao { tnInterior, tnCabotagem };

enum class TIndicador { tiSim, tiNao };

enum class TUnidMed { uM3, uKG, uTON, uUNIDADE, uLITROS, uMMBTU };

enum class TpcnTipoAutor {
    taEmpresaEmitente,
    taEmpresaDestinataria,
    taEmpresa,
    taFisco,
    taRFB,
    taOutros
};

enum class TpcnTipoNFe { tnEntrada, tnSaida };

VARMET_MDFE_CODE_TABLE(TpcnTipoAmbiente);
VARMET_MDFE_CODE_TABLE(TpcnTipoEmissao);
VARMET_MDFE_CODE_TABLE(TpcnProcessoEmissao);
VARMET_MDFE_CODE_TABLE(TpcteTipoRodado);
VARMET_MDFE_CODE_TABLE(TpcteTipoCarroceria);
VARMET_MDFE_CODE_TABLE(TpcteProp);
VARMET_MDFE_CODE_TABLE(TpcnUnidTransp);
VARMET_MDFE_CODE_TABLE(TpcnUnidCarga);
VARMET_MDFE_CODE_TABLE(TTipoNavegacao);
VARMET_MDFE_CODE_TABLE(TIndicador);
VARMET_MDFE_CODE_TABLE(TUnidMed);
VARMET_MDFE_CODE_TABLE(TpcnTipoAutor);
VARMET_MDFE_CODE_TABLE(TpcnTipoNFe);

} // namespace varmet::mdfe
