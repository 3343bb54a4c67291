/*
 * Maps each service layout to its service-directory name and to the schema its message is
 * validated against, and names each schema. The code tables feed the generic ToCode and FromCode
 * lookups.
 */
#include "mdfe/ServicosMDFe.h"

namespace varmet::mdfe {

std::span<const CodePair<TLayOutMDFe>> CodeTable<TLayOutMDFe>::Pairs() {
    using enum TLayOutMDFe;
    // The first pair is LayMDFeRecepcao, so FromCode falls back to it for an unknown name. Lookup
    // ignores letter case, so "mdferecepcao" still gives LayMDFeRecepcao with ok true.
    static constexpr CodePair<TLayOutMDFe> kPairs[] = {
        {LayMDFeRecepcao, "MDFeRecepcao"},
        {LayMDFeRetRecepcao, "MDFeRetRecepcao"},
        {LayMDFeConsulta, "MDFeConsultaProtocolo"},
        {LayMDFeStatusServico, "MDFeStatusServico"},
        {LayMDFeEvento, "RecepcaoEvento"},
        {LayMDFeConsNaoEnc, "MDFeConsNaoEnc"},
        {LayMDFeDistDFeInt, "MDFeDistDFeInt"},
        {LayMDFeRecepcaoSinc, "MDFeRecepcaoSinc"},
    };
    return kPairs;
}

std::string LayOutToServico(TLayOutMDFe layout) { return ToCode(layout); }

TLayOutMDFe ServicoToLayOut(std::string_view servico, bool& ok) {
    return FromCode<TLayOutMDFe>(servico, ok);
}

TSchemaMDFe LayOutToSchema(TLayOutMDFe layout) {
    using enum TLayOutMDFe;
    switch (layout) {
    case LayMDFeRecepcao:
    // Batch and synchronous reception are validated against the same manifest schema.
    case LayMDFeRecepcaoSinc:
        return TSchemaMDFe::schMDFe;
    case LayMDFeRetRecepcao:
        return TSchemaMDFe::schconsReciMDFe;
    case LayMDFeConsulta:
        return TSchemaMDFe::schconsSitMDFe;
    case LayMDFeStatusServico:
        return TSchemaMDFe::schconsStatServMDFe;
    case LayMDFeEvento:
        return TSchemaMDFe::schEventoMDFe;
    case LayMDFeConsNaoEnc:
        return TSchemaMDFe::schconsMDFeNaoEnc;
    case LayMDFeDistDFeInt:
        return TSchemaMDFe::schdistDFeInt;
    }
    // Reached only by a value cast from outside the enumerators, since every enumerator has a case
    // above.
    return TSchemaMDFe::schErro;
}

std::string SchemaName(TSchemaMDFe schema) {
    using enum TSchemaMDFe;
    static constexpr CodePair<TSchemaMDFe> kNames[] = {
        {schErro, "Erro"},
        {schMDFe, "MDFe"},
        {schEventoMDFe, "EventoMDFe"},
        {schconsReciMDFe, "consReciMDFe"},
        {schconsSitMDFe, "consSitMDFe"},
        {schconsStatServMDFe, "consStatServMDFe"},
        {schmdfeModalAereo, "mdfeModalAereo"},
        {schmdfeModalAquaviario, "mdfeModalAquaviario"},
        {schmdfeModalFerroviario, "mdfeModalFerroviario"},
        {schmdfeModalRodoviario, "mdfeModalRodoviario"},
        {schevCancMDFe, "evCancMDFe"},
        {schevEncMDFe, "evEncMDFe"},
        {schevIncCondutorMDFe, "evIncCondutorMDFe"},
        {schdistDFeInt, "distDFeInt"},
        {schconsMDFeNaoEnc, "consMDFeNaoEnc"},
        {schevInclusaoDFeMDFe, "evInclusaoDFeMDFe"},
        {schevPagtoOperMDFe, "evPagtoOperMDFe"},
        {schevConfirmaServMDFe, "evConfirmaServMDFe"},
        {schevAlteracaoPagtoServMDFe, "evAlteracaoPagtoServMDFe"},
    };
    // EnumToCode scans the whole table and returns the code of the last match, or empty when none
    // matches. For example, schevEncMDFe gives "evEncMDFe".
    return detail::EnumToCode<TSchemaMDFe>(kNames, schema);
}

} // namespace varmet::mdfe
