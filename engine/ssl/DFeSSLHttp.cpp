/*
 * Runs one HTTP exchange in two steps. Preparar resets the request and response state, then calls
 * ConfigConnection so a back-end can copy the facade's settings. Concluir calls Execute and turns
 * an ErroRequisicao, or a status outside 200-202, into an EMotorDFeException. The curl subclass
 * mirrors every request field into its RequisicaoHttps. It copies the status, headers and body
 * back after the transfer, whether the transfer returns or throws.
 */
#include "engine/ssl/DFeSSLHttp.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/DFeSSL.h"
#include "mdfe/TextoXml.h"

#include <openssl/crypto.h>

#include <cstdio>

namespace varmet::engine {

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ssl) : ssl_(ssl) {}
TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

void TDFeSSLHttpClass::NaoSuportado(const std::string& operacao) const {
    throw EMotorDFeException("\"" + operacao + "\" não suportado em: " + NomeClasse());
}

void TDFeSSLHttpClass::Execute() { NaoSuportado("Execute"); }
void TDFeSSLHttpClass::Abortar() {}
void TDFeSSLHttpClass::ConfigConnection() {}

void TDFeSSLHttpClass::Preparar(const std::string& conteudo, const std::string& url,
                                const std::string& autorizacao, const std::string& mimeType,
                                const std::string& soapAction) {
    DataReq = conteudo;
    // Any content at all, even a single space, selects POST; only an empty string selects GET.
    Method = conteudo.empty() ? "GET" : "POST";
    URL = url;
    MimeType = mimeType;
    SoapAction = soapAction;
    HeaderReq.clear();
    if (!autorizacao.empty()) {
        HeaderReq.push_back("Authorization: " + autorizacao);
    }
    // The response and error fields are cleared so a reused object never reports the previous
    // exchange's status or body. ConfigConnection comes last so it reads the fields already set.
    DataResp.clear();
    HeaderResp.clear();
    HTTPResultCode = 0;
    InternalErrorCode = 0;
    ultimoErro_.clear();
    ConfigConnection();
}

std::string TDFeSSLHttpClass::Concluir() {
    bool falhou = false;
    try {
        Execute();
    } catch (const ErroRequisicao& e) {
        falhou = true;
        InternalErrorCode = e.codigoInterno();
        ultimoErro_ = e.what();
    }
    // A status of 0 left by an Execute that set nothing fails here, and so does a 302 with no
    // error.
    if (falhou || HTTPResultCode < 200 || HTTPResultCode > 202) {
        char cabecalho[2200];
        // snprintf cuts the text to fit the buffer, so a very long URL is truncated rather than
        // written past it.
        std::snprintf(cabecalho, sizeof cabecalho, "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s",
                      InternalErrorCode, HTTPResultCode, URL.c_str());
        // The body is shown (a SOAP fault says what went wrong), but never more than a page of it.
        throw EMotorDFeException(std::string(cabecalho) + "\r\n" + GetLastErrorDesc() + "\r\n" +
                                 mdfe::Trecho(DataResp, 4000));
    }
    return DataResp;
}

std::string TDFeSSLHttpClass::Enviar(const std::string& conteudo, const std::string& url,
                                     const std::string& autorizacao, const std::string& mimeType,
                                     const std::string& soapAction) {
    Preparar(conteudo, url, autorizacao, mimeType, soapAction);
    return Concluir();
}

void TDFeHttpCurl::ConfigConnection() {
    auto& r = requisicao_;
    r.URL = URL;
    r.Method = Method;
    r.MimeType = MimeType;
    r.SOAPAction = SoapAction;
    r.Data = DataReq;
    r.HeaderReq = HeaderReq;
    r.ProxyHost = ssl_.ProxyHost;
    r.ProxyPort = ssl_.ProxyPort;
    r.ProxyUser = ssl_.ProxyUser;
    // OPENSSL_cleanse overwrites the old password's bytes before the string is reassigned.
    OPENSSL_cleanse(r.ProxyPass.data(), r.ProxyPass.size());
    r.ProxyPass = ssl_.ProxyPass();
    r.SSLType = ssl_.SSLType;
    // A send bounded by a worker thread is ended by that bound; the transfer's own time-out is
    // kept a little longer so the two never race and the caller always sees the bound's message.
    r.TimeOut = ssl_.TimeOutPorThread ? ssl_.TimeOut + 2000 : ssl_.TimeOut;
    r.ArquivoCA = ssl_.ArquivoCA;
    r.ArquivoCAPorOrigem = ssl_.ArquivoCAPorOrigem;
    // The previous request's key and certificates are wiped first. Without UseCertificateHTTP, or
    // with a certificate that has neither a token key nor a key, no client certificate is sent.
    OPENSSL_cleanse(r.ChaveDer.data(), r.ChaveDer.size());
    r.ChaveDer.clear();
    r.CertificadoPem.clear();
    r.CertificadoToken = CertificadoX509();
    if (ssl_.UseCertificateHTTP) {
        const CertificadoX509& cert = ssl_.Certificado();
        if (cert.ChaveNoToken()) {
            r.CertificadoToken = cert;
        } else if (cert.TemChave()) {
            r.CertificadoPem = cert.CadeiaPem();
            r.ChaveDer = cert.ChaveDerAberta();
        }
    }
}

void TDFeHttpCurl::Execute() {
    auto& r = requisicao_;
    try {
        r.Execute();
    } catch (...) {
        // The partial results are copied before rethrowing so that Concluir can still report the
        // status and body.
        HTTPResultCode = r.HttpResultCode;
        InternalErrorCode = r.InternalErrorCode;
        HeaderResp = r.HeaderResp;
        DataResp = r.Resposta;
        throw;
    }
    HTTPResultCode = r.HttpResultCode;
    InternalErrorCode = r.InternalErrorCode;
    HeaderResp = r.HeaderResp;
    DataResp = r.Resposta;
    const int s = HTTPResultCode;
    // Only the message is set here; the 3xx status then fails Concluir's 200-202 check. Example: a
    // 302 after 10 redirects.
    if ((s == 301 || s == 302 || s == 303 || s == 307) && r.Redirecionamentos >= 10) {
        ultimoErro_ = "O servidor redirecionou a requisição " + std::to_string(r.Redirecionamentos) +
                      " vezes sem dar uma resposta (laço de redirecionamentos)";
    }
}

} // namespace varmet::engine
