/*
 * Implements the certificate facade: the setters keep the PFX file, PFX bytes, PFX address and
 * serial number (or PKCS#11 URI) mutually exclusive, and each real change unloads the certificate
 * held by the crypto back-end. Clear, run by the constructor, builds the three back-ends through
 * SetSSLCryptLib, SetSSLHttpLib and SetSSLXmlSignLib, so crypt_, http_ and xmlSign_ exist before
 * any delegating call. Sending loads the certificate when UseCertificateHTTP asks for it. The
 * exchange then runs either under travaEnvio_ on the caller's thread or on a worker thread through
 * EnviarEmThread. The back-end's HTTP and internal codes are copied back whether the exchange
 * succeeds or throws.
 */
#include "engine/ssl/DFeSSL.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/detail/Documentos.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "mdfe/ArquivoTexto.h"
#include "mdfe/ErroMDFe.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <thread>

namespace varmet::engine {

namespace {

// A PKCS#11 URI keeps its inner text and only loses outer blanks; a store serial loses every blank
// and is upper-cased, so " 1a 2b " and "1A2B" both become "1A2B" and SetNumeroSerie sees no
// change.
std::string NormalizarSerie(const std::string& valor) {
    if (EhUriPkcs11(valor)) {
        const auto i = valor.find_first_not_of(" \t\r\n");
        const auto f = valor.find_last_not_of(" \t\r\n");
        return valor.substr(i, f - i + 1);
    }
    std::string s;
    for (const char c : valor) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    return s;
}

// Each char goes through unsigned char because passing a negative char (bytes above 127) to
// tolower is undefined.
std::string Minusculas(std::string s) {
    for (auto& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The leading XML declaration when it names UTF-8, else empty.
std::string DeclaracaoUtf8(const std::string& xml) {
    if (!xml.starts_with("<?xml")) {
        return {};
    }
    // Only the first "?>" ends the declaration; an unterminated one counts as absent.
    const auto fim = xml.find("?>");
    if (fim == std::string::npos) {
        return {};
    }
    const std::string decl = xml.substr(0, fim + 2);
    // The test runs on a lowercased copy but the original text is returned: `<?xml version="1.0"
    // encoding="UTF-8"?>` comes back unchanged, while one naming ISO-8859-1 gives "".
    return Minusculas(decl).find("utf-8") != std::string::npos ? decl : std::string();
}

// Turns the back-end's raw digest or signature into the chosen text form; outBinary returns the
// bytes as they are.
std::string Saida(const std::string& binario, TSSLHashOutput saida) {
    switch (saida) {
    case TSSLHashOutput::outHexa:
        return detail::Hexadecimal(binario, false);
    case TSSLHashOutput::outBase64:
        return detail::Base64(binario);
    case TSSLHashOutput::outBinary:
        break;
    }
    return binario;
}

} // namespace

// MD2, MD4 and RIPEMD160 are looked up by name and may be absent from the linked library; a null
// result in any case raises, so callers never receive a null digest. dgstSHA and dgstSHA1 both
// give SHA-1.
const EVP_MD* DigestOpenSSL(TSSLDgst dgst) {
    detail::IniciarOpenSSL();
    const EVP_MD* md = nullptr;
    switch (dgst) {
    case TSSLDgst::dgstMD2:
        md = EVP_get_digestbyname("MD2");
        break;
    case TSSLDgst::dgstMD4:
        md = EVP_get_digestbyname("MD4");
        break;
    case TSSLDgst::dgstMD5:
        md = EVP_md5();
        break;
    case TSSLDgst::dgstRMD160:
        md = EVP_get_digestbyname("RIPEMD160");
        break;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        md = EVP_sha1();
        break;
    case TSSLDgst::dgstSHA256:
        md = EVP_sha256();
        break;
    case TSSLDgst::dgstSHA512:
        md = EVP_sha512();
        break;
    }
    if (md == nullptr) {
        throw EMotorDFeException("Digest não suportado pela biblioteca de criptografia");
    }
    return md;
}

// Clear also creates the back-ends, so every delegating method can dereference crypt_, http_ and
// xmlSign_ right after construction.
TDFeSSL::TDFeSSL() { Clear(); }

TDFeSSL::~TDFeSSL() {
    if (crypt_) {
        crypt_->DescarregarCertificado();
    }
}

// The PFX bytes hold the private key: wipe them before letting the memory go.
void TDFeSSL::ApagarDadosPFX() {
    // clear() keeps the buffer's storage, so the key bytes are overwritten first and do not linger
    // in freed or reused memory.
    OPENSSL_cleanse(dadosPFX_.data(), dadosPFX_.size());
    dadosPFX_.clear();
}

// Resets settings and back-ends to defaults. ArquivoCA, ArquivoCAPorOrigem, VerificarValidade,
// PastaRepositorio, the PKCS#11 module and the callbacks are not touched here and keep their
// values.
void TDFeSSL::Clear() {
    arquivoPFX_.clear();
    ApagarDadosPFX();
    urlPFX_.clear();
    numeroSerie_.clear();
    senha_.Definir("");
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    proxyPass_.Definir("");
    TimeOut = 5000;
    TimeOutPorThread = false;
    NameSpaceURI.clear();
    SSLType = TSSLType::LT_all;
    SSLDgst = TSSLDgst::dgstSHA1;
    StoreLocation = TSSLStoreLocation::slCurrentUser;
    StoreName = "My";
    UseCertificateHTTP = true;
    // The crypto back-end is replaced first; its replacement unloads any certificate the old one
    // held.
    SetSSLCryptLib(TSSLCryptLib::cryNone);
    SetSSLHttpLib(TSSLHttpLib::httpNone);
    SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
}

// ---- sources ----

void TDFeSSL::SetArquivoPFX(const std::string& valor) {
    // Setting the same value returns early, so the loaded certificate survives a repeated
    // assignment.
    if (valor == arquivoPFX_) {
        return;
    }
    arquivoPFX_ = valor;
    // URLPFX is kept: the file then serves as the local copy of the downloaded PFX. An empty value
    // clears only this source.
    if (!valor.empty()) {
        numeroSerie_.clear();
        ApagarDadosPFX();
    }
    DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const std::string& valor) {
    if (valor == dadosPFX_) {
        return;
    }
    // The old key bytes are wiped before being overwritten, since assignment may reuse or free
    // their storage.
    OPENSSL_cleanse(dadosPFX_.data(), dadosPFX_.size());
    dadosPFX_ = valor;
    // PFX bytes win over every other source: the file, the address and the serial are all cleared.
    if (!valor.empty()) {
        arquivoPFX_.clear();
        urlPFX_.clear();
        numeroSerie_.clear();
    }
    DescarregarCertificado();
}

void TDFeSSL::SetURLPFX(const std::string& valor) {
    if (valor == urlPFX_) {
        return;
    }
    urlPFX_ = valor;
    // ArquivoPFX is kept because the URL loader uses it as its cache file.
    if (!valor.empty()) {
        numeroSerie_.clear();
        ApagarDadosPFX();
    }
    DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const std::string& valor) {
    // Comparison uses the normalised form, so a differently spaced spelling of the same serial is
    // no change.
    const std::string serie = NormalizarSerie(valor);
    if (serie == numeroSerie_) {
        return;
    }
    numeroSerie_ = serie;
    if (!serie.empty()) {
        arquivoPFX_.clear();
        ApagarDadosPFX();
        urlPFX_.clear();
    }
    DescarregarCertificado();
}

void TDFeSSL::SetModuloPkcs11(const std::string& valor) {
    if (valor == moduloPkcs11_) {
        return;
    }
    // The certificate is unloaded while the old module is still held, then the module is dropped
    // so the next Pkcs11() opens the new one.
    moduloPkcs11_ = valor;
    DescarregarCertificado();
    pkcs11_.reset();
}

std::shared_ptr<engine::ModuloPkcs11> TDFeSSL::Pkcs11() {
    // Opened lazily on first use; an empty moduloPkcs11_ is passed to Abrir as it is.
    if (!pkcs11_) {
        pkcs11_ = engine::ModuloPkcs11::Abrir(moduloPkcs11_);
    }
    return pkcs11_;
}

void TDFeSSL::SetSenha(const std::string& valor) {
    // Unloads only when Definir reports that the stored password changed.
    if (senha_.Definir(valor)) {
        DescarregarCertificado();
    }
}

// ---- back-ends ----

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor) {
    // The old back-end releases its certificate before it is destroyed.
    if (crypt_) {
        crypt_->DescarregarCertificado();
    }
    // Capicom and WinCrypt are served by the OpenSSL back-end as well. Any other value gets the
    // base class, whose loading, store and hash operations raise a "não suportado" error.
    if (valor == TSSLCryptLib::cryOpenSSL || valor == TSSLCryptLib::cryCapicom ||
        valor == TSSLCryptLib::cryWinCrypt) {
        crypt_ = std::make_unique<TDFeOpenSSL>(*this);
    } else {
        crypt_ = std::make_unique<TDFeSSLCryptClass>(*this);
    }
    cryptLib_ = valor;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor) {
    httpLib_ = valor;
    // The previous HTTP object is released once no shared owner holds it.
    http_ = NovoHttp();
}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSL::NovoHttp() {
    // httpNone gets the base class; every other library choice gets the curl back-end.
    if (httpLib_ == TSSLHttpLib::httpNone) {
        return std::make_unique<TDFeSSLHttpClass>(*this);
    }
    return std::make_unique<TDFeHttpCurl>(*this);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
    // The exception comes before any assignment, so the current signing back-end and xmlSignLib_
    // stay as they were.
    if (valor == TSSLXmlSignLib::xsXmlSec) {
        throw EMotorDFeException("Suporte a xsXmlSec foi desativado na compilação. "
                                 "Use xsLibXml2, xsMsXml ou xsMsXmlCapicom");
    }
    // Every value other than xsNone, including the libxml2 and MSXML choices, is served by
    // TDFeSSLXmlSignXmlSec.
    if (valor == TSSLXmlSignLib::xsNone) {
        xmlSign_ = std::make_unique<TDFeSSLXmlSignClass>(*this);
    } else {
        xmlSign_ = std::make_unique<TDFeSSLXmlSignXmlSec>(*this);
    }
    xmlSignLib_ = valor;
}

// ---- certificate ----

void TDFeSSL::CarregarCertificado() { crypt_->CarregarCertificado(); }

void TDFeSSL::CarregarCertificadoSeNecessario() {
    // Loads only when the back-end holds nothing, so repeated sends reuse the opened key.
    if (!crypt_->CertificadoLido()) {
        CarregarCertificado();
    }
}

void TDFeSSL::DescarregarCertificado() {
    // Guarded because crypt_ may not exist yet while the object is being set up.
    if (crypt_) {
        crypt_->DescarregarCertificado();
    }
}

std::string TDFeSSL::SelecionarCertificado() { return crypt_->SelecionarCertificado(); }

void TDFeSSL::LerCertificadosStore() { crypt_->LerCertificadosStore(); }

bool TDFeSSL::CarregarCertificadoPublico(const std::string& der64) {
    return crypt_->CarregarCertificadoPublico(der64);
}

std::string TDFeSSL::CertNumeroSerie() {
    // Each Cert* accessor treats an empty field as "not loaded" and runs a full load before
    // reading. A certificate that lacks the field is therefore loaded again on every call.
    if (DadosCertificado().NumeroSerie.empty()) CarregarCertificado();
    return DadosCertificado().NumeroSerie;
}
std::string TDFeSSL::CertCNPJ() {
    if (DadosCertificado().CNPJ.empty()) CarregarCertificado();
    return DadosCertificado().CNPJ;
}
std::string TDFeSSL::CertRazaoSocial() {
    if (DadosCertificado().RazaoSocial().empty()) CarregarCertificado();
    return DadosCertificado().RazaoSocial();
}
std::string TDFeSSL::CertSubjectName() {
    if (DadosCertificado().SubjectName().empty()) CarregarCertificado();
    return DadosCertificado().SubjectName();
}
std::string TDFeSSL::CertIssuerName() {
    if (DadosCertificado().IssuerName().empty()) CarregarCertificado();
    return DadosCertificado().IssuerName();
}
std::string TDFeSSL::CertCertificadora() {
    if (DadosCertificado().Certificadora().empty()) CarregarCertificado();
    return DadosCertificado().Certificadora();
}
mdfe::DateTime TDFeSSL::CertDataVenc() {
    if (DadosCertificado().DataVenc.isNull()) CarregarCertificado();
    return DadosCertificado().DataVenc;
}
TSSLTipoCertificado TDFeSSL::CertTipo() {
    if (DadosCertificado().Tipo == TSSLTipoCertificado::tpcDesconhecido) CarregarCertificado();
    return DadosCertificado().Tipo;
}

// A document CNPJ without exactly 14 alphanumerics (for example an 11-digit CPF) is not checked at
// all.
void TDFeSSL::ValidarCNPJCertificado(const std::string& cnpj) {
    // A CNPJ keeps its letters (alphanumeric CNPJ); a numeric one is its digits.
    const std::string documento = detail::SomenteAlfanumericos(cnpj);
    if (documento.size() != 14) {
        return;
    }
    const std::string certificado = detail::SomenteAlfanumericos(CertCNPJ());
    // When the certificate holds no 14-character CNPJ, the check also ends silently, before the
    // document's check digits are tested.
    if (certificado.size() != 14) {
        return;
    }
    const std::string erro = detail::ErroCNPJ(documento);
    if (!erro.empty()) {
        throw EMotorDFeException("Erro CNPJ Documento: " + erro);
    }
    // Only the 8-character company root is compared, so branches match: "12.345.678/0001-90" and a
    // certificate with "12345678000271" share "12345678".
    if (documento.substr(0, 8) != certificado.substr(0, 8)) {
        throw EMotorDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    }
}

void TDFeSSL::ValidarValidadeCertificado() {
    // Only a serial, PFX bytes or a PFX file trigger the check; a certificate given only by URLPFX
    // is not checked here.
    if (numeroSerie_.empty() && dadosPFX_.empty() && arquivoPFX_.empty()) {
        return;
    }
    const mdfe::DateTime venc = CertDataVenc();
    // CertDataVenc loads the certificate when its date is still null.
    if (mdfe::DateTime::now() > venc) {
        throw EMotorDFeException("Data de Validade do Certificado já expirou: " + venc.format("dd/mm/yyyy"));
    }
}

// ---- XML ----

std::string TDFeSSL::Assinar(const std::string& conteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& signatureNode,
                             const std::string& selectionNamespaces, const std::string& idSignature,
                             const std::string& idAttr) {
    // The caller's declaration is captured before signing so it can be put back afterwards.
    const std::string declaracao = DeclaracaoUtf8(conteudoXML);
    // The hook works on a copy. If it changes the text, that text is returned and the back-end
    // does not sign; an unchanged copy falls through to normal signing.
    if (OnAntesDeAssinar) {
        std::string copia = conteudoXML;
        OnAntesDeAssinar(copia, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
        if (copia != conteudoXML) {
            return copia;
        }
    }
    OpcoesAssinatura o{docElement, infElement, signatureNode, selectionNamespaces, idSignature, idAttr, SSLDgst};
    std::string assinado = xmlSign_->Assinar(conteudoXML, o);
    // Restores the caller's UTF-8 declaration. It is prepended when the signed text has none and
    // replaces a different one, such as `<?xml version="1.0"?>`, emitted by the back-end.
    if (!declaracao.empty()) {
        if (!assinado.starts_with("<?xml")) {
            assinado = declaracao + assinado;
        } else {
            const auto fim = assinado.find("?>");
            if (fim != std::string::npos && assinado.substr(0, fim + 2) != declaracao) {
                assinado = declaracao + assinado.substr(fim + 2);
            }
        }
    }
    return assinado;
}

bool TDFeSSL::Validar(const std::string& conteudoXML, const std::string& arqSchema, std::string& msgErro) {
    return xmlSign_->Validar(conteudoXML, arqSchema, msgErro);
}

bool TDFeSSL::Validar(const DocumentoXml& documento, const std::string& arqSchema, std::string& msgErro) {
    return xmlSign_->Validar(documento, arqSchema, msgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& conteudoXML, std::string& msgErro,
                                  const std::string& infElement, const std::string& signatureNode,
                                  const std::string& selectionNamespaces, const std::string& idSignature,
                                  const std::string& idAttr, const LeituraCarregada* leituraQueCarrega) {
    // Verification passes no document element; leituraQueCarrega reaches the back-end unchanged.
    OpcoesAssinatura o{"", infElement, signatureNode, selectionNamespaces, idSignature, idAttr, SSLDgst,
                       leituraQueCarrega};
    return xmlSign_->VerificarAssinatura(conteudoXML, msgErro, o);
}

// ---- HTTP ----

std::string TDFeSSL::Enviar(std::string& conteudoXML, const std::string& url, const std::string& soapAction,
                            const std::string& mimeType, const std::string& authorizationHeader) {
    // With UseCertificateHTTP off, no certificate is loaded and no expiry check is made.
    if (UseCertificateHTTP) {
        CarregarCertificadoSeNecessario();
        if (VerificarValidade) {
            ValidarValidadeCertificado();
        }
    }
    // An empty mimeType defaults to the SOAP 1.2 content type.
    const std::string mime = mimeType.empty() ? "application/soap+xml; charset=utf-8" : mimeType;
    // A per-exchange time-out or a waiting callback both require the worker-thread path.
    if (TimeOutPorThread || AoAguardar) {
        return EnviarEmThread(conteudoXML, url, soapAction, mime, authorizationHeader, TimeOutPorThread);
    }
    // The same mutex is taken by EnviarEmThread's workers, so a synchronous send waits for any
    // worker still running.
    std::lock_guard trava(*travaEnvio_);
    try {
        const std::string resposta = http_->Enviar(conteudoXML, url, authorizationHeader, mime, soapAction);
        httpResultCode_ = http_->HTTPResultCode;
        internalErrorCode_ = http_->InternalErrorCode;
        return resposta;
    } catch (...) {
        httpResultCode_ = http_->HTTPResultCode;
        internalErrorCode_ = http_->InternalErrorCode;
        throw;
    }
}

namespace {

// State shared between the caller and the worker of a send bounded by the time-out; it lives
// as long as either of them needs it.
struct EnvioEmThread {
    // A fresh HTTP object per send, so a worker left running after a timeout never shares http_
    // with later calls.
    std::shared_ptr<TDFeSSLHttpClass> http;
    std::shared_ptr<std::mutex> travaEnvio;
    std::mutex mutex;
    std::condition_variable fim;
    // concluido, resposta, erro, status and codigoInterno are written and read only under mutex.
    bool concluido = false;
    std::string resposta;
    std::string erro;
    int status = 0;
    int codigoInterno = 0;
};

} // namespace

std::string TDFeSSL::EnviarEmThread(std::string& conteudo, const std::string& url,
                                    const std::string& soapAction, const std::string& mimeType,
                                    const std::string& autorizacao, bool comLimite) {
    // The threaded path needs a real HTTP library and an address; otherwise it raises before
    // starting a thread.
    if (httpLib_ == TSSLHttpLib::httpNone || url.empty()) {
        throw EMotorDFeException("TDFeSendThread, parâmetros inválidos");
    }
    auto estado = std::make_shared<EnvioEmThread>();
    // The request is prepared on the caller's thread from conteudo; only Concluir runs on the
    // worker.
    estado->http = NovoHttp();
    estado->travaEnvio = travaEnvio_;
    estado->http->Preparar(conteudo, url, autorizacao, mimeType, soapAction);
    // The lambda holds estado by shared_ptr, so the state stays valid even after the caller has
    // thrown and returned.
    std::thread([estado] {
        std::string resposta;
        std::string erro;
        {
            // The worker serialises with other exchanges through the shared mutex, which the state
            // keeps alive.
            std::lock_guard trava(*estado->travaEnvio);
            try {
                resposta = estado->http->Concluir();
            } catch (const std::exception& e) {
                erro = e.what();
                // A non-empty erro is what marks failure, so an exception with an empty what()
                // gets a fixed message.
                if (erro.empty()) {
                    erro = "Erro desconhecido";
                }
            }
        }
        // Results are published and concluido set under the mutex before notifying, so the waiter
        // never sees a partial result.
        std::lock_guard l(estado->mutex);
        estado->resposta = std::move(resposta);
        estado->erro = std::move(erro);
        estado->status = estado->http->HTTPResultCode;
        estado->codigoInterno = estado->http->InternalErrorCode;
        estado->concluido = true;
        estado->fim.notify_all();
    }).detach();

    // Without the bound, the exchange's own time-out (TimeOut) ends it.
    const auto limite = comLimite ? std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(TimeOut, 0))
                                  : std::chrono::steady_clock::time_point::max();
    std::unique_lock l(estado->mutex);
    // The wait runs in 50 ms slices so AoAguardar runs between them. The lock is released around
    // the callback, letting the worker publish meanwhile.
    while (!estado->concluido && std::chrono::steady_clock::now() < limite) {
        estado->fim.wait_for(l, std::chrono::milliseconds(50));
        if (!estado->concluido && AoAguardar) {
            l.unlock();
            AoAguardar();
            l.lock();
        }
    }
    // The worker is not joined; Abortar asks it to stop and the shared state outlives this frame.
    if (!estado->concluido) {
        // The worker is told to stop and ends on its own; the shared state outlives us.
        estado->http->Abortar();
        throw EMotorDFeException("Timeout - Não foi possível obter a resposta do servidor");
    }
    httpResultCode_ = estado->status;
    internalErrorCode_ = estado->codigoInterno;
    // The "Erro na thread de envio" prefix is added only on the time-limited path.
    if (!estado->erro.empty()) {
        throw EMotorDFeException(comLimite ? "Erro na thread de envio: " + estado->erro : estado->erro);
    }
    // On the time-limited path an empty body with a status outside 200–202 counts as a timeout:
    // status 0 or 500 with no body raises, while 200 with no body returns "".
    if (comLimite && estado->resposta.empty() && (httpResultCode_ < 200 || httpResultCode_ > 202)) {
        throw EMotorDFeException("Timeout - Não foi possível obter a resposta do servidor");
    }
    return estado->resposta;
}

std::string TDFeSSL::HTTPGet(const std::string& url) {
    std::string vazio;
    // TimeOutPorThread is cleared for this call, and the guard's destructor restores it on return
    // or throw.
    const bool thread = TimeOutPorThread;
    TimeOutPorThread = false;
    struct Restaurar {
        bool& v;
        bool antes;
        ~Restaurar() { v = antes; }
    } r{TimeOutPorThread, thread};
    if (UseCertificateHTTP) {
        CarregarCertificadoSeNecessario();
    }
    std::lock_guard trava(*travaEnvio_);
    try {
        // A GET is an exchange with an empty body and no authorization, MIME type or SOAP action.
        const std::string resposta = http_->Enviar(vazio, url, "", "", "");
        httpResultCode_ = http_->HTTPResultCode;
        internalErrorCode_ = http_->InternalErrorCode;
        return resposta;
    } catch (...) {
        httpResultCode_ = http_->HTTPResultCode;
        internalErrorCode_ = http_->InternalErrorCode;
        throw;
    }
}

std::string TDFeSSL::HTTPPost(const std::string& dados, const std::string& url) {
    if (UseCertificateHTTP) {
        CarregarCertificadoSeNecessario();
    }
    std::lock_guard trava(*travaEnvio_);
    try {
        // The data is posted with no authorization, MIME type or SOAP action.
        const std::string resposta = http_->Enviar(dados, url, "", "", "");
        httpResultCode_ = http_->HTTPResultCode;
        internalErrorCode_ = http_->InternalErrorCode;
        return resposta;
    } catch (...) {
        httpResultCode_ = http_->HTTPResultCode;
        internalErrorCode_ = http_->InternalErrorCode;
        throw;
    }
}

// ---- hashes ----

std::string TDFeSSL::CalcHash(const std::string* dados, TSSLDgst dgst, TSSLHashOutput saida, bool assinar) {
    // A null pointer and empty data are rejected before the back-end is reached.
    if (dados == nullptr) {
        throw EMotorDFeException("Stream inválido");
    }
    if (dados->empty()) {
        throw EMotorDFeException("Stream vazio");
    }
    return Saida(crypt_->CalcHash(*dados, dgst, assinar), saida);
}

std::string TDFeSSL::CalcHash(const std::string& dados, TSSLDgst dgst, TSSLHashOutput saida, bool assinar) {
    // Forwards to the pointer overload so both share the same checks.
    return CalcHash(&dados, dgst, saida, assinar);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& arquivo, TSSLDgst dgst, TSSLHashOutput saida,
                                     bool assinar) {
    std::error_code erro;
    // The error_code overload keeps a filesystem failure from throwing; it simply reads as "not
    // found".
    if (!std::filesystem::exists(arquivo, erro)) {
        throw EMotorDFeException("Arquivo: " + arquivo + " não encontrado");
    }
    try {
        return CalcHash(mdfe::LerArquivoTexto(arquivo), dgst, saida, assinar);
    } catch (const mdfe::ErroMDFe& e) {
        // Read errors from the text reader are rethrown as engine exceptions.
        throw EMotorDFeException(e.what());
    }
}

bool TDFeSSL::ValidarHash(const std::string& dados, TSSLDgst dgst, const std::string& hash, bool assinado) {
    if (dados.empty()) {
        throw EMotorDFeException("Stream vazio");
    }
    if (hash.empty()) {
        throw EMotorDFeException("Hash vazio");
    }
    // The hash must be in the back-end's raw form; the OpenSSL back-end compares raw bytes, so a
    // hex or Base64 string does not match.
    return crypt_->ValidarHash(dados, dgst, hash, assinado);
}

// Computed directly with OpenSSL, whatever the crypto back-end. The result is raw bytes, not
// passed through Saida; SHA-256 gives 32 bytes.
std::string TDFeSSL::CalcHMAC(const std::string& dados, const std::string& chave, TSSLDgst dgst) {
    unsigned char saida[EVP_MAX_MD_SIZE];
    unsigned int tam = 0;
    if (HMAC(DigestOpenSSL(dgst), chave.data(), static_cast<int>(chave.size()),
             reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), saida, &tam) == nullptr) {
        throw EMotorDFeException("Erro ao calcular o HMAC");
    }
    return std::string(reinterpret_cast<char*>(saida), tam);
}

} // namespace varmet::engine
