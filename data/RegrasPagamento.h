#pragma once

// Rules of the freight payment (MDFE_PAGAMENTO with its components and instalments) that the
// layout's payment group demands: a payer, where the payment goes (bank and agency, the
// electronic payment institution's CNPJ or a PIX key, exactly one), components with the
// description of "Outros", instalments only when paid in instalments. The data module runs the
// row rules before each post; the payment sub-form and the manifest's confirmation run
// ConferirPagamento on a whole payment.

#include <string>

namespace varmet::data {

class DataSet;

inline constexpr const char* kMsgPagadorAusente =
    "Informe o CPF ou CNPJ do responsável pelo pagamento, ou a identificação do estrangeiro.";
inline constexpr const char* kMsgEstrangeiroInvalido =
    "A identificação do estrangeiro deve ter de 5 a 20 caracteres, sem espaços.";
inline constexpr const char* kMsgValorContrato = "Informe o valor do contrato.";
inline constexpr const char* kMsgAdiantamentoMaior =
    "O valor do adiantamento não pode ser maior que o valor do contrato.";
inline constexpr const char* kMsgFormaRecebimentoAusente =
    "Informe onde o pagamento é recebido: banco e agência, CNPJ da instituição de pagamento "
    "eletrônico ou chave PIX.";
inline constexpr const char* kMsgFormaRecebimentoDupla =
    "Informe somente uma forma de recebimento: banco e agência, CNPJ da instituição de "
    "pagamento eletrônico ou chave PIX.";
inline constexpr const char* kMsgBancoAgencia =
    "Informe o código do banco (3 a 5 caracteres) e o código da agência.";
inline constexpr const char* kMsgPixInvalido = "A chave PIX deve ter de 2 a 60 caracteres.";
inline constexpr const char* kMsgComponenteOutros =
    "O componente \"Outros\" precisa da descrição (2 a 60 caracteres).";
inline constexpr const char* kMsgComponenteValor = "Informe o valor do componente.";
inline constexpr const char* kMsgSemComponente = "Informe ao menos um componente do pagamento.";
inline constexpr const char* kMsgParcelaSoAPrazo =
    "Parcelas só podem ser informadas no pagamento a prazo.";
inline constexpr const char* kMsgSemParcela = "Informe as parcelas do pagamento a prazo.";
inline constexpr const char* kMsgParcelaInvalida =
    "Informe o número (1 a 999), o vencimento e o valor da parcela.";

inline constexpr const char* kMsgContratoIncompleto =
    "Informe o número do contrato (2 a 20 caracteres) e o seu valor global.";

// The 0-based codes of the coded columns.
inline constexpr int kFormaPagamentoAVista = 0;
inline constexpr int kFormaPagamentoAPrazo = 1;
inline constexpr int kComponenteOutros = 4;

// Row rules; each throws std::runtime_error with the first failing message.
// A contracting party's contract is its number and global value together, or nothing.
void ConferirContratoContratante(DataSet& contratante);
void ConferirLinhaPagamento(DataSet& pagamento);
void ConferirComponentePagamento(DataSet& componente);
// `pagamento` is the instalment's payment (its current row).
void ConferirParcelaPagamento(DataSet& parcela, const DataSet& pagamento);

// The whole payment at the current row of `pagamento`, with the rows of its lists that the
// detail sets show for it: at least one component; instalments exactly for payment in
// instalments.
void ConferirPagamento(const DataSet& pagamento, const DataSet& componentes,
                       const DataSet& parcelas);

} // namespace varmet::data
