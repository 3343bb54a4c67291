/*
 * Row checks and whole-payment checks for the freight payment tables, each throwing
 * std::runtime_error with the first failing message. Values are trimmed and measured in UTF-8
 * characters. exigir turns each failed condition into its message, so the order of the exigir
 * calls decides which message a row with several problems gets.
 */
#include "data/RegrasPagamento.h"

#include "data/DataSet.h"
#include "data/Regras.h"

#include <stdexcept>

namespace varmet::data {

namespace {

// Trims spaces, tabs, CR and LF at both ends; an all-blank value becomes empty.
std::string aparado(const Field& f) {
    const std::string s = f.asString();
    const auto ini = s.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) return {};
    return s.substr(ini, s.find_last_not_of(" \t\r\n") - ini + 1);
}

// Characters (not bytes) of a UTF-8 text.
std::size_t caracteres(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

void exigir(bool condicao, const std::string& mensagem) {
    if (!condicao) throw std::runtime_error(mensagem);
}

// A CPF (11 digits) or a CNPJ (numeric or alphanumeric); the error text, empty when valid.
std::string erroDocumento(const std::string& texto) {
    // Exactly 11 kept characters select the CPF check, as for "123.456.789-09"; any other length
    // goes to the CNPJ check.
    const std::string numeros = SomenteNumerosCNPJ(texto);
    return numeros.size() == 11 ? ErroCPF(numeros) : ErroCNPJ(numeros);
}

} // namespace

void ConferirContratoContratante(DataSet& c) {
    const std::size_t numero = caracteres(aparado(c.field("CONTRATO_NUMERO")));
    const mdfe::Decimal valor = c.field("CONTRATO_VALOR").asDecimal();
    // Nothing filled means no contract, which passes. Any part filled demands a number of at least
    // 2 characters and a positive value.
    if (numero == 0 && valor.isZero()) return;
    exigir(numero >= 2 && valor > mdfe::Decimal(0), kMsgContratoIncompleto);
}

void ConferirLinhaPagamento(DataSet& p) {
    const std::string documento = aparado(p.field("CNPJCPF"));
    const std::string estrangeiro = aparado(p.field("ID_ESTRANGEIRO"));
    exigir(!documento.empty() || !estrangeiro.empty(), kMsgPagadorAusente);
    // When both are given, only the CPF/CNPJ is checked and the foreign identification is ignored.
    if (!documento.empty()) {
        const std::string erro = erroDocumento(documento);
        exigir(erro.empty(), erro);
    } else {
        exigir(caracteres(estrangeiro) >= 5 && estrangeiro.find(' ') == std::string::npos,
               kMsgEstrangeiroInvalido);
    }
    const mdfe::Decimal contrato = p.field("VALOR_CONTRATO").asDecimal();
    exigir(contrato > mdfe::Decimal(0), kMsgValorContrato);
    // An advance equal to the contract value passes; only a larger one fails.
    exigir(!(p.field("VALOR_ADIANTAMENTO").asDecimal() > contrato), kMsgAdiantamentoMaior);

    // Bank counts as a form when either the bank code or the agency is filled, so an agency alone
    // still reaches the bank-and-agency check.
    const bool banco = !aparado(p.field("BANCO")).empty() || !aparado(p.field("AGENCIA")).empty();
    const std::string instituicao = aparado(p.field("CNPJ_IPEF"));
    const std::string pix = aparado(p.field("PIX"));
    // Each of bank, institution CNPJ and PIX adds one: 0 gets the missing-form message, and 2 or 3
    // get the duplicate-form message.
    const int formas = int(banco) + int(!instituicao.empty()) + int(!pix.empty());
    exigir(formas > 0, kMsgFormaRecebimentoAusente);
    exigir(formas == 1, kMsgFormaRecebimentoDupla);
    if (banco) {
        const std::size_t codigo = caracteres(aparado(p.field("BANCO")));
        exigir(codigo >= 3 && codigo <= 5 && !aparado(p.field("AGENCIA")).empty(),
               kMsgBancoAgencia);
    } else if (!instituicao.empty()) {
        const std::string erro = ErroCNPJ(SomenteNumerosCNPJ(instituicao));
        exigir(erro.empty(), erro);
    } else {
        exigir(caracteres(pix) >= 2, kMsgPixInvalido);
    }
}

void ConferirComponentePagamento(DataSet& c) {
    exigir(c.field("VALOR").asDecimal() > mdfe::Decimal(0), kMsgComponenteValor);
    // A null type is not "Outros", so no description is demanded.
    if (!c.field("ID_TIPO").isNull() && c.field("ID_TIPO").asInt64() == kComponenteOutros) {
        exigir(caracteres(aparado(c.field("DESCRICAO"))) >= 2, kMsgComponenteOutros);
    }
}

void ConferirParcelaPagamento(DataSet& parcela, const DataSet& pagamento) {
    exigir(pagamento.field("ID_FORMA_PAGAMENTO").asInt64() == kFormaPagamentoAPrazo,
           kMsgParcelaSoAPrazo);
    const std::int64_t numero = parcela.field("PARCELA").asInt64();
    exigir(numero >= 1 && numero <= 999 && !parcela.field("VENCIMENTO").isNull() &&
               parcela.field("VALOR").asDecimal() > mdfe::Decimal(0),
           kMsgParcelaInvalida);
}

void ConferirPagamento(const DataSet& pagamento, const DataSet& componentes,
                       const DataSet& parcelas) {
    // An inactive components set counts as having no rows.
    exigir(componentes.active() && !componentes.isEmpty(), kMsgSemComponente);
    const bool aPrazo =
        pagamento.field("ID_FORMA_PAGAMENTO").asInt64() == kFormaPagamentoAPrazo;
    // An inactive instalments set likewise counts as none, so a cash payment whose instalments set
    // is closed passes.
    const bool temParcelas = parcelas.active() && !parcelas.isEmpty();
    exigir(aPrazo || !temParcelas, kMsgParcelaSoAPrazo);
    exigir(!aPrazo || temParcelas, kMsgSemParcela);
}

} // namespace varmet::data
