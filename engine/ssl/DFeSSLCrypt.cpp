/*
 * Implements the crypto back-ends: the base class chooses the certificate source and records what
 * was loaded, while TDFeOpenSSL does the loading, store listing, hashing and signing.
 * CarregarCertificado picks the source in the order URL, PFX bytes, PFX file, serial, then calls
 * the virtual loader and LerInfoCertificadoCarregado before marking the certificate loaded. The
 * base class's loaders raise a "não suportado" error. TDFeOpenSSL keeps a CertificadoX509 that
 * comes from a PFX, a PKCS#11 token or the certificate repository. Both classes read settings and
 * call back through ssl_, the TDFeSSL that owns them.
 */
#include "engine/ssl/DFeSSLCrypt.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/DFeSSL.h"
#include "engine/ssl/RepositorioCertificados.h"
#include "engine/ssl/detail/OpenSSLPtr.h"
#include "mdfe/ArquivoTexto.h"
#include "mdfe/ErroMDFe.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace varmet::engine {

namespace fs = std::filesystem;

namespace {

// A certificate file, under the bound of every input file (a folder or a device named as the
// certificate gives its own message).
std::string LerArquivo(const fs::path& p) {
    // Read failures become engine exceptions carrying the reader's own message.
    try {
        return mdfe::LerArquivoTexto(p);
    } catch (const mdfe::ErroMDFe& e) {
        throw EMotorDFeException(e.what());
    }
}

// The downloaded PFX (it carries the private key) replaces the file through a temporary one
// readable by its owner only, renamed over it: a failure leaves the old file and no remains.
void GravarArquivo(const fs::path& p, const std::string& bytes) {
    // The process id in the temporary name keeps concurrent processes writing the same file apart.
    const fs::path tmp = p.string() + ".tmp" + std::to_string(::getpid());
    // Mode 0600 limits the new file to its owner before any key byte is written.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // write may store fewer bytes than asked, so the loop continues from the offset; a result of 0
    // or less stops it as a failure.
    for (std::size_t feito = 0; ok && feito < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        ok = n > 0;
        feito += ok ? static_cast<std::size_t>(n) : 0;
    }
    // Data is flushed to disk before the rename, so the renamed file is complete.
    ok = fd >= 0 && ::fsync(fd) == 0 && ::close(fd) == 0 && ok;
    // Any failure removes the temporary file and leaves the previous PFX in place.
    if (!ok || ::rename(tmp.c_str(), p.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw EMotorDFeException("Erro ao gravar o arquivo: " + p.string());
    }
}

// Compares the file's local modification day with today; an unreadable time counts as "not today".
bool EscritoHoje(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) {
        return false;
    }
    const auto sys = std::chrono::file_clock::to_sys(t);
    const auto dia = [](std::chrono::system_clock::time_point tp) {
        const std::time_t tt = std::chrono::system_clock::to_time_t(tp);
        std::tm local{};
        localtime_r(&tt, &local);
        // A day key: year field 124 and day 40 give 49640. Since 400 exceeds any day-of-year value
        // (at most 365), different days never share a key.
        return local.tm_year * 400 + local.tm_yday;
    };
    return dia(sys) == dia(std::chrono::system_clock::now());
}

} // namespace

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& ssl) : ssl_(ssl) {}
TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// Each unsupported operation raises with its name and the back-end's class name.
void TDFeSSLCryptClass::NaoSuportado(const std::string& operacao) const {
    throw EMotorDFeException("\"" + operacao + "\" não suportado em: " + NomeClasse());
}

const CertificadoX509& TDFeSSLCryptClass::Certificado() const {
    // The base class holds no certificate, so it hands out a shared empty one.
    static const CertificadoX509 vazio;
    return vazio;
}

void TDFeSSLCryptClass::Clear() {
    // Both the certificate data and the loaded flag are reset together.
    dados_.Clear();
    carregado_ = false;
}

std::string TDFeSSLCryptClass::Versao() const { return {}; }

std::string TDFeSSLCryptClass::CalcHash(const std::string&, TSSLDgst, bool) { NaoSuportado("CalcHash"); }

