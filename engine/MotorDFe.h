#pragma once

#include "config/Dialogos.h"
#include "config/IniText.h"
#include "engine/Configuracoes.h"
#include "engine/EMotorDFeException.h"
#include "engine/MotorMail.h"
#include "engine/ssl/DFeSSL.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varmet::engine {

class TMotorDFe;

using TNotifyEvent = std::function<void(TMotorDFe& sender)>;
// Receives each log message; setting tratado keeps GerarException from raising.
using TGerarLogEvent = std::function<void(const std::string& msg, bool& tratado)>;
// Performs an exchange instead of HTTPS: envelope, URL, SOAP action, MIME type → response text,
// HTTP status, internal error code.
using TTransmitEvent = std::function<void(const std::string& dados, const std::string& url,
                                          const std::string& soapAction, const std::string& mimeType,
                                          std::string& resposta, int& httpResultCode,
                                          int& internalErrorCode)>;
// Told of a failed exchange; may ask for a retry or mark the error handled.
using TTransmitErrorEvent =
    std::function<void(int httpResultCode, int internalErrorCode, const std::string& url,
                       const std::string& dados, const std::string& soapAction, bool& tentarNovamente,
                       bool& tratado)>;

// The model-independent base of the fiscal engine: configuration, certificate facade, schema
// lookup, file saving, exception and log plumbing, e-mail.
class TMotorDFe {
public:
    virtual ~TMotorDFe();
    TMotorDFe(const TMotorDFe&) = delete;
    TMotorDFe& operator=(const TMotorDFe&) = delete;

    TConfiguracoes& Configuracoes() { return *configuracoes_; }
    TDFeSSL& SSL() { return ssl_; }

    TMotorMail* MAIL() const { return mail_; }
    void SetMAIL(TMotorMail* mail) { mail_ = mail; }

    // Where the services show their result texts when WebServices.Visualizar is on (none: not
    // shown).
    config::Dialogos* Dialogos() const { return dialogos_; }
    // Also asks the tokens' PINs (the certificate facade's PedirPin) through dialogos.
    void SetDialogos(config::Dialogos* dialogos);

    TNotifyEvent OnStatusChange;
    TGerarLogEvent OnGerarLog;
    TTransmitEvent OnTransmit;
    TTransmitErrorEvent OnTransmitError;
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar evento) { ssl_.OnAntesDeAssinar = std::move(evento); }

    // Writes an XML file as UTF-8 with the declaration; errors go through GerarException
    // ("Erro ao salvar." CRLF reason) and give false when the log handler takes them.
    bool Gravar(const std::string& nomeArquivo, const std::string& conteudoXML, const std::string& aPath = {},
                bool conteudoEhUTF8 = true);
    // Logs "ERRO: " + text and raises EMotorDFeException(text) unless the log handler took it;
    // text is msg, plus CRLF and e's message when an inner exception is given.
    void GerarException(const std::string& msg, const std::exception* e = nullptr);
    void FazerLog(const std::string& msg, bool& tratado);

    virtual std::string SchemaDoServico(const std::string& nomeServico) const;
    virtual std::string ExtrairVersaoSchema(const std::string& nomeArquivo) const;
    virtual std::string VersaoSchemaParaTexto(double versao) const;
    virtual double TextoParaVersaoSchema(const std::string& texto) const;
    // The schema file for a name and version (the highest version not above the requested one
    // when that file is absent); file names compare without regard to case. Versao becomes the
    // version found (0 when none). The folder is listed once per PathSchemas.
    virtual std::string LocalizarArquivoSchema(const std::string& nomeSchema, double& versao);
    virtual std::string GetNomeModeloDFe() const { return {}; }
    virtual std::string GetNameSpaceURI() const { return {}; }

    // ---- Service directory ----
    // Loads the directory into memory (once when apenasSeNaoCarregado): WebServices.Params
    // when filled, else the file Arquivos.IniServicos when it exists, else the text the program
    // carries under WebServices.ResourceName; Params keeps the lines read.
    virtual void CarregarParamsServicos(bool apenasSeNaoCarregado = false);
    // The address of a service in one section: the key "<service>_<versao as 0.00>"; when it has
    // no value, the key of the highest version not above versao (versao becomes it, 0 for none);
    // with versao 0 the key without version. Nothing when the section is absent.
    void LerServicoChaveDeParams(const std::string& nomeSessao, const std::string& nomeServico, double& versao,
                                 std::string& url);
    // The address of a service for a model, state and environment: section
    // "<modelo>_<uf>_<P|H>", following "Usar" redirections. versao comes in as the requested
    // version and leaves as the one in effect (the schema file's version when the service has a
    // schema, else the directory's), changed only by a positive result. servico and soapAction
    // come from the sections named by "WSDL" and "SoapAction", when present.
    void LerServicoDeParams(const std::string& modeloDFe, const std::string& uf, mdfe::TpcnTipoAmbiente ambiente,
                            const std::string& nomeServico, double& versao, std::string& url, std::string& servico,
                            std::string& soapAction);
    // The value of a directory key for a model, state, version and environment, with the same
    // lookup (e.g. "URL-QRCode" at version 0).
    std::string LerURLDeParams(const std::string& modeloDFe, const std::string& uf, double versao,
                               const std::string& chave, mdfe::TpcnTipoAmbiente ambiente);
    // The same for this engine's model at version 0: the public pages ("URL-QRCode",
    // "URL-ConsultaMDFe").
    virtual std::string LerURLDeParams(const std::string& uf, mdfe::TpcnTipoAmbiente ambiente,
                                       const std::string& chave);

    // Sends an e-mail through MAIL ("Componente MotorMail não associado" without one).
    virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>& sMensagem = {},
                             const std::vector<std::string>& sCC = {},
                             const std::vector<std::string>& anexos = {},
                             const std::string* conteudoAnexo = nullptr, const std::string& nomeArq = {},
                             const std::vector<std::string>& sReplyTo = {});

    static constexpr const char* kSeparadorVersao = "_v";

protected:
    using CriadorConfiguracoes = std::function<std::unique_ptr<TConfiguracoes>(TMotorDFe*)>;
    explicit TMotorDFe(const CriadorConfiguracoes& criarConfiguracoes);

private:
    TDFeSSL ssl_;
    std::unique_ptr<TConfiguracoes> configuracoes_;
    TMotorMail* mail_ = nullptr;
    config::Dialogos* dialogos_ = nullptr;
    std::vector<std::string> listaSchemas_;
    std::string pastaListaSchemas_;
    config::IniText paramsServicos_;
    bool paramsServicosCarregados_ = false;
};

} // namespace varmet::engine
