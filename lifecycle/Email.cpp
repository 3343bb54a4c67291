// The e-mail of one authorised manifest.

#include "lifecycle/Email.h"

#include "config/Andamento.h"
#include "config/Dialogos.h"
#include "config/ProgramFolder.h"
#include "data/DtmMDFE.h"
#include "data/EmitenteClass.h"
#include "data/Mascaras.h"
#include "engine/Manifestos.h"
#include "lifecycle/Configurar.h"
#include "lifecycle/Manutencao.h"
#include "mdfe/MDFe.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace varmet::lifecycle {

namespace {

// Trims spaces, tabs, CR and LF at both ends; an all-blank string gives empty, so " ab \n" becomes
// "ab" and "  " becomes "".
std::string Aparar(const std::string& s) {
    const auto i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return {};
    return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

// Left-pads with zeros to at least digitos characters: Zeros(42, 9) gives "000000042". A wider
// value is not cut, so Zeros(1234, 3) gives "1234".
std::string Zeros(int valor, int digitos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", digitos, valor);
    return buf;
}

} // namespace

// The subject ends with the issuer's name, read from the loaded manifest.
std::string AssuntoEmailMDFe(const mdfe::TMDFe& mdfe) {
    return "Manifesto Eletrônico de Documentos Fiscais: " + mdfe.emit.xNome;
}

// Each entry becomes one line. Number and series are zero-padded to 9 and 3 digits, and dates are
// formatted day/month/year. The signature repeats the issuer's name, city/UF and formatted phone.
std::vector<std::string> CorpoEmailMDFe(const mdfe::TMDFe& m) {
    return {
        "Prezados,",
        "",
        "Vocês estão recebendo o arquivo XML referente ao seguinte MDF-e:",
        "Número:" + Zeros(m.Ide.nMDF, 9),
        "Série: " + Zeros(m.Ide.serie, 3),
        "Data de Emissão: " + m.Ide.dhEmi.format("dd/mm/yyyy"),
        "Emitente: " + m.emit.xNome,
        "",
        "Autorizado em: " + m.procMDFe.dhRecbto.format("dd/mm/yyyy"),
        "Número do protocolo: " + m.procMDFe.nProt,
        "Chave de acesso: " + m.procMDFe.chMDFe,
        "",
        "Além disso, junto a mercadoria seguirá o DAMDFE (Manifesto Eletrônico de Documentos "
        "Fiscais), impresso em papel que acompanha o transporte das mesmas.",
        "",
        "O arquivo XML anexado deve ser armazenado eletronicamente por sua empresa pelo prazo de "
        "05 (cinco) anos, conforme previsto na legislação tributária Artigo. 173 do Código "
        "Tributário Nacional e § 4º da Lei 5.172 de 25/10/1966.",
        "",
        "O DAMDFE em papel pode ser arquivado para apresentação ao fisco quando solicitado. "
        "Todavia, se sua empresa também for emitente do DAMDFE, o arquivamento eletrônico do XML "
        "de seus fornecedores é obrigatório, sendo passível de fiscalização.",
        "",
        "Para conferir a autenticidade deste MDF-e, consulte-o no Portal Nacional do MDF-e "
        "(https://dfe-portal.svrs.rs.gov.br/MDFe) com a chave de acesso impressa no DAMDFE.",
        "",
        "",
        "Atenciosamente,",
        "",
        m.emit.xNome,
        m.emit.enderEmit.xMun + "/" + m.emit.enderEmit.UF,
        data::FormatarTelefone(m.emit.enderEmit.fone),
        "",
        "",
        "",
        std::string(30, '-'),
        "Enviado automaticamente por:",
        "",
        "",
    };
}

bool EnviarEmailMDFe(data::TdtmMDFE& dtm, const std::string& xmlAutorizado,
                     const OpcoesEmailMDFe& opcoes) {
    // With no caller's progress object, a direct one is built here and lives for the whole send.
    config::AndamentoDireto direto;
    return EnviarEmailMDFe(dtm, xmlAutorizado, opcoes, direto);
}

bool EnviarEmailMDFe(data::TdtmMDFE& dtm, const std::string& xmlAutorizado,
                     const OpcoesEmailMDFe& opcoes, config::Andamento& andamento) {
    // Configuration runs first, so a blank recipient still leaves the engine configured.
    Configurar(dtm);
    // A blank or whitespace-only recipient raises before the XML is loaded or anything is sent.
    if (Aparar(opcoes.destinatario).empty())
        throw std::runtime_error(kMsgDestinatarioNaoInformado);
    dtm.MotorMail.ConfirmacaoLeitura = opcoes.confirmacaoLeitura;
    // The engine set-up gives no sender, which the mail server requires: the company's address
    // and name, as the accountant export uses.
    dtm.MotorMail.From = Aparar(dtm.emitente().EMAIL);
    dtm.MotorMail.FromName = Aparar(dtm.emitente().RAZAO_SOCIAL);

    auto& motor = dtm.MotorMDFe;
    auto& manifestos = motor.Manifestos();
    // Clearing first makes Items(0) the manifest parsed from xmlAutorizado, not one left from
    // earlier work.
    manifestos.Clear();
    // This check sits outside the try below. A blank or unparsable XML therefore raises to the
    // caller instead of reaching the error dialog.
    if (Aparar(xmlAutorizado).empty() || !manifestos.LoadFromString(xmlAutorizado))
        throw std::runtime_error(kMsgXmlNaoEncontrado);
    engine::TDAMDFeClass* damdfe = motor.DAMDFE();
    // The PDF folder path is given with a trailing "/" and is set even when no PDF will be
    // attached.
    if (damdfe != nullptr)
        damdfe->SetPathPDF((config::ProgramFolder() / "PDF").string() + "/");

    // From here on every std::exception closes the wait, is shown to the operator and makes the
    // result false.
    try {
        engine::Manifesto& item = manifestos.Items(0);
        const std::string assunto = AssuntoEmailMDFe(item.MDFe());
        const std::vector<std::string> corpo = CorpoEmailMDFe(item.MDFe());
        if (damdfe != nullptr) {
            damdfe->TipoDAMDFe = opcoes.retrato ? engine::TpcnTipoImpressao::tiRetrato
                                                : engine::TpcnTipoImpressao::tiPaisagem;
            // The PDF folder is created only when a PDF will be generated and attached.
            if (opcoes.anexarPdf)
                std::filesystem::create_directories(config::ProgramFolder() / "PDF");
        }
        andamento.etapa(opcoes.anexarPdf ? "Gerando o DAMDFE e enviando o e-mail..."
                                         : "Enviando o e-mail...");
        // The mail component reports to this run only; the run's own progress replaces the
        // engine's wait message, which would disable the dialog (and its "Interromper").
        struct Progresso {
            // Scope guard holding the mail component, the engine and the engine's saved status
            // handler.
            engine::TMotorMailSMTP& mail;
            engine::TMotorMDFe& motor;
            engine::TNotifyEvent status;
            // Runs on success and on throw, before the catch block. It clears the mail component's
            // pointer to andamento and hands the saved handler back to the engine.
            ~Progresso() {
                mail.Progresso = nullptr;
                motor.OnStatusChange = std::move(status);
            }
        } progresso{dtm.MotorMail, motor, std::move(motor.OnStatusChange)};
        // The handler was moved into the guard first; only then is the engine's slot emptied, so
        // the guard can restore the original.
        motor.OnStatusChange = nullptr;
        // andamento outlives this scope, and the guard nulls this pointer before the function
        // returns.
        dtm.MotorMail.Progresso = &andamento;
        item.EnviarEmail(opcoes.destinatario, assunto, corpo, opcoes.anexarPdf);
        // The wait indicator is closed before the message, on the success path and in the catch
        // alike.
        dtm.dialogos().fecharEspera();
        dtm.dialogos().mensagem(kMsgEnviadoComSucessoEmail, "E-Mail", config::Icone::Informacao);
    } catch (const std::exception& e) {
        dtm.dialogos().fecharEspera();
        dtm.dialogos().mensagem(std::string(kMsgErroEnviarMDFe) + "\r\n\r\n" + e.what(), "Erro",
                                config::Icone::Erro);
        return false;
    }
    return true;
}

} // namespace varmet::lifecycle
