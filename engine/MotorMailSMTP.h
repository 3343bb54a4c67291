#pragma once

#include "engine/EMotorDFeException.h"
#include "engine/MotorMail.h"
#include "engine/SenhaEmbaralhada.h"

#include <string>
#include <vector>

namespace varmet::config {
class Andamento;
}

namespace varmet::engine {

// The SMTP mail component, on libcurl. Messages are UTF-8: plain text, or HTML with a plain-text
// alternative, with attachments; a reading confirmation may be asked for.
//
// Security: whenever TLS is used (SSLImplicito: smtps from the first byte; STARTTLS: upgrade
// after the greeting) the server's certificate is verified (chain against the system's
// authorities plus ArquivoCA, host name, dates) and TLS 1.2 is the lowest version. With both
// switches off and a user configured, the credentials travel only after STARTTLS: a server that
// does not offer it is refused before anything is sent.
//
// Clear() empties the message (recipients, subject, bodies, attachments); the server settings,
// the sender and the switches stay.
class TMotorMailSMTP final : public TMotorMail {
public:
    TMotorMailSMTP() = default;

    std::string Host = "localhost";
    std::string Port = "25"; // empty: 25, or 465 with SSLImplicito
    std::string Username;
    std::string Password() const { return password_.Valor(); }
    void SetPassword(const std::string& valor) { password_.Definir(valor); }
    bool SSLImplicito = false;
    bool STARTTLS = false;
    int Tentativas = 3;                // attempts when the failure may pass (connection, 4xx reply)
    int IntervaloTentativas = 1000;    // ms between attempts
    int TimeOut = 30000;               // ms: connection, and longest time without data moving
    std::string ArquivoCA;             // extra trusted authorities (PEM), besides the system's
    // When set, Send runs the exchange through it (executar) and reports the bytes sent.
    config::Andamento* Progresso = nullptr;

    std::string From;
    std::string FromName;
    bool IsHTML = false;
    bool ConfirmacaoLeitura = false;   // asks the recipient's program for a reading confirmation

    void Clear() override;
    // An address, or several separated by ";" or ",". Raises for a malformed address.
    void AddAddress(const std::string& email) override;
    void AddCC(const std::string& email) override;
    void AddReplyTo(const std::string& email) override;
    void SetSubject(const std::string& assunto) override { subject_ = assunto; }
    void SetBody(const std::string& texto) override { body_ = texto; }
    void SetAltBody(const std::string& texto) override { altBody_ = texto; }
    void ClearAttachments() override { anexos_.clear(); }
    void AddAttachment(const std::string& conteudo, const std::string& nome) override;
    // Reads the file now; a missing or unreadable file is refused.
    void AddAttachmentFile(const std::string& arquivo) override;
    // Raises EMotorDFeException with a Portuguese message naming the server ("host:port") when
    // the message cannot be sent.
    void Send() override;

    const std::vector<std::string>& Destinatarios() const { return para_; }

private:
    struct Anexo {
        std::string nome;
        std::string conteudo;
    };

    std::vector<std::string> para_, cc_, responderPara_;
    std::string subject_, body_, altBody_;
    std::vector<Anexo> anexos_;
    SenhaEmbaralhada password_;
};

} // namespace varmet::engine
