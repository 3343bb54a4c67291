// The period's XML for the accounting office.

#include "lifecycle/ExportacaoXml.h"

#include "config/Dialogos.h"
#include "data/DataSet.h"
#include "data/DtmDefault.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/Mascaras.h"
#include "engine/DAMDFeClass.h"
#include "engine/Manifestos.h"
#include "engine/MotorMDFe.h"
#include "mdfe/ErroMDFe.h"
#include "lifecycle/Email.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace varmet::lifecycle {

namespace {

std::string Aparar(const std::string& s) {
    const auto i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return {};
    return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

// An access key names files: letters and digits only, so that a stored value cannot lead a
// file elsewhere.
std::string NomeSeguro(const std::string& chave) {
    const std::string c = Aparar(chave);
    if (c.empty())
        throw std::runtime_error("Chave de acesso não informada.");
    for (const char ch : c) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            throw std::runtime_error("Chave de acesso inválida: " + c);
    }
    return c;
}

// mkdtemp: a folder of that prefix that did not exist, readable by its owner only.
fs::path PastaPrivada(const fs::path& prefixo) {
    std::string modelo = prefixo.string() + "XXXXXX";
    if (::mkdtemp(modelo.data()) == nullptr) {
        const int erro = errno;
        throw std::runtime_error("Não foi possível criar a pasta de trabalho " + prefixo.string() +
                                 ": " + std::to_string(erro) + " - " + std::strerror(erro));
    }
    return modelo;
}

void GravarArquivo(const fs::path& caminho, const std::string& conteudo) {
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    f << conteudo;
    f.close();
    if (!f)
        throw std::runtime_error("Não foi possível gravar o arquivo " + caminho.string());
}

struct ZipDescartar {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Packs every file of `pasta` under the folder name "MDFE" (deflate) into `destino`. The
// library writes a temporary file beside the destination and renames it over the destination
// when the archive is complete: a failure leaves the former file untouched.
void Compactar(const fs::path& pasta, const std::string& destino) {
    int erro = 0;
    std::unique_ptr<zip_t, ZipDescartar> z(
        zip_open(destino.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro));
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, erro);
        const std::string texto = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw std::runtime_error("Não foi possível criar o arquivo " + destino + ": " + texto);
    }
    std::vector<fs::path> arquivos;
    for (const auto& entrada : fs::directory_iterator(pasta)) {
        if (entrada.is_regular_file())
            arquivos.push_back(entrada.path());
    }
    // An archive without entries is not written at all (and would take the chosen file away).
    if (arquivos.empty())
        throw std::runtime_error("Nenhum documento foi gravado para compactar.");
    std::sort(arquivos.begin(), arquivos.end());
    for (const fs::path& arquivo : arquivos) {
        zip_source_t* fonte = zip_source_file(z.get(), arquivo.c_str(), 0, 0);
        if (fonte == nullptr)
            throw std::runtime_error(zip_strerror(z.get()));
        const std::string nome = "MDFE/" + arquivo.filename().string();
        const zip_int64_t indice =
            zip_file_add(z.get(), nome.c_str(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (indice < 0) {
            zip_source_free(fonte);
            throw std::runtime_error(zip_strerror(z.get()));
        }
        if (zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE,
                                     0) != 0)
            throw std::runtime_error(zip_strerror(z.get()));
    }
    if (zip_close(z.get()) != 0)
        throw std::runtime_error("Erro ao gravar o arquivo compactado:\r\n" +
                                 std::string(zip_strerror(z.get())));
    z.release(); // closed: nothing left to discard
}

} // namespace

Periodo PeriodoPadrao(mdfe::DateTime hoje) {
    const mdfe::DateTime d = hoje.date().addDays(-30);
    const mdfe::DateTime inicio = mdfe::DateTime::fromParts(d.year(), d.month(), 1);
    return {inicio, inicio.addMonths(1).addDays(-1)};
}

std::string NomeZipProposto(const std::string& cnpj, const Periodo& periodo) {
    return cnpj + "_XML_" + periodo.inicial.format("yyyymmdd") + "_" +
           periodo.final.format("yyyymmdd");
}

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

TExportacaoXml::TExportacaoXml(data::TdtmMDFE& dtm, std::unique_ptr<engine::TDAMDFeClass> damdfe)
    : dtm_(dtm), motor_(std::make_unique<engine::TMotorMDFe>()), damdfe_(std::move(damdfe)) {
    if (damdfe_)
        motor_->SetDAMDFE(damdfe_.get());
}

TExportacaoXml::~TExportacaoXml() {
    motor_->SetDAMDFE(nullptr);
}

void TExportacaoXml::Enviar(const OpcoesExportacao& opcoes, const EscolherArquivo& escolher) {
    if (opcoes.periodo.inicial.date() > opcoes.periodo.final.date())
        throw std::runtime_error(kMsgPeriodoIncorreto);
    if (Aparar(opcoes.destinatario).empty())
        throw std::runtime_error(kMsgDestinatarioNaoInformado);
    GerarArquivos(opcoes, escolher);
    EnviarEmail(opcoes);
}

