#pragma once

// A stored manifest's situation at the authority, and what keeps an authorisation from being
// lost between the authority and the database: the situation query (also of an open manifest
// whose last attempt left a key), the check before such a manifest is sent again or deleted,
// and the row of a closing the authority already holds (132). None of them needs a window.
//
//   const auto r = lifecycle::ConsultarSituacao(dtm, numero, serie); // stores and commits
//   if (r.gravado) { /* reopen the list on the row */ }
//   lifecycle::Mostrar(dtm, r.aviso);

#include "config/Dialogos.h"

#include <string>

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgXmlNaoEncontrado =
    "XML da Manifesto Eletrônico não foi encontrado.";
inline constexpr const char* kXMotivoAutorizado = "100 - Autorizado o uso do MDF-e";
inline constexpr const char* kXMotivoAutorizadoForaDePrazo =
    "150 - Autorizado o uso do MDF-e, autorização concedida fora de prazo";
inline constexpr const char* kXMotivoCanceladoConsulta = "101 - Cancelamento de MDF-e homologado";
inline constexpr const char* kXMotivoEncerrado = "101 - MDF-e Encerrada";
inline constexpr const char* kMsgConsultaNaoConfirmada =
    "A consulta não confirmou a situação do MDF-e.";
inline constexpr const char* kMsgPodeSerEnviado =
    "O MDF-e não consta na base de dados da SEFAZ e pode ser enviado novamente.";
inline constexpr const char* kMsgJaRegistrado =
    "A chave da tentativa anterior deste MDF-e já consta na SEFAZ: a situação foi gravada e "
    "nenhum novo documento foi enviado.";
inline constexpr const char* kMsgChaveNaoConfirmada =
    "Não foi possível confirmar na SEFAZ a situação da chave da tentativa anterior deste MDF-e. "
    "Para não emitir um segundo documento, nada foi enviado; tente novamente.";
inline constexpr const char* kMsgExclusaoRecusada =
    "O MDF-e não pode ser excluído: a chave da tentativa anterior já consta na SEFAZ.";
inline constexpr const char* kMsgExclusaoNaoConfirmada =
    "O MDF-e não pode ser excluído enquanto a SEFAZ não confirmar que a chave da tentativa "
    "anterior não foi autorizada.";

// A message for the operator; the screen shows it once the list is reopened.
struct Aviso {
    std::string texto;
    std::string titulo;
    config::Icone icone = config::Icone::Informacao;
};
void Mostrar(data::TdtmMDFE& dtm, const Aviso& aviso);

// The MDFE columns the lifecycle decides by (the current company's row).
struct ManifestoArmazenado {
    bool existe = false;
    std::string situacao;     // ID_SITUACAO, trimmed
    std::string chave;        // XML_CHAVE, trimmed: the key of the last attempt
    std::string xml;          // XML_STRING: the signed document of the last attempt
    std::string xmlProtocolo; // XML_STRING_PROTOCOLO: the document with its protocol
    std::string cancProtocolo; // XML_CANC_PROTOCOLO: the cancellation's protocol number
};
ManifestoArmazenado LerManifesto(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

struct ResultadoConsulta {
    bool gravado = false; // the row changed and was committed
    int cStat = 0;
    std::string situacao; // the row's situation afterwards
    Aviso aviso;
};

// The situation query of manifest idMdfe of series idSerie of the current company: configures
// the engine and asks the authority about the row's key. An open manifest ("A") is asked about
// the key of its last attempt with its signed XML_STRING, any other with its XML_STRING_PROTOCOLO.
// The answer is stored and committed:
//   100, 150      → "E", the document wrapped with the answer's protocol (mdfeProc);
//   101           → "C" with the cancellation's protocol and the answer;
//   132           → "F" as a closing stores it, and the closing event when the answer carries
//                   one and the manifest has none recorded;
//   110, 301, 302 → "D".
// 217 (unknown key) changes nothing: an open manifest may then be sent again. Any other answer
// changes nothing and gives the error notice. Raises when the row or its XML is missing, an
// open manifest has no key yet, and for the engine's and the database's errors.
ResultadoConsulta ConsultarSituacao(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

// Before an open manifest is built and sent again: true when it may be (no key was stored, or
// the authority does not know the key: 217). When the authority knows the key its outcome was
// stored by the situation query and shown, and the answer is false: no second document. A query
// that fails raises kMsgChaveNaoConfirmada with its cause. A row that is not open raises.
bool ConferirChaveAntesDeEnviar(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

// Before a manifest is deleted: only an open one may be, and one whose stored key the authority
// knows is refused (its outcome is stored first) or, when the query fails, refused too.
// Raises the operator's message; returns when the deletion may go on.
void ConferirExclusao(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

// Stores what a closing stores (situation "F", status 101, kXMotivoEncerrado) on a row that is
// not closed yet, without committing; true when it changed the row.
bool GravarEncerramento(data::TdtmMDFE& dtm, int idMdfe, int idSerie);

} // namespace varmet::lifecycle
