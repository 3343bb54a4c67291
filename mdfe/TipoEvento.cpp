/*
 * Event kinds of the fiscal documents with their six-digit codes and literal names, kept in one
 * constant table from which the generic code pairs are built at compile time. A second, smaller
 * table holds only MDF-e codes, so that codes shared by several kinds resolve to their MDF-e
 * meaning. A registry maps upper-cased document names to event-code parsers, starting with the
 * MDF-e one, and a mutex guards every access to it.
 */
#include "mdfe/TipoEvento.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace varmet::mdfe {

namespace {

struct Evento {
    TpcnTpEvento value;
    std::string_view code;
    std::string_view literal;
};

using enum TpcnTpEvento;

// Several codes repeat (110112, 110115, 110116, 110117, 240140, 240150, 240170), each naming
// different kinds for different documents; TpEventoLiteral reads the first entry whose kind
// matches.
constexpr Evento kEventos[] = {
    {teNaoMapeado, "-99999", "NaoMapeado"},
    {teCCe, "110110", "CCe"},
    {teCancelamento, "110111", "Cancelamento"},
    {teManifDestConfirmacao, "210200", "ManifDestConfirmacao"},
    {teManifDestCiencia, "210210", "ManifDestCiencia"},
    {teManifDestDesconhecimento, "210220", "ManifDestDesconhecimento"},
    {teManifDestOperNaoRealizada, "210240", "ManifDestOperNaoRealizada"},
    {teEncerramento, "110112", "Encerramento"},
    {teEPEC, "110113", "EPEC"},
    {teInclusaoCondutor, "110114", "InclusaoCondutor"},
    {teMultiModal, "110160", "MultiModal"},
    {teRegistroPassagem, "310620", "RegistroPassagem"},
    {teRegistroPassagemBRId, "510620", "RegistroPassagemBRId"},
    {teEPECNFe, "110140", "EPECNFe"},
    {teRegistroCTe, "610600", "RegistroCTe"},
    {teRegistroPassagemNFeCancelado, "610501", "RegistroPassagemNFeCancelado"},
    {teRegistroPassagemNFeRFID, "610550", "RegistroPassagemNFeRFID"},
    {teCTeCancelado, "610601", "CTeCancelado"},
    {teMDFeCancelado, "610611", "MDFeCancelado"},
    {teVistoriaSuframa, "990900", "VistoriaSuframa"},
    {tePedProrrog1, "111500", "PedProrrog1"},
    {tePedProrrog2, "111501", "PedProrrog2"},
    {teCanPedProrrog1, "111502", "CanPedProrrog1"},
    {teCanPedProrrog2, "111503", "CanPedProrrog2"},
    {teEventoFiscoPP1, "411500", "EventoFiscoPP1"},
    {teEventoFiscoPP2, "411501", "EventoFiscoPP2"},
    {teEventoFiscoCPP1, "411502", "EventoFiscoCPP1"},
    {teEventoFiscoCPP2, "411503", "EventoFiscoCPP2"},
    {teRegistroPassagemNFe, "610500", "RegistroPassagemNFe"},
    {teConfInternalizacao, "990910", "ConfInternalizacao"},
    {teCTeAutorizado, "000000", "CTeAutorizado"},
    {teMDFeAutorizado, "610610", "MDFeAutorizado"},
    {tePrestDesacordo, "610110", "PrestDesacordo"},
    {teGTV, "110170", "GTV"},
    {teMDFeAutorizado2, "310610", "MDFeAutorizado2"},
    {teNaoEmbarque, "110115", "NaoEmbarque"},
    {teMDFeCancelado2, "310611", "MDFeCancelado2"},
    {teMDFeAutorizadoComCTe, "610614", "MDFeAutorizadoComCTe"},
    {teRegPasNfeProMDFe, "610510", "RegPasNfeProMDFe"},
    {teRegPasNfeProMDFeCte, "610514", "RegPasNfeProMDFeCte"},
    {teRegPasAutMDFeComCte, "610554", "RegPasAutMDFeComCte"},
    {teCancelamentoMDFeAutComCTe, "610615", "CancelamentoMDFeAutComCTe"},
    {teAverbacaoExportacao, "790700", "AverbacaoExportacao"},
    {teAutCteComplementar, "240130", "AutCteComplementar"},
    {teCancCteComplementar, "240131", "CancCteComplementar"},
    {teCTeSubstituicao, "240140", "CTeSubstituicao"},
    {teCTeAnulacao, "240150", "CTeAnulacao"},
    {teLiberacaoEPEC, "240160", "LiberacaoEPEC"},
    {teLiberacaoPrazoCanc, "240170", "LiberacaoPrazoCanc"},
    {teAutorizadoRedespacho, "440130", "AutorizadoRedespacho"},
    {teautorizadoRedespIntermed, "440140", "autorizadoRedespIntermed"},
    {teAutorizadoSubcontratacao, "440150", "AutorizadoSubcontratacao"},
    {teautorizadoServMultimodal, "440160", "autorizadoServMultimodal"},
    {teCancSubst, "110112", "CancSubst"},
    {teAlteracaoPoltrona, "110116", "AlteracaoPoltrona"},
    {teComprEntrega, "110180", "ComprEntrega"},
    {teCancComprEntrega, "110181", "CancComprEntrega"},
    {teInclusaoDFe, "110115", "InclusaoDFe"},
    {teAutorizadoSubstituicao, "240140", "AutorizadoSubstituicao"},
    {teAutorizadoAjuste, "240150", "AutorizadoAjuste"},
    {teLiberacaoPrazoCancelado, "240170", "LiberacaoPrazoCancelado"},
    {tePagamentoOperacao, "110116", "PagamentoOperacao"},
    {teExcessoBagagem, "110117", "ExcessoBagagem"},
    {teEncerramentoFisco, "310112", "EncerramentoFisco"},
    {teComprEntregaNFe, "110130", "ComprEntregaNFe"},
    {teCancComprEntregaNFe, "110131", "CancComprEntregaNFe"},
    {teAtorInteressadoNFe, "110150", "AtorInteressadoNFe"},
    {teConfirmaServMDFe, "110117", "ConfirmaServMDFe"},
    {teAlteracaoPagtoServMDFe, "110118", "AlteracaoPagtoServMDFe"},
};

// Evaluated at compile time: one pair per entry of kEventos, in the same order.
constexpr auto kPairs = [] {
    std::array<CodePair<TpcnTpEvento>, std::size(kEventos)> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        pairs[i] = {kEventos[i].value, kEventos[i].code};
    }
    return pairs;
}();

