#include "mdfe/CodigosMDFe.h"

namespace varmet::mdfe {

#define PAIRS(E, ...)                                                                              \
    std::span<const CodePair<E>> CodeTable<E>::Pairs() {                                          \
        using enum E;                                                                              \
        static constexpr CodePair<E> kPairs[] = {__VA_ARGS__};                                     \
        return kPairs;                                                                             \
    }

PAIRS(TTpEmitenteMDFe, {teTransportadora, "1"}, {teTranspCargaPropria, "2"},
      {teTranspCTeGlobalizado, "3"})

PAIRS(TModalMDFe, {moRodoviario, "1"}, {moAereo, "2"}, {moAquaviario, "3"}, {moFerroviario, "4"})

PAIRS(TVersaoMDFe, {ve100, "1.00"}, {ve300, "3.00"})

PAIRS(TTransportadorMDFe, {ttNenhum, "0"}, {ttETC, "1"}, {ttTAC, "2"}, {ttCTC, "3"})

PAIRS(TRspSegMDFe, {rsEmitente, "1"}, {rsTomadorServico, "2"})

PAIRS(TCarga, {tcGranelSolido, "01"}, {tcGranelLiquido, "02"}, {tcFrigorificada, "03"},
      {tcConteinerizada, "04"}, {tcCargaGeral, "05"}, {tcNeogranel, "06"},
      {tcPerigosaGranelSolido, "07"}, {tcPerigosaGranelLiquido, "08"},
      {tcPerigosaCargaFrigorificada, "09"}, {tcPerigosaConteinerizada, "10"},
      {tcPerigosaCargaGeral, "11"})

PAIRS(TIndPag, {ipVista, "0"}, {ipPrazo, "1"})

PAIRS(TComp, {tcValePedagio, "01"}, {tcImpostos, "02"}, {tcDespesas, "03"}, {tcOutros, "99"})

#undef PAIRS

double VersaoToDouble(TVersaoMDFe versao) {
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
    bool ok = false;
    return DoubleToVersao(versao, ok);
}

std::string VersaoModalToStr(TVersaoMDFe versao, TModalMDFe modal) {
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
    static constexpr CodePair<TRspSegMDFe> kLabels[] = {
        {TRspSegMDFe::rsEmitente, "EMITENTE"},
        {TRspSegMDFe::rsTomadorServico, "TOMADOR SERVICO"},
    };
    return detail::EnumToCode<TRspSegMDFe>(kLabels, rsp);
}

} // namespace varmet::mdfe
