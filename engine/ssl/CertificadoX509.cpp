/*
 * Builds a certificate from a PKCS#12 file, PEM text, token handles or DER, and reads its fields,
 * key and chain back out. Each loader fills a fresh Impl and hands it to the result through a
 * shared pointer to const, so copies share one set of OpenSSL objects. The readers return empty
 * values when nothing is loaded. Failures go through Falhar, which clears the OpenSSL error queue
 * before throwing EMotorDFeException.
 */
#include "engine/ssl/CertificadoX509.h"

#include "engine/EMotorDFeException.h"
#include "engine/ssl/detail/Documentos.h"
#include "engine/ssl/detail/OpenSSLPtr.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <ctime>
#include <vector>

namespace varmet::engine {

using namespace detail;

// Shared read-only by every copy. The members are destroyed in reverse order of declaration, so
// cert, chave and cadeia are freed before dono.
struct CertificadoX509::Impl {
    // Declared first so that it goes last: a token key needs its module until it is freed.
    std::shared_ptr<const void> dono;
    X509Ptr cert;
    EvpPkeyPtr chave;
    // The certificates that came with the holder's, kept in the order they were read.
    std::vector<X509Ptr> cadeia;
};

CertificadoX509::CertificadoX509() = default;
CertificadoX509::~CertificadoX509() = default;
CertificadoX509::CertificadoX509(const CertificadoX509&) = default;
CertificadoX509& CertificadoX509::operator=(const CertificadoX509&) = default;
CertificadoX509::CertificadoX509(CertificadoX509&&) noexcept = default;
CertificadoX509& CertificadoX509::operator=(CertificadoX509&&) noexcept = default;

namespace {

// Names as the certificate viewer shows them: most specific first, ", " between parts.
std::string Nome(const X509_NAME* nome) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    X509_NAME_print_ex(bio.get(), nome, 0,
                       XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN |
                           ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_ESC_CTRL);
    return ConteudoBio(bio.get());
}

// Returns the raw bytes only for the string types listed; any other value type yields an empty
// text, so such an other-name matches no number.
std::string TextoAsn1(const ASN1_TYPE* valor) {
    switch (valor->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_T61STRING: {
        const ASN1_STRING* s = valor->value.asn1_string;
        return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                           static_cast<std::size_t>(ASN1_STRING_length(s)));
    }
    default:
        return {};
    }
}

// The ICP-Brasil other-names of the subject alternative name: 2.16.76.1.3.3 holds the company's
// CNPJ (first 14 characters); 2.16.76.1.3.1 holds the holder's birth date followed by the CPF
// (characters 9 to 19).
std::string CNPJDaExtensao(X509* cert) {
    // Returns the CNPJ from the first 2.16.76.1.3.3 entry found. Otherwise it returns the CPF from
    // the last 2.16.76.1.3.1 entry, or empty when there is neither.
    GeneralNamesPtr nomes(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    if (!nomes) {
        return {};
    }
    std::string cpf;
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
        const GENERAL_NAME* n = sk_GENERAL_NAME_value(nomes.get(), i);
        if (n->type != GEN_OTHERNAME) {
            continue;
        }
        char oid[64];
        // With the last argument 1 the OID comes out in dotted numeric form; an OID longer than
        // the buffer is truncated and matches neither constant.
        OBJ_obj2txt(oid, sizeof oid, n->d.otherName->type_id, 1);
        const std::string valor = TextoAsn1(n->d.otherName->value);
        if (std::string_view(oid) == "2.16.76.1.3.3") {
            const std::string trecho = valor.substr(0, 14);
            // The alphanumeric form is kept when ErroCNPJ reports nothing for it; otherwise only
            // the digits of the same 14 characters are used.
            const std::string alfa = SomenteAlfanumericos(trecho);
            return ErroCNPJ(alfa).empty() ? alfa : SomenteNumeros(trecho);
        }
        // The size check keeps substr(8, 11) in range: it skips the 8-character date and takes at
        // most 11 characters that follow.
        if (std::string_view(oid) == "2.16.76.1.3.1" && valor.size() > 8) {
            cpf = SomenteNumeros(valor.substr(8, 11));
        }
    }
    return cpf;
}

// Converts the ASN.1 time to broken-down UTC, then to an epoch instant with timegm, then to local
// time. A null or unreadable time yields a default DateTime.
mdfe::DateTime DataLocal(const ASN1_TIME* t) {
    std::tm utc{};
    if (t == nullptr || ASN1_TIME_to_tm(t, &utc) != 1) {
        return {};
    }
    const std::time_t instante = timegm(&utc);
    std::tm local{};
    localtime_r(&instante, &local);
    mdfe::DateTime d;
    mdfe::DateTime::tryFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour, local.tm_min, local.tm_sec, 0, d);
    return d;
}

std::string Der(X509* cert) {
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    if (n <= 0) {
        return {};
    }
    std::string s(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return s;
}

std::string Pem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return ConteudoBio(bio.get());
}

