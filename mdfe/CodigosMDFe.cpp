/*
 * Fills the MDF-e's own code tables with the same macro as the shared ones and adds the version
 * and label helpers. Codes here are not always ordinal plus one: TComp ends at "99" and
 * TCategCombVeic skips numbers, so codes must come from the tables. Versions travel as doubles and
 * as text, and both conversions cover only 1.00 and 3.00.
 */
#include "mdfe/CodigosMDFe.h"

namespace varmet::mdfe {

// Same pattern as the shared tables: one static array per enumeration, with the span returned
// pointing into it.
#define PAIRS(E, ...)                                                                              \
    std::span<const CodePair<E>> CodeTable<E>::Pairs() {                                          \
        using enum E;                                                                              \
        static constexpr CodePair<E> kPairs[] = {__VA_ARGS__};                                     \
        return kPairs;                                                                             \
    }

// Descriptions are the texts shown to the user; a table may leave them out, as TVersaoMDFe and
// TIndicador do.
PAIRS(TTpEmitenteMDFe, {teTransportadora, "1", "Prestador de serviço de transporte"},
      {teTranspCargaPropria, "2", "Transportador de Carga Própria"},
      {teTranspCTeGlobalizado, "3",
       "Prestador de serviço de transporte que emitirá CT-e Globalizado"})

PAIRS(TModalMDFe, {moRodoviario, "1", "Rodoviário"}, {moAereo, "2", "Aéreo"},
      {moAquaviario, "3", "Aquaviário"}, {moFerroviario, "4", "Ferroviário"})

PAIRS(TVersaoMDFe, {ve100, "1.00"}, {ve300, "3.00"})

PAIRS(TTransportadorMDFe, {ttNenhum, "0"}, {ttETC, "1", "ETC"}, {ttTAC, "2", "TAC"},
      {ttCTC, "3", "CTC"})

PAIRS(TRspSegMDFe, {rsEmitente, "1", "Emitente do MDF-e"},
      {rsTomadorServico, "2", "Responsável pela contratação do serviço de transporte"})

PAIRS(TCarga, {tcGranelSolido, "01", "Granel sólido"}, {tcGranelLiquido, "02", "Granel líquido"},
      {tcFrigorificada, "03", "Frigorificada"}, {tcConteinerizada, "04", "Conteinerizada"},
      {tcCargaGeral, "05", "Carga Geral"}, {tcNeogranel, "06", "Neogranel"},
      {tcPerigosaGranelSolido, "07", "Perigosa (granel sólido)"},
      {tcPerigosaGranelLiquido, "08", "Perigosa (granel líquido)"},
      {tcPerigosaCargaFrigorificada, "09", "Perigosa (carga frigorificada)"},
      {tcPerigosaConteinerizada, "10", "Perigosa (conteinerizada)"},
      {tcPerigosaCargaGeral, "11", "Perigosa (carga geral)"},
      {tcGranelPressurizada, "12", "Granel pressurizada"})

PAIRS(TIndPag, {ipVista, "0", "Pagamento à Vista"}, {ipPrazo, "1", "Pagamento à Prazo"})

PAIRS(TComp, {tcValePedagio, "01", "Vale Pedágio"},
      {tcImpostos, "02", "Impostos, taxas e contribuições"},
      {tcDespesas, "03", "Despesas (bancárias, meios de pagamento, outras)"},
      {tcFrete, "04", "Frete"}, {tcOutros, "99", "Outros"})

PAIRS(TTpValePed, {tvTAG, "01", "TAG"},
      {tvLeituraPlaca, "04", "Leitura de placa (pela placa de identificação veicular)"})

PAIRS(TCategCombVeic, {cc2Eixos, "02", "Veículo Comercial 2 eixos"},
      {cc3Eixos, "04", "Veículo Comercial 3 eixos"}, {cc4Eixos, "06", "Veículo Comercial 4 eixos"},
      {cc5Eixos, "07", "Veículo Comercial 5 eixos"}, {cc6Eixos, "08", "Veículo Comercial 6 eixos"},
      {cc7Eixos, "10", "Veículo Comercial 7 eixos"}, {cc8Eixos, "11", "Veículo Comercial 8 eixos"},
      {cc9Eixos, "12", "Veículo Comercial 9 eixos"},
      {cc10Eixos, "13", "Veículo Comercial 10 eixos"},
      {ccAcima10Eixos, "14", "Veículo Comercial Acima de 10 eixos"})

PAIRS(TTpAntecip, {taNaoPermite, "0", "Não permite antecipar"},
      {taPermite, "1", "Permite antecipar as parcelas"},
      {taPermiteComConfirmacao, "2", "Permite antecipar as parcelas mediante confirmação"})

#undef PAIRS

double VersaoToDouble(TVersaoMDFe versao) {
    // The switch covers both enumerators; the trailing 0 is reached only for a value outside them.
    switch (versao) {
    case TVersaoMDFe::ve100:
        return 1.0;
    case TVersaoMDFe::ve300:
        return 3.0;
    }
    return 0;
}

TVersaoMDFe DoubleToVersao(double versao, bool& ok) {
    ok = true;
    // Exact comparison, which suffices because 1.0 and 3.0 are exact doubles. Any other value,
    // such as 2.0, sets ok to false and still returns ve100.
    if (versao == 1.0) {
        return TVersaoMDFe::ve100;
    }
    if (versao == 3.0) {
        return TVersaoMDFe::ve300;
    }
    ok = false;
    return TVersaoMDFe::ve100;
}

TVersaoMDFe DoubleToVersao(double versao) {
    // The flag is discarded, so an unknown version becomes ve100 without notice.
    bool ok = false;
    return DoubleToVersao(versao, ok);
}

std::string VersaoModalToStr(TVersaoMDFe versao, TModalMDFe modal) {
    // The modal only has to be one of the four; each of them gives the same text for a given
    // version.
    switch (modal) {
    case TModalMDFe::moRodoviario:
    case TModalMDFe::moAereo:
    case TModalMDFe::moAquaviario:
    case TModalMDFe::moFerroviario:
        break;
    default:
        return {};
    }
    switch (versao) {
    case TVersaoMDFe::ve100:
        return "1.00";
    case TVersaoMDFe::ve300:
        return "3.00";
    }
    return {};
}

std::string DescricaoRspSeg(TRspSegMDFe rsp) {
    // A label table of its own, in upper case without accents, separate from the Pairs
    // descriptions, so this text differs from "Emitente do MDF-e".
    static constexpr CodePair<TRspSegMDFe> kLabels[] = {
        {TRspSegMDFe::rsEmitente, "EMITENTE"},
        {TRspSegMDFe::rsTomadorServico, "TOMADOR SERVICO"},
    };
    return detail::EnumToCode<TRspSegMDFe>(kLabels, rsp);
}

} // namespace varmet::mdfe
