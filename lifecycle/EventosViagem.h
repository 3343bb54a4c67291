#pragma once

// The events of an authorised manifest on the road: a driver included, NF-e included after the
// authorisation, and the payment of the operation informed. Each checks what the operator gave,
// sends its event through the module's engine and, once the authority registered it (135),
// stores the MDFE_EVENTO row ("COND", "DFE", "PAG") with the manifest's changes in one commit
// and shows the authority's answer. A refused event stores nothing and raises the authority's
// code and reason.
//
//   lifecycle::IncluirCondutor(dtm, xmlAutorizado, {"MARIA DE SOUZA", "123.456.789-09"});

#include <string>
#include <vector>

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::lifecycle {

inline constexpr int kMaximoCondutores = 10;

inline constexpr const char* kMsgNomeCondutor = "Informe o nome do condutor (até 60 caracteres).";
inline constexpr const char* kMsgCondutoresExcedidos =
    "O MDF-e já tem 10 condutores, o máximo permitido.";
inline constexpr const char* kMsgMunicipioCarregamento = "Informe o município de carregamento.";
inline constexpr const char* kMsgSemNFe = "Informe ao menos uma NF-e.";
inline constexpr const char* kMsgMunicipioDescarregamento =
    "Informe o município de descarregamento de cada NF-e.";
inline constexpr const char* kMsgViagens =
    "Informe a quantidade de viagens e o número desta viagem (de 1 até a quantidade, no máximo "
    "99999).";
inline constexpr const char* kMsgSemPagamento = "Informe ao menos um pagamento.";
inline constexpr const char* kMsgEventoRegistrado = "Evento registrado na SEFAZ.";

struct Condutor {
    std::string nome;
    std::string cpf; // with or without punctuation
};

struct NFeIncluida {
    int cMunDescarga = 0;
    std::string chave;
};

struct InclusaoDFe {
    int cMunCarrega = 0;
    std::vector<NFeIncluida> documentos;
};

struct Viagens {
    int quantidade = 0;
    int numero = 0;
};

// "Incluir Condutor": a valid CPF not yet among the manifest's drivers, which hold fewer than
// 10. On registration the driver also joins the manifest's driver list.
void IncluirCondutor(data::TdtmMDFE& dtm, const std::string& xmlAutorizado, const Condutor& c);

// "Incluir DF-e": municipalities of the IBGE table, valid NF-e keys, none given twice nor
// already in the manifest. On registration each NF-e joins the manifest's NF-e list under its
// unloading municipality (added to the manifest when new).
void IncluirDFe(data::TdtmMDFE& dtm, const std::string& xmlAutorizado, const InclusaoDFe& dados);

// "Pagamento da Operação": the trips and the manifest's payments as dtm.tabMDFE_PAGAMENTO (open
// on this manifest through tabMDFE) and its lists hold them, each whole (ConferirPagamento). On
// registration the payments are committed with the event row; a refusal commits nothing and
// leaves the pending payments to the caller.
void InformarPagamento(data::TdtmMDFE& dtm, const std::string& xmlAutorizado, const Viagens& v);

} // namespace varmet::lifecycle
