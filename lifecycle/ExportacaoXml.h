#pragma once

// The period's XML for the accounting office: the authorised manifests of the current company
// issued in a period, written as files (optionally with their DAMDFE PDFs), packed into a ZIP
// chosen by the operator and e-mailed. The confirm handler of the export dialog, which keeps
// the chosen ZIP between runs while it is open.

#include "engine/DAMDFeClass.h"
#include "mdfe/DateTime.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    "O XML dos MDF-e abaixo foi exportado, mas não pôde ser lido e o PDF não foi gerado:";
inline constexpr const char* kMsgErroEnviarEmailContabil =
    "Ocorreu o seguinte erro ao enviar o e-mail ao escritório contábil:";

struct Periodo {
    mdfe::DateTime inicial; // dates (no time), both inclusive
    mdfe::DateTime final;
};
// The calendar month that holds the day 30 days before `hoje`.
Periodo PeriodoPadrao(mdfe::DateTime hoje);
// CNPJ as stored + "_XML_" + "yyyymmdd" + "_" + "yyyymmdd".
std::string NomeZipProposto(const std::string& cnpj, const Periodo& periodo);
std::vector<std::string> CorpoEmailContabilidade(const data::TEmitenteClass& empresa,
                                                 const Periodo& periodo);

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
    // manifests; writing and packing failures, and e-mail failures, are shown as error
    // notices (the e-mail is still tried after a packing failure). The ZIP replaces the chosen
    // file in one step: a failed run leaves the former file as it was.
    void Enviar(const OpcoesExportacao& opcoes, const EscolherArquivo& escolher);

    const std::string& ArquivoZip() const { return zip_; }
    // The last run's work folder (removed after a packed run; kept after a failure or a
    // cancelled file dialog).
    const std::string& PastaTrabalho() const { return trabalho_; }
    engine::TMotorMDFe& Motor() { return *motor_; }

private:
    void GerarArquivos(const OpcoesExportacao& opcoes, const EscolherArquivo& escolher);
    void EnviarEmail(const OpcoesExportacao& opcoes);

    data::TdtmMDFE& dtm_;
    std::unique_ptr<engine::TMotorMDFe> motor_;
    std::unique_ptr<engine::TDAMDFeClass> damdfe_;
    std::string zip_;
    std::string trabalho_;
};

} // namespace varmet::lifecycle
