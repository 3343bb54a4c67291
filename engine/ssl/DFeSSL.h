#pragma once

#include "engine/SenhaEmbaralhada.h"
#include "engine/ssl/DFeSSLCrypt.h"
#include "engine/ssl/DFeSSLHttp.h"
#include "engine/ssl/DFeSSLXmlSign.h"
#include "engine/ssl/DadosCertificado.h"
#include "engine/ssl/SSLTipos.h"
#include "engine/ssl/TokenPkcs11.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace varmet::engine {

// Called before signing with the document text (which it may change), docElement, infElement,
// SignatureNode, SelectionNamespaces and IdSignature. A changed text is the signing result.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& xml, const std::string& docElement, const std::string& infElement,
                       const std::string& signatureNode, const std::string& selectionNamespaces,
                       const std::string& idSignature)>;

// Chooses a certificate from the list (the store's and the tokens'); returns what names it
// (IdentificacaoCertificado: serial number or PKCS#11 URI), "" for none.
using TDFeSSLSeletor = std::function<std::string(const TListaCertificados&)>;

// The certificate facade: certificate, XML signature, schema validation, HTTPS and hashes, each
// delegated to a back-end chosen by SSLCryptLib, SSLHttpLib and SSLXmlSignLib.
class TDFeSSL {
public:
    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    void Clear();

    // Certificate sources, mutually exclusive: a non-empty value clears the others as listed;
    // each change (and a password that changes) unloads the loaded certificate.
    const std::string& ArquivoPFX() const { return arquivoPFX_; }
    void SetArquivoPFX(const std::string& valor);  // clears NumeroSerie, DadosPFX
    const std::string& DadosPFX() const { return dadosPFX_; }
    void SetDadosPFX(const std::string& valor);    // clears ArquivoPFX, URLPFX, NumeroSerie
    const std::string& URLPFX() const { return urlPFX_; }
    void SetURLPFX(const std::string& valor);      // clears NumeroSerie, DadosPFX
    // A serial number of the store, or the PKCS#11 URI ("pkcs11:...") of a certificate on a token.
    const std::string& NumeroSerie() const { return numeroSerie_; }
    void SetNumeroSerie(const std::string& valor); // serial: blanks removed, upper-cased; URI: trimmed;
                                                   // clears the PFX sources
    // The PIN of a token certificate when it is known beforehand (settings, command line); the
    // PKCS#11 module that reaches the tokens (empty: the system's p11-kit proxy). A new module
    // unloads the certificate and the module (its tokens log out).
    const std::string& ModuloPkcs11() const { return moduloPkcs11_; }
    void SetModuloPkcs11(const std::string& valor);
    // Asked for a token's PIN when it is needed and not known (the engine routes it to its
    // Dialogos). The token stays logged in while the module is loaded: once per session.
    PedidoPin PedirPin;
    // The loaded module (loaded on first use); kept across certificate unloads.
    std::shared_ptr<engine::ModuloPkcs11> Pkcs11();
    std::string Senha() const { return senha_.Valor(); }
    void SetSenha(const std::string& valor);

    std::string ProxyHost, ProxyPort, ProxyUser;
    std::string ProxyPass() const { return proxyPass_.Valor(); }
    void SetProxyPass(const std::string& valor) { proxyPass_.Definir(valor); }
    int TimeOut = 5000; // ms: the longest one HTTP exchange may take
    bool TimeOutPorThread = false;
    // Called on the caller's thread about every 50 ms while an exchange of Enviar runs (the
    // exchange then runs on a worker thread): the program repaints its screen from it.
    std::function<void()> AoAguardar;
    std::string NameSpaceURI;
    TSSLType SSLType = TSSLType::LT_all;
    TSSLDgst SSLDgst = TSSLDgst::dgstSHA1;
    TSSLStoreLocation StoreLocation = TSSLStoreLocation::slCurrentUser;
    std::string StoreName = "My";
    bool UseCertificateHTTP = true;
    // Extra trusted authorities for the servers' certificates (PEM file), besides the system's.
    std::string ArquivoCA;
    // Authorities trusted for single addresses ("https://host:port" → PEM file), as the service
    // directory names them.
    std::map<std::string, std::string> ArquivoCAPorOrigem;
    // Refuse an expired certificate when sending.
    bool VerificarValidade = true;
    // Folder of the certificate store; empty: RepositorioCertificados::PastaPadrao().
    std::string PastaRepositorio;

    TSSLCryptLib SSLCryptLib() const { return cryptLib_; }
    TSSLHttpLib SSLHttpLib() const { return httpLib_; }
    TSSLXmlSignLib SSLXmlSignLib() const { return xmlSignLib_; }
    // Each choice replaces its back-end at once (a new crypto back-end unloads the certificate).
    void SetSSLCryptLib(TSSLCryptLib valor);
    void SetSSLHttpLib(TSSLHttpLib valor);
    void SetSSLXmlSignLib(TSSLXmlSignLib valor); // xsXmlSec raises: not available in this build

