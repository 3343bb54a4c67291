/*
 * Gives an event its authority code and maps each event kind to its detail element, its schema and
 * two descriptive texts through plain switch tables. The detail element and schema tables cover
 * the same seven MDF-e kinds, so a caller can take the two together. The description tables also
 * cover kinds from other documents, and they give an empty text or "Não Definido" for the kinds
 * they leave out.
 */
#include "mdfe/InfEvento.h"

#include "mdfe/ChaveAcesso.h"

namespace varmet::mdfe {

using enum TpcnTpEvento;

// A stored code of 0 counts as unset, so setCOrgao(0) brings back the value taken from the key.
int TInfEvento::cOrgao() const {
    if (cOrgao_ != 0) {
        return cOrgao_;
    }
    // Both leading characters must be digits, and the key must have at least two characters;
    // otherwise the result is 0. For a key starting "35", the code is 3 * 10 + 5 = 35.
    if (chMDFe.size() >= 2 && chMDFe[0] >= '0' && chMDFe[0] <= '9' && chMDFe[1] >= '0' &&
        chMDFe[1] <= '9') {
        return (chMDFe[0] - '0') * 10 + (chMDFe[1] - '0');
    }
    return 0;
}

// The same text DescEventoDe gives for tpEvento, so the two always agree.
std::string TInfEvento::DescEvento() const { return DescEventoDe(tpEvento); }

std::string TInfEvento::TipoEvento() const { return ToCode(tpEvento); }

// Only the seven kinds of an MDF-e event have a detail element; every other kind, teNaoMapeado
// included, gets "".
std::string ElementoDetalheEvento(TpcnTpEvento tpEvento) {
    switch (tpEvento) {
    case teCancelamento: return "evCancMDFe";
    case teEncerramento: return "evEncMDFe";
    case teInclusaoCondutor: return "evIncCondutorMDFe";
    case teInclusaoDFe: return "evIncDFeMDFe";
    case tePagamentoOperacao: return "evPagtoOperMDFe";
    case teConfirmaServMDFe: return "evConfirmaServMDFe";
    case teAlteracaoPagtoServMDFe: return "evAlteracaoPagtoServMDFe";
    default: return "";
    }
}

// Pairs case by case with ElementoDetalheEvento; kinds without a detail element get schErro.
TSchemaMDFe SchemaDetalheEvento(TpcnTpEvento tpEvento) {
    switch (tpEvento) {
    case teCancelamento: return TSchemaMDFe::schevCancMDFe;
    case teEncerramento: return TSchemaMDFe::schevEncMDFe;
    case teInclusaoCondutor: return TSchemaMDFe::schevIncCondutorMDFe;
    case teInclusaoDFe: return TSchemaMDFe::schevInclusaoDFeMDFe;
    case tePagamentoOperacao: return TSchemaMDFe::schevPagtoOperMDFe;
    case teConfirmaServMDFe: return TSchemaMDFe::schevConfirmaServMDFe;
    case teAlteracaoPagtoServMDFe: return TSchemaMDFe::schevAlteracaoPagtoServMDFe;
    default: return TSchemaMDFe::schErro;
    }
}

// Some kinds share a text: both EPEC kinds give "EPEC", and each pair of MDF-e cancelled or
// authorised kinds gives one text. Unlisted kinds give "".
std::string DescEventoDe(TpcnTpEvento tpEvento) {
    switch (tpEvento) {
    case teCancelamento: return "Cancelamento";
    case teEncerramento: return "Encerramento";
    case teInclusaoCondutor: return "Inclusao Condutor";
    case teInclusaoDFe: return "Inclusao DF-e";
    case tePagamentoOperacao: return "Pagamento Operacao MDF-e";
    case teConfirmaServMDFe: return "Confirmacao Servico Transporte";
    case teAlteracaoPagtoServMDFe: return "Alteracao Pagamento Servico MDFe";
    case teEncerramentoFisco: return "Encerramento Fisco";
    case teRegistroPassagemBRId: return "Registro de Passagem BRId";
    case teCCe: return "Carta de Correcao";
    case teManifDestConfirmacao: return "Confirmacao da Operacao";
    case teManifDestCiencia: return "Ciencia da Operacao";
    case teManifDestDesconhecimento: return "Desconhecimento da Operacao";
    case teManifDestOperNaoRealizada: return "Operacao nao Realizada";
    case teEPEC:
    case teEPECNFe: return "EPEC";
    case teMultiModal: return "Registro Multimodal";
    case teRegistroPassagem: return "Registro de Passagem";
    case teRegistroCTe: return "CT-e Autorizado para NF-e";
    case teRegistroPassagemNFeCancelado: return "Registro de Passagem para NF-e Cancelado";
    case teRegistroPassagemNFeRFID: return "Registro de Passagem para NF-e RFID";
    case teCTeCancelado: return "CT-e Cancelado";
    case teMDFeCancelado:
    case teMDFeCancelado2: return "MDF-e Cancelado";
    case teVistoriaSuframa: return "Vistoria SUFRAMA";
    case teConfInternalizacao: return "Confirmacao de Internalizacao da Mercadoria na SUFRAMA";
    case teCTeAutorizado: return "CT-e Autorizado";
    case teMDFeAutorizado:
    case teMDFeAutorizado2: return "MDF-e Autorizado";
    default: return "";
    }
}

// Covers the same kinds as DescEventoDe, mostly in capitals and with accents. Unlisted kinds give
// "Não Definido" instead of an empty text.
std::string DescricaoTipoEvento(TpcnTpEvento tpEvento) {
    switch (tpEvento) {
    case teCancelamento: return "CANCELAMENTO DO MDF-e";
    case teEncerramento: return "ENCERRAMENTO";
    case teInclusaoCondutor: return "INCLUSAO CONDUTOR";
    case teInclusaoDFe: return "INCLUSAO DF-e";
    case tePagamentoOperacao: return "Pagamento Operacao MDF-e";
    case teConfirmaServMDFe: return "CONFIRMAÇÃO DE SERVIÇO DE TRANSPORTE";
    case teAlteracaoPagtoServMDFe: return "ALTERAÇÃO DE PAGAMENTO DO SERVIÇO";
    case teEncerramentoFisco: return "ENCERRAMENTO FISCO";
    case teRegistroPassagemBRId: return "REGISTRO DE PASSAGEM BRId";
    case teCCe: return "CARTA DE CORREÇÃO ELETRÔNICA";
    case teManifDestConfirmacao: return "CONFIRMAÇÃO DA OPERAÇÃO";
    case teManifDestCiencia: return "CIÊNCIA DA OPERAÇÃO";
    case teManifDestDesconhecimento: return "DESCONHECIMENTO DA OPERAÇÃO";
    case teManifDestOperNaoRealizada: return "OPERAÇÃO NÃO REALIZADA";
    case teEPEC:
    case teEPECNFe: return "EPEC";
    case teMultiModal: return "REGISTRO MULTIMODAL";
    case teRegistroPassagem: return "REGISTRO DE PASSAGEM";
    case teRegistroCTe: return "CT-e Autorizado para NF-e";
    case teRegistroPassagemNFeCancelado: return "Registro de Passagem para NF-e Cancelado";
    case teRegistroPassagemNFeRFID: return "Registro de Passagem para NF-e RFID";
    case teCTeCancelado: return "CT-e Cancelado";
    case teMDFeCancelado:
    case teMDFeCancelado2: return "MDF-e Cancelado";
    case teVistoriaSuframa: return "Vistoria SUFRAMA";
    case teConfInternalizacao: return "Confirmacao de Internalizacao da Mercadoria na SUFRAMA";
    case teCTeAutorizado: return "CT-e Autorizado";
    case teMDFeAutorizado:
    case teMDFeAutorizado2: return "MDF-e Autorizado";
    default: return "Não Definido";
    }
}

} // namespace varmet::mdfe
