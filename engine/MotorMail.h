#pragma once

#include <string>

namespace varmet::engine {

// The e-mail component the engine sends through (an SMTP client supplies it). The engine only
// fills and sends a message.
class TMotorMail {
public:
    virtual ~TMotorMail() = default;
    virtual void Clear() = 0;
    virtual void AddAddress(const std::string& email) = 0;
    virtual void AddCC(const std::string& email) = 0;
    virtual void AddReplyTo(const std::string& email) = 0;
    virtual void SetSubject(const std::string& assunto) = 0;
    virtual void SetBody(const std::string& texto) = 0;    // HTML or plain text as given
    virtual void SetAltBody(const std::string& texto) = 0; // plain-text alternative
    virtual void ClearAttachments() = 0;
    virtual void AddAttachment(const std::string& conteudo, const std::string& nome) = 0;
    virtual void AddAttachmentFile(const std::string& arquivo) = 0;
    virtual void Send() = 0;
};

} // namespace varmet::engine