    TDFeSSLAntesDeAssinar OnAntesDeAssinar;
    TDFeSSLSeletor Seletor;

    TDFeSSLCryptClass& SSLCryptClass() { return *crypt_; }
    TDFeSSLHttpClass& SSLHttpClass() { return *http_; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() { return *xmlSign_; }

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    bool CertificadoLido() const { return crypt_->CertificadoLido(); }
    // Lists the store, lets Seletor choose and returns the chosen serial number (empty when
    // cancelled), which becomes NumeroSerie; the key is opened only when first needed, so the
    // password may be set after choosing.
    std::string SelecionarCertificado();
    void LerCertificadosStore();
    const TListaCertificados& ListaCertificados() const { return crypt_->ListaCertificados(); }
    bool CarregarCertificadoPublico(const std::string& der64);
    // Raises "Erro CNPJ Documento: …" for a document CNPJ with wrong check digits and "O CNPJ do
    // Documento é diferente do CNPJ do Certificado Digital" when the company roots differ.
    void ValidarCNPJCertificado(const std::string& cnpj);
    // Raises "Data de Validade do Certificado já expirou: DD/MM/YYYY" for an expired certificate.
    void ValidarValidadeCertificado();

    std::string CertNumeroSerie();
    std::string CertCNPJ();
    std::string CertRazaoSocial();
    std::string CertSubjectName();
    std::string CertIssuerName();
    std::string CertCertificadora();
    mdfe::DateTime CertDataVenc();
    TSSLTipoCertificado CertTipo();
    const TDadosCertificado& DadosCertificado() const { return crypt_->DadosCertificado(); }
    const CertificadoX509& Certificado() const { return crypt_->Certificado(); }

    std::string Assinar(const std::string& conteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& signatureNode = {},
                        const std::string& selectionNamespaces = {}, const std::string& idSignature = {},
                        const std::string& idAttr = {});
    bool Validar(const std::string& conteudoXML, const std::string& arqSchema, std::string& msgErro);
    // The same for a document already parsed from its text, validated without parsing again.
    bool Validar(const DocumentoXml& documento, const std::string& arqSchema, std::string& msgErro);
    bool VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                             const std::string& infElement = {}, const std::string& signatureNode = {},
                             const std::string& selectionNamespaces = {},
                             const std::string& idSignature = {}, const std::string& idAttr = {},
                             const LeituraCarregada* leituraQueCarrega = nullptr);

    std::string Enviar(std::string& conteudoXML, const std::string& url, const std::string& soapAction,
                       const std::string& mimeType = {}, const std::string& authorizationHeader = {});
    std::string HTTPGet(const std::string& url);
    std::string HTTPPost(const std::string& dados, const std::string& url);
    int HTTPResultCode() const { return httpResultCode_; }
    int InternalErrorCode() const { return internalErrorCode_; }

    std::string CalcHash(const std::string& dados, TSSLDgst dgst, TSSLHashOutput saida = TSSLHashOutput::outHexa,
                         bool assinar = false);
    std::string CalcHash(const std::string* dados, TSSLDgst dgst, TSSLHashOutput saida, bool assinar);
    std::string CalcHashArquivo(const std::string& arquivo, TSSLDgst dgst,
                                TSSLHashOutput saida = TSSLHashOutput::outHexa, bool assinar = false);
    bool ValidarHash(const std::string& dados, TSSLDgst dgst, const std::string& hash, bool assinado = false);
    std::string CalcHMAC(const std::string& dados, const std::string& chave, TSSLDgst dgst);

private:
    // Runs the exchange on a worker thread while this one waits (calling AoAguardar); with
    // comLimite the wait ends at TimeOut ("Timeout - ..."), else when the exchange ends.
    std::string EnviarEmThread(std::string& conteudo, const std::string& url, const std::string& soapAction,
                               const std::string& mimeType, const std::string& autorizacao, bool comLimite);
    std::unique_ptr<TDFeSSLHttpClass> NovoHttp();
    void ApagarDadosPFX();

    std::string arquivoPFX_, dadosPFX_, urlPFX_, numeroSerie_, moduloPkcs11_;
    std::shared_ptr<engine::ModuloPkcs11> pkcs11_;
    SenhaEmbaralhada senha_;
    SenhaEmbaralhada proxyPass_;
    TSSLCryptLib cryptLib_ = TSSLCryptLib::cryNone;
    TSSLHttpLib httpLib_ = TSSLHttpLib::httpNone;
    TSSLXmlSignLib xmlSignLib_ = TSSLXmlSignLib::xsNone;
    std::unique_ptr<TDFeSSLCryptClass> crypt_;
    std::shared_ptr<TDFeSSLHttpClass> http_;
    std::unique_ptr<TDFeSSLXmlSignClass> xmlSign_;
    // Serialises HTTP exchanges; shared with a worker that may outlive a timed-out wait.
    std::shared_ptr<std::mutex> travaEnvio_ = std::make_shared<std::mutex>();
    int httpResultCode_ = 0;
    int internalErrorCode_ = 0;
};

} // namespace varmet::engine