bool TDFeSSLCryptClass::ValidarHash(const std::string&, TSSLDgst, const std::string&, bool) {
    NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::DescarregarCertificado() { Clear(); }

std::string TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }

void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) {
    NaoSuportado("CarregarCertificadoPublico");
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX(const std::string&) {
    NaoSuportado("CarregarCertificadoDeDadosPFX");
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() {
    NaoSuportado("CarregarCertificadoDeNumeroSerie");
}

void TDFeSSLCryptClass::LerInfoCertificadoCarregado() { NaoSuportado("LerInfoCertificadoCarregado"); }

void TDFeSSLCryptClass::CarregarCertificado() {
    // Unloads first so a failed load leaves nothing from the previous certificate.
    DescarregarCertificado();
    Clear();
    // URLPFX is tested before ArquivoPFX because, when both are set, the file is the URL's cache.
    if (!ssl_.URLPFX().empty()) {
        CarregarCertificadoDeURLPFX();
    } else if (!ssl_.DadosPFX().empty()) {
        CarregarCertificadoDeDadosPFX(ssl_.DadosPFX());
    } else if (!ssl_.ArquivoPFX().empty()) {
        // Folders, devices and missing paths all raise "não encontrado" before any read.
        if (!fs::is_regular_file(ssl_.ArquivoPFX())) {
            throw EMotorDFeException("Arquivo: " + ssl_.ArquivoPFX() + " não encontrado");
        }
        std::string bytes = LerArquivo(ssl_.ArquivoPFX());
        CarregarCertificadoDeDadosPFX(bytes);
        // The local copy of the key bytes is wiped once parsed.
        OPENSSL_cleanse(bytes.data(), bytes.size());
    } else if (!ssl_.NumeroSerie().empty()) {
        CarregarCertificadoDeNumeroSerie();
    } else {
        throw EMotorDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    }
    // The info is read before the flag is set, so an exception here leaves carregado_ false.
    LerInfoCertificadoCarregado();
    carregado_ = true;
}

// A PFX kept in ArquivoPFX is reused while it is fresh (written today, or valid for more than
// 15 days); otherwise it is downloaded again from URLPFX, without a client certificate.
void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
    const std::string url = ssl_.URLPFX();
    const fs::path arquivo = ssl_.ArquivoPFX();
    std::string cnpjAnterior;
    // A cache file that cannot be read or opened with the current password is ignored and replaced
    // by the download.
    if (!arquivo.empty() && fs::is_regular_file(arquivo)) {
        try {
            const std::string bytes = LerArquivo(arquivo);
            const auto anterior = CertificadoX509::DePFX(bytes, ssl_.Senha());
            cnpjAnterior = anterior.Dados().CNPJ;
            const auto limite = mdfe::DateTime::now().addDays(15);
            // Reused when expiry is more than 15 days away, or when the file was written today:
            // expiry in 20 days reuses it, expiry in 10 days downloads again unless the file is
            // from today.
            if (anterior.DataVenc() > limite || EscritoHoje(arquivo)) {
                CarregarCertificadoDeDadosPFX(bytes);
                return;
            }
        } catch (const EMotorDFeException&) {
            // A damaged or foreign file is replaced by the download.
        }
    }
    const bool usava = ssl_.UseCertificateHTTP;
    // Turned off because HTTPGet would otherwise try to load this same certificate, entering this
    // method again.
    ssl_.UseCertificateHTTP = false;
    std::string bytes;
    try {
        bytes = ssl_.HTTPGet(url);
    } catch (const EMotorDFeException&) {
        ssl_.UseCertificateHTTP = usava;
        const int status = ssl_.HTTPResultCode();
        // A non-zero status outside 200–202 gives a message naming the status and address; status
        // 0 rethrows the original error.
        if (status != 0 && (status < 200 || status > 202)) {
            char texto[512];
            std::snprintf(texto, sizeof texto, "Http erro %d, baixando Certificado de %s", status, url.c_str());
            throw EMotorDFeException(texto);
        }
        throw;
    }
    ssl_.UseCertificateHTTP = usava;
    CertificadoX509 baixado;
    try {
        if (bytes.empty()) {
            // An empty body is forced into the "é inválido" message below.
            throw EMotorDFeException("");
        }
        baixado = CertificadoX509::DePFX(bytes, ssl_.Senha());
    } catch (const EMotorDFeException&) {
        throw EMotorDFeException("Certificado obtido de " + url + " é inválido");
    }
    // The download must belong to the same CNPJ as the cached file it replaces.
    if (!cnpjAnterior.empty() && baixado.Dados().CNPJ != cnpjAnterior) {
        throw EMotorDFeException("CNPJ do Certificado obtido de " + url + " é diferente do CNPJ atual");
    }
    // Written only after the download parsed and its CNPJ matched, so a bad download never
    // overwrites the cache.
    if (!arquivo.empty()) {
        GravarArquivo(arquivo, bytes);
    }
    CarregarCertificadoDeDadosPFX(bytes);
}

// ---- OpenSSL ----

std::string TDFeOpenSSL::Versao() const { return OpenSSL_version(OPENSSL_VERSION); }

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX(const std::string& pfx) {
    certificado_ = CertificadoX509::DePFX(pfx, ssl_.Senha());
}

void TDFeOpenSSL::CarregarCertificadoDeNumeroSerie() {
    // A PKCS#11 URI loads from the token, passing the known password and the PIN callback. Any
    // other serial is looked up in the repository folder, or the default folder when none is set.
    if (EhUriPkcs11(ssl_.NumeroSerie())) {
        certificado_ = ssl_.Pkcs11()->Carregar(ssl_.NumeroSerie(), ssl_.Senha(), ssl_.PedirPin);
        return;
    }
    const RepositorioCertificados repo =
        ssl_.PastaRepositorio.empty() ? RepositorioCertificados() : RepositorioCertificados(ssl_.PastaRepositorio);
    certificado_ = repo.Carregar(ssl_.NumeroSerie(), ssl_.Senha());
}

void TDFeOpenSSL::LerInfoCertificadoCarregado() {
    if (certificado_.Vazio()) {
        throw EMotorDFeException("Certificado Digital não Carregado!");
    }
    dados_ = certificado_.Dados();
    // A key kept on a token marks the certificate as A3 and records its URI.
    if (certificado_.ChaveNoToken()) {
        dados_.Tipo = TSSLTipoCertificado::tpcA3;
        dados_.UriPkcs11 = ssl_.NumeroSerie();
    }
}

void TDFeOpenSSL::DescarregarCertificado() {
    // The certificate is reset before Clear so no key stays held after an unload.
    certificado_ = CertificadoX509();
    Clear();
}

std::string TDFeOpenSSL::SelecionarCertificado() {
    // The store and token list is read afresh, then the certificate is unloaded again after the
    // choice.
    DescarregarCertificado();
    LerCertificadosStore();
    if (!ssl_.Seletor) {
        throw EMotorDFeException("Nenhuma forma de escolher o certificado está disponível");
    }
    const std::string escolhido = ssl_.Seletor(lista_);
    DescarregarCertificado();
    if (escolhido.empty()) {
        return {};
    }
    // The choice is checked against the store but its key is not opened: the key's password
    // may be given after choosing, and the key is opened when the certificate first signs.
    const RepositorioCertificados repo =
        ssl_.PastaRepositorio.empty() ? RepositorioCertificados() : RepositorioCertificados(ssl_.PastaRepositorio);
    // A token URI is not checked against the repository; a serial missing from it raises.
    if (!EhUriPkcs11(escolhido) && repo.Localizar(escolhido).Vazio()) {
        throw EMotorDFeException("Certificado Série: \"" + escolhido + "\", não encontrado!");
    }
    // SetNumeroSerie normalises the choice and clears the PFX sources; the normalised value is
    // returned.
    ssl_.SetNumeroSerie(escolhido);
    return ssl_.NumeroSerie();
}

void TDFeOpenSSL::LerCertificadosStore() {
    const RepositorioCertificados repo =
        ssl_.PastaRepositorio.empty() ? RepositorioCertificados() : RepositorioCertificados(ssl_.PastaRepositorio);
    lista_ = repo.Listar();
    // Token certificates beside the store's. Without a module in the settings the system's proxy
    // is tried, and a system without one simply has no token certificates to offer.
    try {
        // A token listing failure is ignored only when no module is configured.
        const TListaCertificados tokens = ssl_.Pkcs11()->Listar();
        lista_.insert(lista_.end(), tokens.begin(), tokens.end());
    } catch (const EMotorDFeException&) {
        if (!ssl_.ModuloPkcs11().empty()) {
            throw;
        }
    }
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& der64) {
    // Any failure returns false with nothing loaded: bad Base64, empty DER or an unparsable
    // certificate.
    DescarregarCertificado();
    std::string der;
    if (!detail::DecodificarBase64(der64, der) || der.empty()) {
        return false;
    }
    try {
        certificado_ = CertificadoX509::DeDER(der);
    } catch (const EMotorDFeException&) {
        return false;
    }
    LerInfoCertificadoCarregado();
    carregado_ = true;
    return true;
}

std::string TDFeOpenSSL::CalcHash(const std::string& dados, TSSLDgst dgst, bool assinar) {
    const EVP_MD* md = DigestOpenSSL(dgst);
    // A plain digest needs no certificate.
    if (!assinar) {
        unsigned char saida[EVP_MAX_MD_SIZE];
        unsigned int tam = 0;
        if (EVP_Digest(dados.data(), dados.size(), saida, &tam, md, nullptr) != 1) {
            throw EMotorDFeException("Erro ao calcular o Hash: " + detail::UltimoErroOpenSSL());
        }
        return std::string(reinterpret_cast<char*>(saida), tam);
    }
    // Signing loads the certificate on demand and requires its private key.
    ssl_.CarregarCertificadoSeNecessario();
    if (!certificado_.TemChave()) {
        throw EMotorDFeException("Certificado Digital não Carregado!");
    }
    detail::EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    std::size_t tam = 0;
    // The first EVP_DigestSign, with a null buffer, only reports the maximum signature size.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, certificado_.Chave()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tam, reinterpret_cast<const unsigned char*>(dados.data()),
                       dados.size()) != 1) {
        throw EMotorDFeException("Erro ao assinar o Hash: " + detail::UltimoErroOpenSSL());
    }
    std::string assinatura(tam, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tam,
                       reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1) {
        throw EMotorDFeException("Erro ao assinar o Hash: " + detail::UltimoErroOpenSSL());
    }
    // The second call gives the real length, which may be shorter than the reported maximum.
    assinatura.resize(tam);
    return assinatura;
}

bool TDFeOpenSSL::ValidarHash(const std::string& dados, TSSLDgst dgst, const std::string& hash,
                              bool assinado) {
    if (!assinado) {
        const std::string calculado = CalcHash(dados, dgst, false);
        // The length check comes first because CRYPTO_memcmp needs equal lengths; the comparison
        // time does not depend on where bytes differ.
        return calculado.size() == hash.size() &&
               CRYPTO_memcmp(calculado.data(), hash.data(), hash.size()) == 0;
    }
    ssl_.CarregarCertificadoSeNecessario();
    if (certificado_.Vazio()) {
        throw EMotorDFeException("Certificado Digital não Carregado!");
    }
    // Verification uses the public key taken from the loaded certificate.
    detail::EvpPkeyPtr publica(X509_get_pubkey(certificado_.x509()));
    detail::EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    // A setup failure returns false rather than raising.
    if (!publica || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, DigestOpenSSL(dgst), nullptr, publica.get()) != 1) {
        return false;
    }
    const int r = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(hash.data()), hash.size(),
                                   reinterpret_cast<const unsigned char*>(dados.data()), dados.size());
    // A failed verification leaves no entries on OpenSSL's error queue.
    ERR_clear_error();
    return r == 1;
}

} // namespace varmet::engine
