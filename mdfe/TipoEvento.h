#pragma once

// Event kinds of the fiscal documents and the MDF-e reading of event codes.

#include "mdfe/TabelaCodigos.h"

#include <string>
#include <string_view>

namespace varmet::mdfe {

// Every event kind the documents share, in their fixed order. Several kinds share a code
// ("110112", "110115", "110116", "240140", "240150", "240170").
enum class TpcnTpEvento {
    teNaoMapeado,
    teCCe,
    teCancelamento,
    teManifDestConfirmacao,
    teManifDestCiencia,
    teManifDestDesconhecimento,
    teManifDestOperNaoRealizada,
    teEncerramento,
    teEPEC,
    teInclusaoCondutor,
    teMultiModal,
    teRegistroPassagem,
    teRegistroPassagemBRId,
    teEPECNFe,
    teRegistroCTe,
    teRegistroPassagemNFeCancelado,
    teRegistroPassagemNFeRFID,
    teCTeCancelado,
    teMDFeCancelado,
    teVistoriaSuframa,
    tePedProrrog1,
    tePedProrrog2,
    teCanPedProrrog1,
    teCanPedProrrog2,
    teEventoFiscoPP1,
    teEventoFiscoPP2,
    teEventoFiscoCPP1,
    teEventoFiscoCPP2,
    teRegistroPassagemNFe,
    teConfInternalizacao,
    teCTeAutorizado,
    teMDFeAutorizado,
    tePrestDesacordo,
    teGTV,
    teMDFeAutorizado2,
    teNaoEmbarque,
    teMDFeCancelado2,
    teMDFeAutorizadoComCTe,
    teRegPasNfeProMDFe,
    teRegPasNfeProMDFeCte,
    teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe,
    teAverbacaoExportacao,
    teAutCteComplementar,
    teCancCteComplementar,
    teCTeSubstituicao,
    teCTeAnulacao,
    teLiberacaoEPEC,
    teLiberacaoPrazoCanc,
    teAutorizadoRedespacho,
    teautorizadoRedespIntermed,
    teAutorizadoSubcontratacao,
    teautorizadoServMultimodal,
    teCancSubst,
    teAlteracaoPoltrona,
    teComprEntrega,
    teCancComprEntrega,
    teInclusaoDFe,
    teAutorizadoSubstituicao,
    teAutorizadoAjuste,
    teLiberacaoPrazoCancelado,
    tePagamentoOperacao,
    teExcessoBagagem,
    teEncerramentoFisco,
    teComprEntregaNFe,
    teCancComprEntregaNFe,
    teAtorInteressadoNFe,
    teConfirmaServMDFe,      // 110117, confirmation of the transport service
    teAlteracaoPagtoServMDFe // 110118, change of the service's payment
};

// The table of all kinds: ToCode(kind) gives its event code. FromCode over this table
// resolves shared codes to the last kind holding them; MDF-e readers use TpEventoMDFeFromCode.
VARMET_MDFE_CODE_TABLE(TpcnTpEvento);

// The MDF-e reading of an event code: only the codes of MDF-e events are known, so shared codes
// take their MDF-e meaning ("110115" → teInclusaoDFe). Any other code → teNaoMapeado, ok false.
TpcnTpEvento TpEventoMDFeFromCode(std::string_view code, bool& ok);
TpcnTpEvento TpEventoMDFeFromCode(std::string_view code);

// The kind's literal: its enumerator name without the "te" prefix ("Cancelamento",
// "Encerramento", "InclusaoCondutor"); empty for a value outside the table.
std::string TpEventoLiteral(TpcnTpEvento kind);

// Process-wide registry of event-code readers keyed by document name (compared in upper case).
// "MDFe" is registered with TpEventoMDFeFromCode. A name is registered once: a later
// registration of the same name is ignored and returns false.
using EventCodeParser = TpcnTpEvento (*)(std::string_view code, bool& ok);
bool RegisterEventCodeParser(std::string_view documentName, EventCodeParser parser);
// The reader registered under the name, or nullptr.
EventCodeParser FindEventCodeParser(std::string_view documentName);

} // namespace varmet::mdfe
