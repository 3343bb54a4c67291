#pragma once

#include "engine/ssl/RequisicaoHttps.h"

#include <string>
#include <vector>

namespace varmet::engine {

class TDFeSSL;

// HTTP back-end. An exchange has two halves: Preparar copies everything it needs from the
// facade, Concluir runs it with no further reference to the facade (so it may run on a worker
// thread that outlives the caller's wait).
class TDFeSSLHttpClass {
public:
    explicit TDFeSSLHttpClass(TDFeSSL& ssl);
    virtual ~TDFeSSLHttpClass();
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual std::string NomeClasse() const { return "TDFeSSLHttpClass"; }

    // With content the method is POST, otherwise GET; an authorisation header is sent as
    // "Authorization". Returns the response body; an HTTP status other than 200-202 or any
    // failure raises "Erro Interno: %d" CRLF "Erro HTTP: %d" CRLF "URL: %s" CRLF
    // description CRLF body.
    std::string Enviar(const std::string& conteudo, const std::string& url,
                       const std::string& autorizacao, const std::string& mimeType,
                       const std::string& soapAction);
    void Preparar(const std::string& conteudo, const std::string& url, const std::string& autorizacao,
                  const std::string& mimeType, const std::string& soapAction);
    std::string Concluir();

    virtual void Execute();
    virtual void Abortar();
    virtual std::string GetLastErrorDesc() const { return ultimoErro_; }

    std::string DataReq;
    std::string DataResp;
    std::vector<std::string> HeaderReq;
    std::vector<std::string> HeaderResp;
    std::string URL;
    std::string Method;
    std::string SoapAction;
    std::string MimeType;
    int HTTPResultCode = 0;
    int InternalErrorCode = 0;

protected:
    virtual void ConfigConnection();
    [[noreturn]] void NaoSuportado(const std::string& operacao) const;
    TDFeSSL& ssl_;
    std::string ultimoErro_;
};

// HTTPS on libcurl (see RequisicaoHttps).
class TDFeHttpCurl : public TDFeSSLHttpClass {
public:
    using TDFeSSLHttpClass::TDFeSSLHttpClass;
    std::string NomeClasse() const override { return "TDFeHttpCurl"; }
    void Execute() override;
    void Abortar() override { requisicao_.Abortar(); }
    RequisicaoHttps& Requisicao() { return requisicao_; }

protected:
    void ConfigConnection() override;

private:
    RequisicaoHttps requisicao_;
};

} // namespace varmet::engine