void TExportacaoXml::GerarArquivos(const OpcoesExportacao& opcoes,
                                   const EscolherArquivo& escolher) {
    data::DataSet qry(dtm_.dtmDefault().cnx_BD, "qryXML_MDFE");
    qry.setSql("SELECT XML_STRING, XML_CHAVE FROM MDFE WHERE ID_EMPRESA = :ID_EMPRESA AND "
               "ID_SITUACAO = 'E' AND CAST(DATAHORA_EMISSAO AS DATE) BETWEEN CAST(:I AS DATE) "
               "AND CAST(:F AS DATE) ORDER BY ID_SERIE, ID_MDFE");
    qry.setParam("ID_EMPRESA", dtm_.emitente().ID);
    qry.setParam("I", opcoes.periodo.inicial.date());
    qry.setParam("F", opcoes.periodo.final.date());
    qry.open();
    if (qry.eof())
        throw std::runtime_error(kMsgSemRegistrosPeriodo);

    config::Dialogos& dialogos = dtm_.dialogos();
    try {
        // A new private folder in the shared temporary folder: a name fixed in advance could be
        // taken there by another user.
        const fs::path trabalho = PastaPrivada(
            fs::temp_directory_path() / ("VBS_DIR_" + dtm_.Agora().format("yymmddhhnnss") + "_"));
        trabalho_ = trabalho.string();
        const fs::path documentos = trabalho / "MDFE";
        fs::create_directory(documentos);

        // Documents whose XML cannot be read keep their XML in the archive, without a PDF.
        std::string ilegiveis;
        try {
            for (qry.first(); !qry.eof(); qry.next()) {
                const std::string chave = NomeSeguro(qry.field("XML_CHAVE").asString());
                const std::string xml = qry.field("XML_STRING").asString();
                GravarArquivo(documentos / (chave + "-procMDFe.xml"), xml + "\r\n");
                if (opcoes.anexarPdf) {
                    auto& manifestos = motor_->Manifestos();
                    manifestos.Clear();
                    bool lido = false;
                    try {
                        lido = manifestos.LoadFromString(xml);
                    } catch (const mdfe::ErroMDFe& e) {
                        ilegiveis += "\r\n" + chave + ": " + e.what();
                    }
                    if (lido) {
                        if (!damdfe_)
                            throw std::runtime_error("Componente DAMDFE não associado.");
                        damdfe_->SetPathPDF(documentos.string() + "/");
                        manifestos.ImprimirPDF();
                    }
                }
            }
            if (!ilegiveis.empty())
                dialogos.mensagem(std::string(kMsgPdfNaoGerado) + ilegiveis, "Aviso!",
                                  config::Icone::Aviso);
        } catch (const std::exception& e) {
            qry.close();
            dialogos.mensagem(std::string(kMsgErroGravarDocumentos) + "\r\n" + e.what(), "Erro",
                              config::Icone::Erro);
        }
        qry.close();

        const std::optional<std::string> escolhido =
            escolher(NomeZipProposto(dtm_.emitente().CNPJ, opcoes.periodo));
        if (!escolhido)
            return; // the work folder stays; the e-mail goes with the ZIP chosen before
        Compactar(documentos, *escolhido);
        zip_ = *escolhido;
        std::error_code ignorado;
        fs::remove_all(trabalho, ignorado);
    } catch (const std::exception& e) {
        dialogos.mensagem(std::string(kMsgErroGeracaoArquivos) + "\r\n" + e.what(), "Erro",
                          config::Icone::Erro);
    }
}

void TExportacaoXml::EnviarEmail(const OpcoesExportacao& opcoes) {
    config::Dialogos& dialogos = dtm_.dialogos();
    try {
        engine::TMotorMailSMTP& mail = dtm_.MotorMail;
        mail.ConfirmacaoLeitura = opcoes.confirmacaoLeitura;
        mail.Clear();
        data::DataSet& cfg = dtm_.qryCERTIFICADO_CONFIG;
        cfg.close();
        cfg.setParam("ID_EMPRESA", dtm_.emitente().ID);
        cfg.open();
        if (cfg.eof()) {
            cfg.close();
            throw std::runtime_error(kMsgEmailNaoConfigurado);
        }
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
        mail.AddAttachmentFile(zip_);
        mail.Send();
        dialogos.fecharEspera();
        dialogos.mensagem(kMsgEnviadoComSucessoEmail, "E-Mail", config::Icone::Informacao);
    } catch (const std::exception& e) {
        dialogos.fecharEspera();
        dialogos.mensagem(std::string(kMsgErroEnviarEmailContabil) + "\r\n\r\n" + e.what(), "Erro",
                          config::Icone::Erro);
    }
}

} // namespace varmet::lifecycle
