// The period's XML for the accounting office.

#include "lifecycle/ExportacaoXml.h"

#include "config/Andamento.h"
#include "config/Dialogos.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/Mascaras.h"
#include "engine/DAMDFeClass.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "engine/TextoManifesto.h"
#include "lifecycle/Email.h"
#include "mdfe/ErroMDFe.h"
#include "mdfe/TextoXml.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace varmet::lifecycle {

namespace {

// Trims spaces, tabs, CR and LF from both ends. An empty or all-blank string gives an empty
// string; for example "  ab \r\n" gives "ab".
std::string Aparar(const std::string& s) {
    const auto i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return {};
    // The length runs from the first non-blank to the last non-blank character. For " ab ", i is 1
    // and the last is 2, so substr(1, 2) gives "ab".
    return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

// An access key names files: letters and digits only, so that a stored value cannot lead a
// file elsewhere.
std::string NomeSeguro(const std::string& chave) {
    // The key is trimmed first, so blanks padding a stored column do not reject it, and the
    // trimmed value is what names the files.
    const std::string c = Aparar(chave);
    if (c.empty())
        throw std::runtime_error("Chave de acesso não informada.");
    // Any character other than a letter or digit, such as a slash, dot or dash, rejects the whole
    // key instead of being filtered out. The cast to unsigned char keeps isalnum defined for bytes
    // above 127.
    for (const char ch : c) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            throw std::runtime_error("Chave de acesso inválida: " + c);
    }
    return c;
}

// The value of attribute `nome` in the first start tag `tag` found from `de`; empty when absent.
std::string Atributo(const std::string& xml, const std::string& tag, const std::string& nome,
                     std::size_t de = 0) {
    // The start tag is found by its prefix. The attribute must then lie before the first '>' after
    // it, so an attribute belonging to a later element is never taken.
    const auto ini = xml.find("<" + tag, de);
    if (ini == std::string::npos)
        return {};
    const auto fimTag = xml.find('>', ini);
    const auto atr = xml.find(" " + nome + "=\"", ini);
    if (atr == std::string::npos || atr > fimTag)
        return {};
    // Skips the space, the name, the '=' and the opening quote: nome.size() + 3 characters. With
    // nome "Id" the value starts 5 characters after atr.
    const auto valor = atr + nome.size() + 3;
    const auto aspas = xml.find('"', valor);
    return aspas == std::string::npos ? std::string() : xml.substr(valor, aspas - valor);
}

// The cancellation event (a procEventoMDFe of type 110111 holding the signed event) in what was
// recorded for the manifest: the event itself, or the situation query's answer carrying it.
// An event cut out of an answer gets the MDF-e namespace it inherited there.
std::string EventoCancelamento(const std::string& texto) {
    static const std::string kFim = "</procEventoMDFe>";
    // Each procEventoMDFe start is tried in order. Searching from pos + 1 moves on to the next
    // occurrence when a candidate is rejected.
    for (auto pos = texto.find("<procEventoMDFe"); pos != std::string::npos;
         pos = texto.find("<procEventoMDFe", pos + 1)) {
        // The first closing tag after the start ends the candidate. Without one, no complete event
        // can follow, so the search stops.
        const auto fim = texto.find(kFim, pos);
        if (fim == std::string::npos)
            break;
        std::string evento = texto.substr(pos, fim + kFim.size() - pos);
        // Skips events of other types and any procEventoMDFe that does not hold the signed
        // eventoMDFe.
        if (evento.find("<tpEvento>110111</tpEvento>") == std::string::npos ||
            evento.find("<eventoMDFe") == std::string::npos)
            continue;
        // evento begins with "<procEventoMDFe", so strlen of that text is the offset just after
        // the tag name. That is where the namespace attribute goes.
        if (Atributo(evento, "procEventoMDFe", "xmlns").empty())
            evento.insert(std::strlen("<procEventoMDFe"),
                          std::string(" xmlns=\"") + engine::kNameSpaceMDFe + "\"");
        return evento;
    }
    return {};
}

// mkdtemp: a folder of that prefix that did not exist, readable by its owner only.
fs::path PastaPrivada(const fs::path& prefixo) {
    // mkdtemp replaces the six X's in place, so afterwards modelo holds the path of the folder it
    // created, and that path is returned.
    std::string modelo = prefixo.string() + "XXXXXX";
    if (::mkdtemp(modelo.data()) == nullptr)
        throw std::runtime_error("Não foi possível criar a pasta de trabalho em " +
                                 prefixo.parent_path().string() + ".");
    return modelo;
}

void GravarArquivo(const fs::path& caminho, const std::string& conteudo) {
    // trunc replaces any earlier content. Closing before the check makes errors raised while
    // flushing at close count as failures.
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f << conteudo;
    f.close();
    if (!f)
        throw std::runtime_error("Não foi possível gravar o arquivo " + caminho.string());
}

// While the handle is still owned, any throw before zip_close abandons the archive through
// zip_discard instead of writing it.
struct ZipDescartar {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// libzip reports a fraction from 0 to 1, scaled here to thousandths: 0.257 becomes 257 of 1000.
void InformarZip(zip_t*, double parte, void* andamento) {
    static_cast<config::Andamento*>(andamento)->avancar(static_cast<std::int64_t>(parte * 1000),
                                                        1000);
}

// A non-zero return asks libzip to stop. zip_close then fails, and the message chosen below
// becomes the interruption one.
int ZipCancelado(zip_t*, void* andamento) {
    return static_cast<config::Andamento*>(andamento)->cancelado() ? 1 : 0;
}

// Packs every file of `pasta` under the folder name "MDFE" (deflate) into `destino`. The
// library writes a temporary file beside the destination and renames it over the destination
// when the archive is complete: a failure leaves the former file untouched. Runs on a worker
// thread: files and libzip only.
void Compactar(const fs::path& pasta, const std::string& destino, config::Andamento& andamento) {
    const std::string falha = "Não foi possível gravar o arquivo compactado " + destino +
                              ": verifique se a pasta existe e se há espaço e permissão de "
                              "gravação nela.";
    int erro = 0;
    // ZIP_TRUNCATE makes an existing archive at destino start empty instead of gaining entries.
    // Only a null handle is checked; erro is not read.
    std::unique_ptr<zip_t, ZipDescartar> z(
        zip_open(destino.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro));
    if (!z)
        throw std::runtime_error(falha);
    std::vector<fs::path> arquivos;
    // Only regular files directly in the folder are taken; subfolders are not walked.
    for (const auto& entrada : fs::directory_iterator(pasta)) {
        if (entrada.is_regular_file())
            arquivos.push_back(entrada.path());
    }
    // An archive without entries is not written at all (and would take the chosen file away).
    if (arquivos.empty())
        throw std::runtime_error("Nenhum documento foi gravado para compactar.");
    // Sorting makes the entry order follow the path names, the same on every run.
    std::sort(arquivos.begin(), arquivos.end());
    for (const fs::path& arquivo : arquivos) {
        zip_source_t* fonte = zip_source_file(z.get(), arquivo.c_str(), 0, 0);
        if (fonte == nullptr)
            throw std::runtime_error("Não foi possível ler o documento " + arquivo.string());
        const std::string nome = "MDFE/" + arquivo.filename().string();
        const zip_int64_t indice =
            zip_file_add(z.get(), nome.c_str(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // If the add fails, the source still belongs to this code and is freed here. Once added,
        // the archive owns it.
        if (indice < 0) {
            zip_source_free(fonte);
            throw std::runtime_error(falha);
        }
        // Compression flags 0 select libzip's default deflate level.
        if (zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE,
                                     0) != 0)
            throw std::runtime_error(falha);
    }
    // The callbacks are registered after all entries are added, because the writing itself happens
    // in zip_close. The 0.01 precision reports about every 1%.
    zip_register_progress_callback_with_state(z.get(), 0.01, InformarZip, nullptr, &andamento);
    zip_register_cancel_callback_with_state(z.get(), ZipCancelado, nullptr, &andamento);
    // The message depends on whether the failure came from the user cancelling.
    if (zip_close(z.get()) != 0)
        throw std::runtime_error(andamento.cancelado() ? kMsgExportacaoInterrompida : falha);
    // After a successful zip_close the handle is already freed, so the deleter must not discard it
    // again.
    z.release(); // closed: nothing left to discard
}

// Builds the label used in lists of skipped documents, for example "MDF-e 12, série 1 (chave …)".
std::string Descricao(const DocumentoPeriodo& d) {
    return "MDF-e " + std::to_string(d.idMdfe) + ", série " + std::to_string(d.idSerie) +
           " (chave " + Aparar(d.chave) + ")";
}

// Removes the work folder when the run ends, however it ends.
struct RemoverPasta {
    fs::path pasta;
    // Removal errors are ignored. An empty path means the folder was never created.
    ~RemoverPasta() {
        std::error_code ignorado;
        if (!pasta.empty())
            fs::remove_all(pasta, ignorado);
    }
};

// The mail component reports to the run's progress while it sends.
struct ProgressoDoEnvio {
    engine::TMotorMailSMTP& mail;
    // Attaches the run's progress while this guard lives. The destructor detaches it so the mail
    // component never points at an Andamento that has gone out of scope. Copying is disabled so
    // the detach happens exactly once.
    ProgressoDoEnvio(engine::TMotorMailSMTP& m, config::Andamento& a) : mail(m) {
        mail.Progresso = &a;
    }
    ~ProgressoDoEnvio() { mail.Progresso = nullptr; }
    ProgressoDoEnvio(const ProgressoDoEnvio&) = delete;
    ProgressoDoEnvio& operator=(const ProgressoDoEnvio&) = delete;
};

} // namespace

// Returns the whole calendar month containing the day 30 days before hoje. On the 15th, that day
// falls in the previous month, so the period runs from day 1 to the last day of that month. On the
// 31st of a 31-day month, 30 days back is the 1st of the same month, so the current month is
// returned.
Periodo PeriodoPadrao(mdfe::DateTime hoje) {
    const mdfe::DateTime d = hoje.date().addDays(-30);
    const mdfe::DateTime inicio = mdfe::DateTime::fromParts(d.year(), d.month(), 1);
    // Start plus one month minus one day gives the month's last day for any length from 28 to 31.
    return {inicio, inicio.addMonths(1).addDays(-1)};
}

// Keeps only the letters and digits of the CNPJ. "12.345.678/0001-90" becomes
// "12345678000190_XML_" followed by the start and end dates as yyyymmdd, joined by "_".
std::string NomeZipProposto(const std::string& cnpj, const Periodo& periodo) {
    // A CNPJ stored with its punctuation would put a folder separator ("/") into the name.
    std::string nome;
    for (const char c : cnpj) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            nome.push_back(c);
    }
    return nome + "_XML_" + periodo.inicial.format("yyyymmdd") + "_" +
           periodo.final.format("yyyymmdd");
}

// Returns the message lines without line ends; EnviarEmail joins them with CRLF.
std::vector<std::string> CorpoEmailContabilidade(const data::TEmitenteClass& empresa,
                                                 const Periodo& periodo) {
    return {
        "Prezados,",
        "",
        "O Anexo contem os arquivos XML dos documentos emitidos no periodo de: " +
            periodo.inicial.format("dd/mm/yyyy") + " - " + periodo.final.format("dd/mm/yyyy"),
        "Emitente: " + empresa.RAZAO_SOCIAL,
        "CNPJ: " + data::FormatarCPFCNPJ(empresa.CNPJ),
        "Tipo: Manifesto de Documentos Eletrônico",
        "",
        "",
        "Atenciosamente,",
        "",
        empresa.RAZAO_SOCIAL,
        data::FormatarTelefone(empresa.TELEFONE),
        "",
        "",
        "",
        std::string(30, '-'),
        "Enviado automaticamente por: Nome do meu Sistema!",
        "",
        "",
    };
}

// A key with forbidden characters throws here, and GravarDocumentos' catch then stops the whole
// export. A missing protocol or cancellation event only sets motivo, and the document is listed as
// not included.
ArquivosDocumento ArquivosDoDocumento(const DocumentoPeriodo& d) {
    const std::string chave = NomeSeguro(d.chave);
    ArquivosDocumento a;
    // Both the mdfeProc wrapper and the protMDFe authorisation must be present; otherwise the
    // document is left out.
    if (d.xmlProtocolo.find("<mdfeProc") == std::string::npos ||
        d.xmlProtocolo.find("<protMDFe") == std::string::npos) {
        a.motivo = kMotivoSemProtocolo;
        return a;
    }
    // Only situation "C" requires and adds the cancellation event. "E" and "F" export the protocol
    // XML alone.
    if (Aparar(d.situacao) == "C") {
        const std::string evento = EventoCancelamento(d.xmlCancelamento);
        // The Id is searched from the eventoMDFe start, so it is the Id of the signed event's
        // infEvento. Only its digits name the event file.
        const std::string id = mdfe::DigitsOnly(
            Atributo(evento, "infEvento", "Id", evento.find("<eventoMDFe")));
        if (evento.empty() || id.empty()) {
            a.motivo = kMotivoSemEventoCancelamento;
            return a;
        }
        a.nomeEvento = id + "-procEventoMDFe.xml";
        // The event file gets a trailing CRLF, like the main XML below.
        a.evento = engine::ComDeclaracaoUtf8(evento) + "\r\n";
    }
    a.nomeXml = chave + "-procMDFe.xml";
    a.xml = d.xmlProtocolo + "\r\n";
    return a;
}

// The engine is always created here. The DAMDFE component is optional and, when given, is attached
// to the engine so ImprimirPDF has it to print with.
TExportacaoXml::TExportacaoXml(data::TdtmMDFE& dtm, std::unique_ptr<engine::TDAMDFeClass> damdfe)
    : dtm_(dtm), motor_(std::make_unique<engine::TMotorMDFe>()), damdfe_(std::move(damdfe)) {
    if (damdfe_)
        motor_->SetDAMDFE(damdfe_.get());
}

TExportacaoXml::~TExportacaoXml() {
    // Detaches the component so the engine is left holding no pointer to it while the members are
    // destroyed.
    motor_->SetDAMDFE(nullptr);
}

bool TExportacaoXml::Enviar(const OpcoesExportacao& opcoes, const EscolherArquivo& escolher) {
    // Runs the full export with a config::AndamentoDireto as its progress.
    config::AndamentoDireto direto;
    return Enviar(opcoes, escolher, direto);
}

// The steps run in a fixed order: validate, read, private folder, write documents, choose the
// file, compress, mail, summary. The three input checks throw before any folder or dialog exists;
// every later failure shows a dialog and returns false.
bool TExportacaoXml::Enviar(const OpcoesExportacao& opcoes, const EscolherArquivo& escolher,
                            config::Andamento& andamento) {
    // The two ends are compared by date only, so equal dates give a single-day period.
    if (opcoes.periodo.inicial.date() > opcoes.periodo.final.date())
        throw std::runtime_error(kMsgPeriodoIncorreto);
    if (Aparar(opcoes.destinatario).empty())
        throw std::runtime_error(kMsgDestinatarioNaoInformado);
    const std::vector<DocumentoPeriodo> documentos = LerDocumentos(opcoes.periodo);
    if (documentos.empty())
        throw std::runtime_error(kMsgSemRegistrosPeriodo);

    config::Dialogos& dialogos = dtm_.dialogos();
    // Returns false so each failure site can simply "return erro(...)".
    const auto erro = [&dialogos](const char* inicio, const std::string& texto) {
        dialogos.mensagem(std::string(inicio) + "\r\n" + texto + "\r\n\r\n" + kMsgEmailNaoEnviado,
                          "Erro", config::Icone::Erro);
        return false;
    };
    // Declared before any return so the work folder is removed on every exit path, including after
    // a successful send.
    RemoverPasta limpeza;
    std::vector<std::string> naoIncluidos;
    std::vector<std::string> semPdf; // documents whose XML is packed but cannot be read
    fs::path documentosPasta;
    try {
        // A new private folder in the shared temporary folder: a name fixed in advance could be
        // taken there by another user.
        limpeza.pasta = PastaPrivada(
            fs::temp_directory_path() / ("VBS_DIR_" + dtm_.Agora().format("yymmddhhnnss") + "_"));
        trabalho_ = limpeza.pasta.string();
        documentosPasta = limpeza.pasta / "MDFE";
        fs::create_directory(documentosPasta);
    } catch (const std::exception& e) {
        return erro(kMsgErroGeracaoArquivos, e.what());
    }
    if (!GravarDocumentos(opcoes, documentos, documentosPasta.string(), andamento, naoIncluidos,
                          semPdf))
        return false;
    // When every document was skipped, there is nothing to pack (Compactar would refuse an empty
    // folder), so all the reasons are listed instead.
    if (naoIncluidos.size() == documentos.size()) {
        std::string texto = kMsgNadaExportado;
        for (const std::string& linha : naoIncluidos)
            texto += "\r\n" + linha;
        dialogos.mensagem(texto, "Aviso!", config::Icone::Aviso);
        return false;
    }

    const std::optional<std::string> escolhido =
        escolher(NomeZipProposto(dtm_.emitente().CNPJ, opcoes.periodo));
    // A nullopt or blank name means no file was chosen, and the run stops before compressing.
    if (!escolhido || Aparar(*escolhido).empty()) {
        dialogos.mensagem(kMsgArquivoNaoEscolhido, "Aviso!", config::Icone::Aviso);
        return false;
    }
    try {
        andamento.etapa("Compactando os documentos...");
        andamento.executar([&] { Compactar(documentosPasta, *escolhido, andamento); });
        // zip_ is set only when Compactar returned without throwing.
        zip_ = *escolhido;
    } catch (const std::exception& e) {
        return erro(kMsgErroGeracaoArquivos, e.what());
    }

    // Checked again after compressing, so a cancelled run never sends the mail.
    if (andamento.cancelado())
        return erro(kMsgErroGeracaoArquivos, kMsgExportacaoInterrompida);
    if (!EnviarEmail(opcoes, *escolhido, andamento))
        return false;
    std::string texto = kMsgEnviadoComSucessoEmail;
    if (!naoIncluidos.empty()) {
        texto += std::string("\r\n\r\n") + kMsgNaoIncluidos;
        for (const std::string& linha : naoIncluidos)
            texto += "\r\n" + linha;
    }
    if (!semPdf.empty()) {
        texto += std::string("\r\n\r\n") + kMsgPdfNaoGerado;
        for (const std::string& linha : semPdf)
            texto += "\r\n" + linha;
    }
    // The information icon is used only when no document was skipped and every DAMDFE was written.
    dialogos.mensagem(texto, "E-Mail",
                      naoIncluidos.empty() && semPdf.empty() ? config::Icone::Informacao
                                                             : config::Icone::Aviso);
    return true;
}

std::vector<DocumentoPeriodo> TExportacaoXml::LerDocumentos(const Periodo& periodo) {
    data::DataSet qry(dtm_.dtmDefault().cnx_BD, "qryXML_MDFE");
    // Takes the company's manifests in situations E, F and C whose emission date falls in the
    // period, both ends included, ordered by series and then number.
    qry.setSql("SELECT ID_MDFE, ID_SERIE, ID_SITUACAO, XML_CHAVE, XML_STRING_PROTOCOLO, "
               "XML_CANC_STRING, XML_CANC_PROTOCOLO FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA AND "
               "ID_SITUACAO IN ('E', 'F', 'C') AND CAST(DATAHORA_EMISSAO AS DATE) BETWEEN "
               "CAST(:I AS DATE) AND CAST(:F AS DATE) ORDER BY ID_SERIE, ID_MDFE");
    qry.setParam("ID_EMPRESA", dtm_.emitente().ID);
    qry.setParam("I", periodo.inicial.date());
    qry.setParam("F", periodo.final.date());
    qry.open();
    std::vector<DocumentoPeriodo> documentos;
    for (qry.first(); !qry.eof(); qry.next()) {
        // The values are listed in DocumentoPeriodo's member order, which is how aggregate
        // initialisation assigns them; the two orders must stay aligned.
        documentos.push_back({static_cast<int>(qry.field("ID_MDFE").asInteger()),
                              static_cast<int>(qry.field("ID_SERIE").asInteger()),
                              qry.field("ID_SITUACAO").asString(),
                              qry.field("XML_CHAVE").asString(),
                              qry.field("XML_STRING_PROTOCOLO").asString(),
                              qry.field("XML_CANC_STRING").asString(),
                              qry.field("XML_CANC_PROTOCOLO").asString()});
    }
    qry.close();
    return documentos;
}

bool TExportacaoXml::GravarDocumentos(const OpcoesExportacao& opcoes,
                                      const std::vector<DocumentoPeriodo>& documentos,
                                      const std::string& pasta, config::Andamento& andamento,
                                      std::vector<std::string>& naoIncluidos,
                                      std::vector<std::string>& semPdf) {
    andamento.etapa(opcoes.anexarPdf ? "Gravando os documentos e os DAMDFE do período..."
                                     : "Gravando os documentos do período...");
    const auto total = static_cast<std::int64_t>(documentos.size());
    std::int64_t feitos = 0;
    try {
        for (const DocumentoPeriodo& d : documentos) {
            // Cancellation is checked before each document. The thrown message reaches the catch
            // below and is shown as a write error.
            if (andamento.cancelado())
                throw std::runtime_error(kMsgExportacaoInterrompida);
            // Progress is reported before each document is processed, so the first reports 0 of
            // total. The call after the loop reports total of total.
            andamento.avancar(feitos++, total);
            const ArquivosDocumento a = ArquivosDoDocumento(d);
            if (!a.motivo.empty()) {
                naoIncluidos.push_back(Descricao(d) + ": " + a.motivo);
                continue;
            }
            GravarArquivo(fs::path(pasta) / a.nomeXml, a.xml);
            if (!a.nomeEvento.empty())
                GravarArquivo(fs::path(pasta) / a.nomeEvento, a.evento);
            // Only ErroMDFe is caught per document. Other exceptions from GravarPdf, such as a
            // missing component or unreadable XML, abort the whole run through the outer catch.
            if (opcoes.anexarPdf) {
                // A document another program stored with a code the layout does not know keeps
                // its XML in the archive; only its DAMDFE is missing.
                try {
                    GravarPdf(d, pasta);
                } catch (const mdfe::ErroMDFe& e) {
                    semPdf.push_back(Descricao(d) + ": " + e.what());
                }
            }
        }
        andamento.avancar(total, total);
    } catch (const std::exception& e) {
        dtm_.dialogos().mensagem(std::string(kMsgErroGravarDocumentos) + "\r\n" + e.what() +
                                     "\r\n\r\n" + kMsgEmailNaoEnviado,
                                 "Erro", config::Icone::Erro);
        return false;
    }
    return true;
}

void TExportacaoXml::GravarPdf(const DocumentoPeriodo& d, const std::string& pasta) {
    if (!damdfe_)
        throw std::runtime_error("Componente DAMDFE não associado.");
    auto& manifestos = motor_->Manifestos();
    // Clearing the list makes ImprimirPDF print this document alone.
    manifestos.Clear();
    if (!manifestos.LoadFromString(d.xmlProtocolo))
        throw std::runtime_error("Não foi possível ler o XML do " + Descricao(d) + ".");
    // The marks of the stored situation, as the manifest list prints them.
    const std::string s = Aparar(d.situacao);
    // All three marks are set before every print, so a print that threw for an earlier document
    // leaves no stale flag behind.
    damdfe_->Cancelada = s == "C";
    damdfe_->Encerrado = s == "F";
    damdfe_->Protocolo = s == "C" ? d.cancProtocolo : std::string();
    // The folder is passed with a trailing separator.
    damdfe_->SetPathPDF(pasta + "/");
    manifestos.ImprimirPDF();
    // Clears the cancellation protocol after printing.
    damdfe_->Protocolo.clear();
}

bool TExportacaoXml::EnviarEmail(const OpcoesExportacao& opcoes, const std::string& zip,
                                 config::Andamento& andamento) {
    config::Dialogos& dialogos = dtm_.dialogos();
    try {
        engine::TMotorMailSMTP& mail = dtm_.MotorMail;
        mail.ConfirmacaoLeitura = opcoes.confirmacaoLeitura;
        mail.Clear();
        // The mail settings are read fresh on each send from the company's configuration row. A
        // company without a row stops with the not-configured message.
        data::DataSet& cfg = dtm_.qryCERTIFICADO_CONFIG;
        cfg.close();
        cfg.setParam("ID_EMPRESA", dtm_.emitente().ID);
        cfg.open();
        if (cfg.eof()) {
            cfg.close();
            throw std::runtime_error(kMsgEmailNaoConfigurado);
        }
        // Each configuration column is trimmed before use.
        const auto texto = [&cfg](const char* coluna) {
            return Aparar(cfg.field(coluna).asString());
        };
        const data::TEmitenteClass& empresa = dtm_.emitente();
        mail.From = Aparar(empresa.EMAIL);
        mail.FromName = empresa.RAZAO_SOCIAL;
        mail.Host = texto("EMAIL_SERVIDOR");
        mail.Username = texto("EMAIL_USUARIO");
        mail.SetPassword(texto("EMAIL_SENHA"));
        mail.Port = texto("EMAIL_PORTA");
        // Each TLS mode is turned on only by the exact value "S".
        mail.STARTTLS = texto("EMAIL_SENHA_TLS") == "S";
        mail.SSLImplicito = texto("EMAIL_SENHA_SEGURA") == "S";
        cfg.close();
        mail.AddAddress(opcoes.destinatario);

        // Plain text: an HTML part left empty would show an empty message in most readers.
        mail.IsHTML = false;
        mail.SetSubject("Arquivos XML.");
        std::string corpo;
        for (const std::string& linha : CorpoEmailContabilidade(empresa, opcoes.periodo))
            corpo += linha + "\r\n";
        mail.SetBody(corpo);
        mail.SetAltBody({});
        mail.AddAttachmentFile(zip);
        andamento.etapa("Enviando o e-mail para " + Aparar(opcoes.destinatario) + "...");
        // The guard attaches the progress for Send alone and detaches it even if Send throws.
        const ProgressoDoEnvio progresso(mail, andamento);
        mail.Send();
        // The wait display is closed on both paths, so it never stays open after a failed send.
        dialogos.fecharEspera();
    } catch (const std::exception& e) {
        dialogos.fecharEspera();
        dialogos.mensagem(std::string(kMsgErroEnviarEmailContabil) + "\r\n\r\n" + e.what(), "Erro",
                          config::Icone::Erro);
        return false;
    }
    return true;
}

} // namespace varmet::lifecycle
