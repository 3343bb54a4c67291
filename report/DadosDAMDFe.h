#pragma once

// What one DAMDFE shows, as texts: computed from the manifest and the component's settings
// before anything is painted, so that tests can read it.

#include "engine/DAMDFeClass.h"
#include "mdfe/DateTime.h"
#include "mdfe/MDFe.h"

#include <array>
#include <string>
#include <vector>

namespace varmet::report {

// Consultation portal of the national MDF-e environment, printed after "Consulte em:".
inline constexpr const char* kPortalConsultaMDFe =
    "https://dfe-portal.svrs.rs.gov.br/MDFe/Consulta";

struct MunicipioDescargaDAMDFe {
    std::string titulo; // "Município de Descarregamento: <name> "
    // Documents in order; even positions go to the left column, odd ones to the right.
    std::vector<std::string> documentos;
};

struct DadosDAMDFe {
    // ---- manifest header (every sheet) ----
    std::string emitente;              // emit.xNome
    std::vector<std::string> endereco; // address, CNPJ/IE, phone and site lines
    std::string qrCode;                // empty: no QR code
    std::string modelo, serie, numero, dataEmissao, ufCarrega, ufDescarga;

    // ---- key and totals (first sheet) ----
    std::string modal;
    std::string rotuloQtdeCTe = "QTDE CT-e", qtdeCTe;
    std::string rotuloQtdeNFe, qtdeNFe;
    std::string rotuloPeso, peso;
    std::string chave; // the 44 characters for the bar code
    std::string chaveFormatada;
    std::string protocolo;
    bool contingencia = false; // the protocol line is the contingency notice, light on black
    std::string consulta = kPortalConsultaMDFe;

    // ---- modal data ----
    mdfe::TModalMDFe tipoModal = mdfe::TModalMDFe::moRodoviario;
    std::vector<std::string> placas, rntrcs;
    std::vector<std::pair<std::string, std::string>> condutores; // CPF, name
    std::vector<std::array<std::string, 3>> valesPedagio;        // payer, supplier, voucher
    std::string responsavelSeguro;                               // "Responsável pelo Seguro - ..."
    std::vector<std::pair<std::string, std::string>> seguros;    // insurer, policy
    std::string codigoEmbarcacao, nomeEmbarcacao;
    std::vector<std::pair<std::string, std::string>> terminaisCarregamento;    // code, name
    std::vector<std::pair<std::string, std::string>> terminaisDescarregamento; // code, name

    // ---- document list ----
    bool relacaoDocumentos = true;
    std::vector<MunicipioDescargaDAMDFe> municipios;

    // ---- observation footer (first sheet) ----
    std::string observacao; // with its line breaks
    std::string mensagem1, mensagem2;
    std::string impressao; // "DATA E HORA DA IMPRESSÃO: ..."
    std::string sistema;   // "Desenvolvido por ..." or empty
};

// agora: the printing time shown in the footer.
DadosDAMDFe MontarDadosDAMDFe(const mdfe::TMDFe& m, const engine::TMotorMDFeDAMDFeClass& conf,
                              const mdfe::DateTime& agora);

} // namespace varmet::report
