#pragma once

// The MDF-e services, their schemas and the engine's status.

#include "mdfe/TabelaCodigos.h"

#include <string>

namespace varmet::mdfe {

// The namespace of the MDF-e layout's documents and messages.
inline constexpr std::string_view kNamespaceMDFe = "http://www.portalfiscal.inf.br/mdfe";

// Services of the authority. The code of each is its service name in the service directory
// ("MDFeRecepcao", "MDFeConsultaProtocolo", "RecepcaoEvento", …).
enum class TLayOutMDFe {
    LayMDFeRecepcao,
    LayMDFeRetRecepcao,
    LayMDFeConsulta,
    LayMDFeStatusServico,
    LayMDFeEvento,
    LayMDFeConsNaoEnc,
    LayMDFeDistDFeInt,
    LayMDFeRecepcaoSinc
};

enum class TSchemaMDFe {
    schErro,
    schMDFe,
    schEventoMDFe,
    schconsReciMDFe,
    schconsSitMDFe,
    schconsStatServMDFe,
    schmdfeModalAereo,
    schmdfeModalAquaviario,
    schmdfeModalFerroviario,
    schmdfeModalRodoviario,
    schevCancMDFe,
    schevEncMDFe,
    schevIncCondutorMDFe,
    schdistDFeInt,
    schconsMDFeNaoEnc,
    schevInclusaoDFeMDFe,
    schevPagtoOperMDFe,
    schevConfirmaServMDFe,
    schevAlteracaoPagtoServMDFe
};

// What the engine is doing; shown to the operator while a service runs.
enum class TStatusMotorMDFe {
    stMDFeIdle,
    stMDFeStatusServico,
    stMDFeRecepcao,
    stMDFeRetRecepcao,
    stMDFeConsulta,
    stMDFeRecibo,
    stMDFeEmail,
    stMDFeEvento,
    stMDFeDistDFeInt,
    stMDFeEnvioWebService
};

VARMET_MDFE_CODE_TABLE(TLayOutMDFe);

// Service name of a layout (same as ToCode); empty for a value outside the table.
std::string LayOutToServico(TLayOutMDFe layout);
// Layout of a service name (letter case ignored); unknown names give LayMDFeRecepcao, ok false.
TLayOutMDFe ServicoToLayOut(std::string_view servico, bool& ok);

// Schema a service's message is validated against; schErro for a value outside the table.
TSchemaMDFe LayOutToSchema(TLayOutMDFe layout);

// The schema's name: the enumerator's name without "sch" ("MDFe", "evCancMDFe",
// "mdfeModalRodoviario"); empty for a value outside the table.
std::string SchemaName(TSchemaMDFe schema);

} // namespace varmet::mdfe
