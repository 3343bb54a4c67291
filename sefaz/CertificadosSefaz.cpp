/*
 * Makes the TLS files beside the state file, or reuses them. PrepararCertificados first asks
 * Utilizaveis whether the stored server certificate and authority can be read, whether the key
 * file exists, whether the certificate lasts more than 30 more days and whether the stored
 * authority issued it. Only when one of these fails does it generate two P-256 keys, issue a
 * self-signed authority and a server certificate signed with the authority's key, and write the
 * server key, server certificate and authority certificate through Criar. The authority's key
 * lives only in memory during that call and is never written. Every failure is thrown as the
 * runtime_error built by Erro.
 */
#include "sefaz/CertificadosSefaz.h"

#include "engine/ssl/detail/OpenSSLPtr.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace varmet::sefaz {

namespace {

using engine::detail::BioPtr;
using engine::detail::EvpPkeyPtr;
using engine::detail::OsslDeleter;
using engine::detail::X509Ptr;
using FilePtr = std::unique_ptr<FILE, OsslDeleter<std::fclose>>;

constexpr int kDiasAc = 3650;
// The server certificate is made anew once fewer than 30 days remain, so it is replaced at the
// first call after about 795 days.
constexpr int kDiasServidor = 825;

// Clears the OpenSSL error queue so that a later, unrelated OpenSSL call does not find stale
// errors from this failure.
std::runtime_error Erro(const std::string& texto) {
    ERR_clear_error();
    return std::runtime_error("Não foi possível preparar os certificados do varmet-sefaz: " + texto);
}

EvpPkeyPtr NovaChave() {
    EvpPkeyPtr chave(EVP_EC_gen("P-256"));
    if (!chave) throw Erro("geração da chave");
    return chave;
}

// The context names issuer and subject so that the values "hash" and "keyid" can be computed.
// X509_add_ext adds a copy, so the extension is freed on both paths.
void Extensao(X509* cert, X509* emissor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (ext == nullptr || X509_add_ext(cert, ext, -1) != 1) {
        X509_EXTENSION_free(ext);
        throw Erro("extensão do certificado");
    }
    X509_EXTENSION_free(ext);
}

// A certificate for `chave` named `nome`, issued by emissor/chaveEmissor (itself when null).
X509Ptr Emitir(EVP_PKEY* chave, const char* nome, int dias, X509* emissor, EVP_PKEY* chaveEmissor) {
    X509Ptr cert(X509_new());
    if (!cert) throw Erro("certificado");
    // The value 2 means X.509 v3, which is needed for the extensions added below.
    X509_set_version(cert.get(), 2);
    unsigned char serie[16];
    RAND_bytes(serie, sizeof serie);
    // Clearing the top bit keeps the random 128-bit serial positive when it is encoded as an ASN.1
    // INTEGER.
    serie[0] &= 0x7F;
    std::unique_ptr<BIGNUM, OsslDeleter<BN_free>> bn(BN_bin2bn(serie, sizeof serie, nullptr));
    BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
    // notBefore is set one hour in the past so that a small clock difference does not make a fresh
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * dias);
    X509_set_pubkey(cert.get(), chave);
    X509_NAME* sujeito = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(sujeito, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Varmet SEFAZ simulada"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(sujeito, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(nome),
                               -1, -1, 0);
    X509* dono = emissor != nullptr ? emissor : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(dono));
    Extensao(cert.get(), dono, NID_subject_key_identifier, "hash");
    if (emissor == nullptr) {
        Extensao(cert.get(), dono, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        Extensao(cert.get(), dono, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        Extensao(cert.get(), dono, NID_authority_key_identifier, "keyid");
        Extensao(cert.get(), dono, NID_basic_constraints, "critical,CA:FALSE");
        Extensao(cert.get(), dono, NID_key_usage, "critical,digitalSignature");
        Extensao(cert.get(), dono, NID_ext_key_usage, "serverAuth");
        Extensao(cert.get(), dono, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    if (X509_sign(cert.get(), chaveEmissor != nullptr ? chaveEmissor : chave, EVP_sha256()) <= 0)
        throw Erro("assinatura do certificado");
    return cert;
}

// Opens a new file with the given mode for writing (replacing an old one).
FilePtr Criar(const std::filesystem::path& arquivo, mode_t modo) {
    ::unlink(arquivo.c_str());
    // Mode is applied only when a file is created, so unlinking first and then O_EXCL ensure the
    // key gets 0600 even if an older file had looser rights. If the path reappears in between,
    // open fails instead of reusing it.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL, modo);
    if (fd < 0) throw Erro(arquivo.string());
    FilePtr f(::fdopen(fd, "w"));
    // No FILE owns the descriptor yet, so it is closed by hand.
    if (!f) {
        ::close(fd);
        throw Erro(arquivo.string());
    }
    return f;
}

// Null when the file is missing or holds no PEM certificate; the queue left by a failed read is
// cleared.
X509Ptr LerCertificado(const std::filesystem::path& arquivo) {
    FilePtr f(std::fopen(arquivo.c_str(), "r"));
    if (!f) return nullptr;
    X509Ptr cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return cert;
}

bool Utilizaveis(const ArquivosTls& a) {
    const X509Ptr servidor = LerCertificado(a.certificado);
    const X509Ptr ac = LerCertificado(a.ac);
    if (!servidor || !ac || !std::filesystem::exists(a.chave)) return false;
    // The limit is now plus 30 days. A result above 0 from X509_cmp_time means notAfter lies
    // beyond that limit.
    std::time_t limite = std::time(nullptr) + 30L * 24 * 60 * 60;
    return X509_cmp_time(X509_get0_notAfter(servidor.get()), &limite) > 0 &&
           X509_check_issued(ac.get(), servidor.get()) == X509_V_OK;
}

} // namespace

ArquivosTls PrepararCertificados(const std::filesystem::path& estado) {
    const std::string base = estado.string();
    // The suffixes are appended to the whole state path: "/tmp/sefaz.json" gives
    // "/tmp/sefaz.json.ac.pem", "/tmp/sefaz.json.servidor.pem" and "/tmp/sefaz.json.servidor.key".
    ArquivosTls a{base + ".ac.pem", base + ".servidor.pem", base + ".servidor.key"};
    if (Utilizaveis(a)) return a;

    // All three files are made together, so a new server certificate is never paired with an old
    // authority.
    const EvpPkeyPtr chaveAc = NovaChave();
    const X509Ptr ac = Emitir(chaveAc.get(), "AC VARMET SEFAZ SIMULADA", kDiasAc, nullptr, nullptr);
    const EvpPkeyPtr chave = NovaChave();
    const X509Ptr servidor = Emitir(chave.get(), "127.0.0.1", kDiasServidor, ac.get(), chaveAc.get());

    FilePtr fChave = Criar(a.chave, 0600);
    FilePtr fServidor = Criar(a.certificado, 0644);
    FilePtr fAc = Criar(a.ac, 0644);
    // The fflush results are checked because write errors may only surface when the buffers are
    // flushed.
    if (PEM_write_PrivateKey(fChave.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_X509(fServidor.get(), servidor.get()) != 1 || PEM_write_X509(fAc.get(), ac.get()) != 1 ||
        std::fflush(fChave.get()) != 0 || std::fflush(fServidor.get()) != 0 || std::fflush(fAc.get()) != 0)
        throw Erro("gravação dos arquivos");
    return a;
}

} // namespace varmet::sefaz