// Only the codes of MDF-e events, so that shared codes resolve to their MDF-e meaning.
constexpr CodePair<TpcnTpEvento> kPairsMDFe[] = {
    {teNaoMapeado, "-99999"},       {teCancelamento, "110111"},      {teEncerramento, "110112"},
    {teInclusaoCondutor, "110114"}, {teInclusaoDFe, "110115"},       {tePagamentoOperacao, "110116"},
    {teConfirmaServMDFe, "110117"}, {teAlteracaoPagtoServMDFe, "110118"},
    {teEncerramentoFisco, "310112"}, {teRegistroPassagemBRId, "510620"},
};

// Only ASCII letters change, so registry names compare without regard to ASCII case.
std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    return out;
}

// Starts with the MDF-e parser under "MDFE"; all keys are stored upper-cased.
struct Registry {
    std::mutex mutex;
    std::map<std::string, EventCodeParser> parsers{{"MDFE", &TpEventoMDFeFromCode}};
};

Registry& registry() {
    // Created on first use; the language makes that initialisation thread-safe.
    static Registry r;
    return r;
}

} // namespace

// The full table, shared codes included, for the generic conversions.
std::span<const CodePair<TpcnTpEvento>> CodeTable<TpcnTpEvento>::Pairs() { return kPairs; }

TpcnTpEvento TpEventoMDFeFromCode(std::string_view code, bool& ok) {
    // Searches only the MDF-e pairs; any failure returns teNaoMapeado, while "-99999" maps to
    // teNaoMapeado with ok true.
    const TpcnTpEvento kind = detail::CodeToEnum<TpcnTpEvento>(kPairsMDFe, code, ok);
    return ok ? kind : teNaoMapeado;
}

TpcnTpEvento TpEventoMDFeFromCode(std::string_view code) {
    // For callers that need no distinction between an unknown code and "-99999".
    bool ok = false;
    return TpEventoMDFeFromCode(code, ok);
}

std::string TpEventoLiteral(TpcnTpEvento kind) {
    for (const auto& e : kEventos) {
        if (e.value == kind) {
            return std::string(e.literal);
        }
    }
    // A kind with no entry gives an empty string.
    return {};
}

bool RegisterEventCodeParser(std::string_view documentName, EventCodeParser parser) {
    if (parser == nullptr) {
        return false;
    }
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    // emplace never replaces: a name already present, "mdfe" in any case included, gives false and
    // keeps the old parser.
    return r.parsers.emplace(upper(documentName), parser).second;
}

EventCodeParser FindEventCodeParser(std::string_view documentName) {
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.parsers.find(upper(documentName));
    // nullptr when no parser is registered under that name.
    return it == r.parsers.end() ? nullptr : it->second;
}

} // namespace varmet::mdfe
