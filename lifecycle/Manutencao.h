#pragma once

// The manifest operations of the maintenance list, without the window: what each situation
// allows, the situation query of a stored manifest and the service-status check. The screen
// calls them on the list's current row and reopens the list after a change.

#include "lifecycle/Situacao.h"

#include <string>

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::engine {
class TMDFeStatusServico;
}

namespace varmet::lifecycle {

// The list's caption of a stored situation ("E" → "Autorizado", ...; unknown: empty).
std::string DescricaoSituacao(const std::string& situacao);

// What the operator may do on the current row (situation trimmed). temChave: the row has an
// XML_CHAVE, left by an attempt to send it.
struct AcoesManutencao {
    bool alterar = false, excluir = false, enviar = false; // "A"
    bool cancelar = false, encerrar = false;               // "E"
    bool eventosViagem = false; // "E": driver, NF-e and payment inclusion
    bool visualizar = false, imprimir = false;             // any row
    bool consultar = false;                                // "E", "F", "C"; "A" with a key
    bool exportarPdf = false, exportarXml = false;         // "E", "F"
    bool operator==(const AcoesManutencao&) const = default;
};
AcoesManutencao AcoesPorSituacao(bool temLinha, const std::string& situacao,
                                 bool temChave = false);

// The maintenance list: the columns its grid shows and the situation its commands follow,
// never the stored XML texts (each operation reads its own row with LerLinhaManifesto). Rows of
// the current company (parameter ID_EMPRESA) but its default manifest; the screen adds the
// order, and reads kJanelaLista rows at a time as the grid scrolls.
inline constexpr const char* kSqlListaManifestos =
    "select ID_MDFE, ID_SERIE,"
    " case trim(ID_SITUACAO) when 'E' then 'Autorizado' when 'C' then 'Cancelado'"
    " when 'D' then 'Denegado' when 'A' then 'Aberto' when 'F' then 'Encerrado'"
    " else '' end as SITUACAO,"
    " DATAHORA_EMISSAO, XML_CHAVE, ID_SITUACAO"
    " from MDFE where ID_EMPRESA = :ID_EMPRESA and ID_SERIE <> 10000";
inline constexpr const char* kOrdemListaManifestos = " ORDER BY ID_MDFE DESC";
inline constexpr int kJanelaLista = 200;

// The list row an operation acts on.
struct LinhaManifesto {
    int idMdfe = 0;
    int idSerie = 0;
    std::string situacao;
    std::string xmlProtocolo;     // XML_STRING_PROTOCOLO
    std::string xmlCancProtocolo; // XML_CANC_PROTOCOLO
};

// Manifest idMdfe / idSerie of the current company as the database holds it now (another
// workstation may have changed it since the list was read). Raises "MDF-e não encontrado."
// when it is gone.
LinhaManifesto LerLinhaManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

inline constexpr const char* kPerguntaValidar = "Deseja realmente validar a MDF-e ?";

// Transmission of the open manifest idMdfe / idSerie of the current company, without a
// question: when an earlier attempt left a key, the authority is asked about it first and what
// it holds is stored instead of sending a second document (ConferirChaveAntesDeEnviar); then
// configures, builds and transmits (Enviar) with the DAMDFE preview on. Transmission reports
// its own outcome. False when nothing was sent because the earlier key was found.
bool EnviarManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

// "Enviar MDF-e": asks first (false when declined), then EnviarManifesto.
bool TransmitirManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

// Preview (`visualizar`) or print of the row's DAMDFE: an open manifest is built and signed
// for it, an authorised, closed or cancelled one is printed from its stored XML with the marks
// of the row's situation (MarcasDAMDFe: cancelled with the cancellation protocol, closed), a
// denied one prints nothing.
void ImprimirManifesto(data::TdtmMDFE& dtm, const LinhaManifesto& linha, bool visualizar);

// The row's stored XML as a DAMDFE PDF in `pasta` (named after the key by the DAMDFE, with the
// marks of the row's situation), and the stored XML written to `arquivo`. Neither configures
// the engine. Each tells the operator the full name of the file written (AvisoExportacao), which
// the folder rules may have put below the folder chosen, and returns it.
std::string ExportarPDF(data::TdtmMDFE& dtm, const LinhaManifesto& linha, const std::string& pasta);
std::string ExportarXML(data::TdtmMDFE& dtm, const std::string& xmlProtocolo,
                        const std::string& arquivo);
Aviso AvisoExportacao(const std::string& arquivo);

// The notice of the service-status answer; and the whole check (configure, ask, show).
Aviso AvisoStatusServico(const engine::TMDFeStatusServico& status);
void ConsultarStatusServico(data::TdtmMDFE& dtm);

} // namespace varmet::lifecycle