// Clearing the queue first keeps stale errors from showing up in a later UltimoErroOpenSSL
// message.
[[noreturn]] void Falhar(const std::string& msg) {
    ERR_clear_error();
    throw EMotorDFeException(msg);
}

} // namespace

CertificadoX509 CertificadoX509::DePFX(std::string_view pfx, std::string_view senha) {
    IniciarOpenSSL();
    auto bio = BioDeMemoria(pfx);
    Pkcs12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!p12) {
        Falhar("Arquivo PFX inválido: não é um certificado PKCS#12.");
    }
    const std::string s(senha);
    // An empty password is also tried as an absent one, because PKCS#12 treats the two as
    // distinct.
    if (PKCS12_verify_mac(p12.get(), s.c_str(), static_cast<int>(s.size())) != 1 &&
        !(s.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1)) {
        Falhar("Senha do certificado inválida.");
    }
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (PKCS12_parse(p12.get(), s.c_str(), &chave, &cert, &ca) != 1) {
        Falhar("Não foi possível ler o certificado PFX: " + UltimoErroOpenSSL());
    }
    auto impl = std::make_shared<Impl>();
    impl->chave.reset(chave);
    impl->cert.reset(cert);
    // Takes ownership of the extra certificates, so any that are not moved into cadeia are still
    // freed.
    X509StackPtr pilha(ca);
    // A file without a private key: its first certificate, keyless (the caller decides).
    if (!impl->cert && !impl->chave && pilha && sk_X509_num(pilha.get()) > 0) {
        impl->cert.reset(sk_X509_shift(pilha.get()));
    }
    if (!impl->cert) {
        Falhar("O arquivo PFX não contém o certificado da chave privada.");
    }
    // Shifting from the front keeps the file order in cadeia.
    while (pilha && sk_X509_num(pilha.get()) > 0) {
        impl->cadeia.emplace_back(sk_X509_shift(pilha.get()));
    }
    CertificadoX509 c;
    c.impl_ = std::move(impl);
    return c;
}

CertificadoX509 CertificadoX509::DePEM(std::string_view certificados, std::string_view chave,
                                       std::string_view senha) {
    IniciarOpenSSL();
    auto impl = std::make_shared<Impl>();
    auto bio = BioDeMemoria(certificados);
    while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (!impl->cert) {
            impl->cert.reset(c);
        } else {
            impl->cadeia.emplace_back(c);
        }
    }
    ERR_clear_error();
    if (!impl->cert) {
        Falhar("Certificado inválido: nenhum certificado PEM encontrado.");
    }
    if (!chave.empty()) {
        auto bioChave = BioDeMemoria(chave);
        std::string s(senha);
        // With no callback, OpenSSL takes the user-data argument as the passphrase; the copy is
        // wiped right after.
        impl->chave.reset(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, s.data()));
        OPENSSL_cleanse(s.data(), s.size());
        if (!impl->chave) {
            Falhar("Não foi possível abrir a chave privada do certificado: senha inválida.");
        }
        // Rejects a key that does not belong to the first certificate.
        if (X509_check_private_key(impl->cert.get(), impl->chave.get()) != 1) {
            Falhar("A chave privada não corresponde ao certificado.");
        }
    }
    CertificadoX509 c;
    c.impl_ = std::move(impl);
    return c;
}

// Takes ownership of both handles as given; neither is checked for null.
CertificadoX509 CertificadoX509::DeToken(X509* cert, EVP_PKEY* chave, std::shared_ptr<const void> dono) {
    auto impl = std::make_shared<Impl>();
    impl->dono = std::move(dono);
    impl->cert.reset(cert);
    impl->chave.reset(chave);
    CertificadoX509 c;
    c.impl_ = std::move(impl);
    return c;
}

CertificadoX509 CertificadoX509::DeDER(std::string_view der) {
    IniciarOpenSSL();
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) {
        Falhar("Certificado inválido.");
    }
    auto impl = std::make_shared<Impl>();
    impl->cert = std::move(cert);
    CertificadoX509 c;
    c.impl_ = std::move(impl);
    return c;
}

bool CertificadoX509::Vazio() const { return !impl_ || !impl_->cert; }
bool CertificadoX509::TemChave() const { return impl_ && impl_->chave; }
// dono is set only by DeToken, so a key with an owner is a token key.
bool CertificadoX509::ChaveNoToken() const { return impl_ && impl_->chave && impl_->dono; }
X509* CertificadoX509::x509() const { return impl_ ? impl_->cert.get() : nullptr; }
EVP_PKEY* CertificadoX509::Chave() const { return impl_ ? impl_->chave.get() : nullptr; }
std::size_t CertificadoX509::TamanhoCadeia() const { return impl_ ? impl_->cadeia.size() : 0; }
// at() throws std::out_of_range for an index at or beyond TamanhoCadeia().
X509* CertificadoX509::Cadeia(std::size_t i) const { return impl_->cadeia.at(i).get(); }

