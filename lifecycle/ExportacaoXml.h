#pragma once

// The period's XML for the accounting office: every manifest of the current company that the
// authority authorised in a period (authorised, closed, and cancelled ones with their
// cancellation event) written as files, optionally with their DAMDFE PDFs, packed into a ZIP
// chosen by the operator and e-mailed. The confirm handler of the export dialog.
//
// Only a ZIP written by the same run, with every document written and packed, is mailed: a
// failure, a cancelled file dialog or a period with nothing to export ends the run with a
// message saying why, and nothing is sent.

#include "engine/DAMDFeClass.h"
#include "mdfe/DateTime.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varmet::config {
class Andamento;
}
namespace varmet::data {
class TdtmMDFE;
class TEmitenteClass;
} // namespace varmet::data
namespace varmet::engine {
class TMotorMDFe;
}

namespace varmet::lifecycle {

inline constexpr const char* kMsgPeriodoIncorreto =
    "Atenção!!! O Periodo foi informado icorretamente, verifique e tente novamente!";
inline constexpr const char* kMsgSemRegistrosPeriodo =
    "Aviso!!! Registros nao localizados pra o Periodo informado, verifique e tente novamente!";
inline constexpr const char* kMsgEmailNaoConfigurado =
    "Servidor de E-Mail não configurado, favor conferir.";
inline constexpr const char* kMsgErroGeracaoArquivos =
    "Ocorreu o seguinte erro ao efetuar a geração dos arquivos:";
inline constexpr const char* kMsgErroGravarDocumentos =
    "Ocorreu o seguinte erro ao gravar os documentos do período:";
inline constexpr const char* kMsgPdfNaoGerado =
    "Estão no arquivo sem o DAMDFE (PDF), pois o XML não pôde ser lido:";
inline constexpr const char* kMsgErroEnviarEmailContabil =
    "Ocorreu o seguinte erro ao enviar o e-mail ao escritório contábil:";
inline constexpr const char* kMsgEmailNaoEnviado = "O e-mail não foi enviado.";
inline constexpr const char* kMsgArquivoNaoEscolhido =
    "Nenhum arquivo foi escolhido para gravar os documentos: o e-mail não foi enviado.";
inline constexpr const char* kMsgNadaExportado =
    "Nenhum MDF-e do período pôde ser exportado; o e-mail não foi enviado:";
inline constexpr const char* kMsgNaoIncluidos = "Não foram incluídos no arquivo:";
inline constexpr const char* kMsgExportacaoInterrompida =
    "Exportação interrompida pelo operador.";
inline constexpr const char* kMotivoSemProtocolo =
    "sem o protocolo de autorização gravado (use \"Consultar Situação\" para obtê-lo)";
inline constexpr const char* kMotivoSemEventoCancelamento =
    "cancelado sem o arquivo do evento de cancelamento (use \"Consultar Situação\" para obtê-lo)";

struct Periodo {
    mdfe::DateTime inicial; // dates (no time), both inclusive
    mdfe::DateTime final;
};
// The calendar month that holds the day 30 days before `hoje`.
Periodo PeriodoPadrao(mdfe::DateTime hoje);
// The CNPJ's letters and digits + "_XML_" + "yyyymmdd" + "_" + "yyyymmdd".
std::string NomeZipProposto(const std::string& cnpj, const Periodo& periodo);
std::vector<std::string> CorpoEmailContabilidade(const data::TEmitenteClass& empresa,
                                                 const Periodo& periodo);

// One manifest of the period as stored (authorised "E", closed "F" or cancelled "C").
struct DocumentoPeriodo {
    int idMdfe = 0;
    int idSerie = 0;
    std::string situacao;
    std::string chave;           // XML_CHAVE
    std::string xmlProtocolo;    // XML_STRING_PROTOCOLO: the document with its protocol
    std::string xmlCancelamento; // XML_CANC_STRING: the cancellation event as recorded
    std::string cancProtocolo;   // XML_CANC_PROTOCOLO
};

// What the export writes for a manifest: key + "-procMDFe.xml" with the document and its
// protocol, and for a cancelled one the event's Id digits + "-procEventoMDFe.xml" with the
// cancellation event; or, in `motivo`, why it is left out (no stored protocol, no cancellation
// event). A key that cannot name a file raises.
struct ArquivosDocumento {
    std::string nomeXml, xml;
    std::string nomeEvento, evento; // cancelled manifests only
    std::string motivo;             // not empty: nothing is written
};
ArquivosDocumento ArquivosDoDocumento(const DocumentoPeriodo& documento);

struct OpcoesExportacao {
    std::string destinatario;
    Periodo periodo;
    bool anexarPdf = false;
    bool confirmacaoLeitura = false;
};

class TExportacaoXml {
public:
    // The file dialog: given the proposed name, the chosen path, or nothing when cancelled.
    using EscolherArquivo = std::function<std::optional<std::string>(const std::string&)>;

    // The PDFs are drawn by the export's own engine and DAMDFE component (the program's report
    // component; none: no PDF can be made), both with their built-in settings.
    explicit TExportacaoXml(data::TdtmMDFE& dtm,
                            std::unique_ptr<engine::TDAMDFeClass> damdfe = nullptr);
    ~TExportacaoXml();
    TExportacaoXml(const TExportacaoXml&) = delete;
    TExportacaoXml& operator=(const TExportacaoXml&) = delete;

    // Confirm: raises for a reversed period, an empty recipient or a period without
    // manifests. Writes the documents in a new private work folder (reporting each), asks for
    // the ZIP file, packs them (the archive replaces the chosen file in one step: a failed run
    // leaves a former file as it was) and mails it, the blocking parts through
    // andamento.executar. Every other outcome is shown as a message; true when the e-mail went.
    // The work folder is removed in every case.
    bool Enviar(const OpcoesExportacao& opcoes, const EscolherArquivo& escolher,
                config::Andamento& andamento);
    bool Enviar(const OpcoesExportacao& opcoes, const EscolherArquivo& escolher);

    // The last ZIP this export wrote (empty until one was written).
    const std::string& ArquivoZip() const { return zip_; }
    // The last run's work folder (already removed).
    const std::string& PastaTrabalho() const { return trabalho_; }
    engine::TMotorMDFe& Motor() { return *motor_; }

private:
    std::vector<DocumentoPeriodo> LerDocumentos(const Periodo& periodo);
    bool GravarDocumentos(const OpcoesExportacao& opcoes,
                          const std::vector<DocumentoPeriodo>& documentos,
                          const std::string& pasta, config::Andamento& andamento,
                          std::vector<std::string>& naoIncluidos, std::vector<std::string>& semPdf);
    void GravarPdf(const DocumentoPeriodo& documento, const std::string& pasta);
    bool EnviarEmail(const OpcoesExportacao& opcoes, const std::string& zip,
                     config::Andamento& andamento);

    data::TdtmMDFE& dtm_;
    std::unique_ptr<engine::TMotorMDFe> motor_;
    std::unique_ptr<engine::TDAMDFeClass> damdfe_;
    std::string zip_;
    std::string trabalho_;
};

} // namespace varmet::lifecycle
