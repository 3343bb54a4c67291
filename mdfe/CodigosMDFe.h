#pragma once

// Code tables owned by the MDF-e layout: issuer kind, modal, version, carrier kind, insurance
// responsibility, cargo kind and the payment groups. Enumerators are in the layout's order.

#include "mdfe/TabelaCodigos.h"

#include <string>

namespace varmet::mdfe {

enum class TTpEmitenteMDFe { teTransportadora, teTranspCargaPropria, teTranspCTeGlobalizado };

enum class TModalMDFe { moRodoviario, moAereo, moAquaviario, moFerroviario };

enum class TVersaoMDFe { ve100, ve300 };

enum class TTransportadorMDFe { ttNenhum, ttETC, ttTAC, ttCTC };

enum class TRspSegMDFe { rsEmitente, rsTomadorServico };

enum class TCarga {
    tcGranelSolido,
    tcGranelLiquido,
    tcFrigorificada,
    tcConteinerizada,
    tcCargaGeral,
    tcNeogranel,
    tcPerigosaGranelSolido,
    tcPerigosaGranelLiquido,
    tcPerigosaCargaFrigorificada,
    tcPerigosaConteinerizada,
    tcPerigosaCargaGeral
};

enum class TIndPag { ipVista, ipPrazo };

enum class TComp { tcValePedagio, tcImpostos, tcDespesas, tcOutros };

VARMET_MDFE_CODE_TABLE(TTpEmitenteMDFe);
VARMET_MDFE_CODE_TABLE(TModalMDFe);
VARMET_MDFE_CODE_TABLE(TVersaoMDFe);
VARMET_MDFE_CODE_TABLE(TTransportadorMDFe);
VARMET_MDFE_CODE_TABLE(TRspSegMDFe);
VARMET_MDFE_CODE_TABLE(TCarga);
VARMET_MDFE_CODE_TABLE(TIndPag);
VARMET_MDFE_CODE_TABLE(TComp);

// ve100 → 1.0, ve300 → 3.0, a value outside the table → 0.
double VersaoToDouble(TVersaoMDFe versao);
// Exactly 1.0 → ve100, exactly 3.0 → ve300; any other number → ve100 with ok = false.
TVersaoMDFe DoubleToVersao(double versao, bool& ok);
TVersaoMDFe DoubleToVersao(double versao);

// Text of the versaoModal attribute: "1.00" / "3.00" for each of the four modals; empty for
// a version or modal outside the tables.
std::string VersaoModalToStr(TVersaoMDFe versao, TModalMDFe modal);

// Printed label of the insurance responsibility ("EMITENTE", "TOMADOR SERVICO"); empty for a
// value outside the table.
std::string DescricaoRspSeg(TRspSegMDFe rsp);

} // namespace varmet::mdfe