std::string CertificadoX509::NumeroSerie() const {
    if (Vazio()) {
        return {};
    }
    const ASN1_INTEGER* serie = X509_get0_serialNumber(x509());
    unsigned char* der = nullptr;
    const int n = i2d_ASN1_INTEGER(serie, &der);
    // A DER INTEGER has at least a tag byte and a length byte; anything shorter yields an empty
    // text.
    if (n < 2) {
        OPENSSL_free(der);
        return {};
    }
    // Skip the tag and the length octets: the content octets are what the store lists.
    std::size_t cabecalho = 2;
    // In the long length form, the low 7 bits give how many length bytes follow. Example: serial
    // 00 A1 B2 is encoded as 02 03 00 A1 B2, so the header is 2 and the text is "00A1B2".
    if (der[1] & 0x80) {
        cabecalho += der[1] & 0x7F;
    }
    std::string texto = Hexadecimal(
        std::string_view(reinterpret_cast<char*>(der) + cabecalho, static_cast<std::size_t>(n) - cabecalho));
    OPENSSL_free(der);
    return texto;
}

mdfe::DateTime CertificadoX509::DataVenc() const {
    return Vazio() ? mdfe::DateTime() : DataLocal(X509_get0_notAfter(x509()));
}

bool CertificadoX509::Vencido() const {
    // An empty certificate counts as expired; a negative result means notAfter is already past.
    return Vazio() || X509_cmp_current_time(X509_get0_notAfter(x509())) < 0;
}

TDadosCertificado CertificadoX509::Dados() const {
    TDadosCertificado d;
    if (Vazio()) {
        return d;
    }
    d.NumeroSerie = NumeroSerie();
    d.SetSubjectName(Nome(X509_get_subject_name(x509())));
    // The extension is read only when the subject name supplied no CNPJ.
    if (d.CNPJ.empty()) {
        d.CNPJ = CNPJDaExtensao(x509());
    }
    d.DataVenc = DataVenc();
    d.SetIssuerName(Nome(X509_get_issuer_name(x509())));
    // Set to A1 for every certificate loaded here, whatever its source.
    d.Tipo = TSSLTipoCertificado::tpcA1;
    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int tam = 0;
    // The thumbprint is the SHA-1 digest of the whole DER certificate.
    X509_digest(x509(), EVP_sha1(), sha1, &tam);
    d.ThumbPrint = Hexadecimal(std::string_view(reinterpret_cast<char*>(sha1), tam));
    d.DER64base = Base64(Der());
    return d;
}

std::string CertificadoX509::Der() const { return Vazio() ? std::string() : engine::Der(x509()); }

std::string CertificadoX509::CertificadoPem() const {
    return Vazio() ? std::string() : Pem(x509());
}

std::string CertificadoX509::CadeiaPem() const {
    std::string s = CertificadoPem();
    if (impl_) {
        for (const auto& c : impl_->cadeia) {
            s += Pem(c.get());
        }
    }
    return s;
}

std::string CertificadoX509::ChavePemCifrada(std::string_view senha) const {
    if (!TemChave()) {
        Falhar("Certificado sem chave privada.");
    }
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, OsslDeleter<PKCS8_PRIV_KEY_INFO_free>> p8(
        EVP_PKEY2PKCS8(Chave()));
    const std::string s(senha);
    // PBES2 with AES-256-CBC; the iteration count makes guessing the password from a copied
    // file slow.
    std::unique_ptr<X509_SIG, OsslDeleter<X509_SIG_free>> cifrado(
        p8 ? PKCS8_encrypt_ex(-1, EVP_aes_256_cbc(), s.c_str(), static_cast<int>(s.size()),
                              nullptr, 0, 200000, p8.get(), nullptr, nullptr)
           : nullptr);
    if (!cifrado) {
        Falhar("Não foi possível cifrar a chave privada: " + UltimoErroOpenSSL());
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PKCS8(bio.get(), cifrado.get());
    return ConteudoBio(bio.get());
}

std::string CertificadoX509::ChaveDerAberta() const {
    // Token keys and missing keys yield an empty text rather than an error.
    if (!TemChave() || ChaveNoToken()) {
        return {};
    }
    unsigned char* der = nullptr;
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, OsslDeleter<PKCS8_PRIV_KEY_INFO_free>> p8(
        EVP_PKEY2PKCS8(Chave()));
    const int n = p8 ? i2d_PKCS8_PRIV_KEY_INFO(p8.get(), &der) : 0;
    if (n <= 0) {
        return {};
    }
    std::string s(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    // Wipes OpenSSL's buffer before freeing it; only the returned copy remains for the caller to
    // wipe.
    OPENSSL_clear_free(der, static_cast<std::size_t>(n));
    return s;
}

} // namespace varmet::engine
