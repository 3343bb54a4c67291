#pragma once

// The manifest operations of the maintenance list, without the window: what each situation
// allows, the situation query of a stored manifest and the service-status check. The screen
// calls them on the list's current row and reopens the list after a change.

#include "config/Dialogos.h"

#include <string>

namespace varmet::data {
class TdtmMDFE;
}
namespace varmet::engine {
class TMDFeStatusServico;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgXmlNaoEncontrado =
    "XML da Manifesto Eletrônico não foi encontrado.";
inline constexpr const char* kXMotivoAutorizado = "100 - Autorizado o uso do MDF-e";
inline constexpr const char* kXMotivoCanceladoConsulta = "101 - Cancelamento de MDF-e homologado";
inline constexpr const char* kMsgConsultaNaoConfirmada =
    "A consulta não confirmou a situação do MDF-e.";

// The list's caption of a stored situation ("E" → "Autorizado", ...; unknown: empty).
std::string DescricaoSituacao(const std::string& situacao);

// What the operator may do on the current row (situation trimmed).
struct AcoesManutencao {
    bool alterar = false, excluir = false, enviar = false; // "A"
    bool cancelar = false, encerrar = false;               // "E"
    bool visualizar = false, imprimir = false;             // any row
    bool consultar = false;                                // "E", "F", "C"
    bool exportarPdf = false, exportarXml = false;         // "E", "F"
    bool operator==(const AcoesManutencao&) const = default;
};
AcoesManutencao AcoesPorSituacao(bool temLinha, const std::string& situacao);

// A message for the operator, shown by the caller once the list is reopened.
struct Aviso {
    std::string texto;
    std::string titulo;
    config::Icone icone = config::Icone::Informacao;
};
void Mostrar(data::TdtmMDFE& dtm, const Aviso& aviso);

// The situation query of the row (manifest idMdfe of series idSerie of the current company,
// its stored authorised XML): configures the engine, loads the XML and asks the authority.
// Authorised (100), cancelled (101) and denied (110, 301, 302) answers are stored on the row and
// committed; any other answer stores nothing and gives the error notice. Raises when the XML is
// empty and for the engine's and the database's errors.
struct ResultadoConsulta {
    bool gravado = false;
    int cStat = 0;
    Aviso aviso;
};
ResultadoConsulta ConsultarSituacao(data::TdtmMDFE& dtm, int idMdfe, int idSerie,
                                    const std::string& xmlProtocolo);

// The notice of the service-status answer; and the whole check (configure, ask, show).
Aviso AvisoStatusServico(const engine::TMDFeStatusServico& status);
void ConsultarStatusServico(data::TdtmMDFE& dtm);

} // namespace varmet::lifecycle
