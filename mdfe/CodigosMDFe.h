#pragma once

// Code tables owned by the MDF-e layout: issuer kind, modal, version, carrier kind, insurance
// responsibility, cargo kind, the payment groups and the toll vouchers. Enumerators are in the
// layout's order; Descricao (TabelaCodigos.h) gives the layout's text of each code.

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
    tcPerigosaCargaGeral,
    tcGranelPressurizada
};

enum class TIndPag { ipVista, ipPrazo };

enum class TComp { tcValePedagio, tcImpostos, tcDespesas, tcFrete, tcOutros };

// Kind of toll voucher (tpValePed).
enum class TTpValePed { tvTAG, tvLeituraPlaca };

// Vehicle combination category of the toll voucher group (categCombVeic), by number of axles.
enum class TCategCombVeic {
    cc2Eixos,
    cc3Eixos,
    cc4Eixos,
    cc5Eixos,
    cc6Eixos,
    cc7Eixos,
    cc8Eixos,
    cc9Eixos,
    cc10Eixos,
    ccAcima10Eixos
};

// Whether the instalments of a payment may be paid in advance (tpAntecip).
enum class TTpAntecip { taNaoPermite, taPermite, taPermiteComConfirmacao };

VARMET_MDFE_CODE_TABLE(TTpEmitenteMDFe);
VARMET_MDFE_CODE_TABLE(TModalMDFe);
VARMET_MDFE_CODE_TABLE(TVersaoMDFe);
VARMET_MDFE_CODE_TABLE(TTransportadorMDFe);
VARMET_MDFE_CODE_TABLE(TRspSegMDFe);
VARMET_MDFE_CODE_TABLE(TCarga);
VARMET_MDFE_CODE_TABLE(TIndPag);
VARMET_MDFE_CODE_TABLE(TComp);
VARMET_MDFE_CODE_TABLE(TTpValePed);
VARMET_MDFE_CODE_TABLE(TCategCombVeic);
VARMET_MDFE_CODE_TABLE(TTpAntecip);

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
