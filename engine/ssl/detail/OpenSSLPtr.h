#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "engine/ssl/SSLTipos.h"

#include <memory>
#include <string>
#include <string_view>

namespace varmet::engine::detail {

// unique_ptr deleters for the OpenSSL handles the engine holds.
template <auto Free>
struct OsslDeleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OsslDeleter<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, OsslDeleter<BIO_free_all>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, OsslDeleter<EVP_MD_CTX_free>>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OsslDeleter<EVP_PKEY_CTX_free>>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, OsslDeleter<GENERAL_NAMES_free>>;
inline void LiberarPilhaX509(STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); }
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OsslDeleter<LiberarPilhaX509>>;

// Loads the default and legacy providers once per process: PKCS#12 files made by older
// tools (the usual A1 certificate) are encrypted with RC2 or 3DES, which only the legacy
// provider offers.
void IniciarOpenSSL();

// A read-only memory BIO over the bytes (valid while the bytes live).
BioPtr BioDeMemoria(std::string_view bytes);
// Everything written to a memory BIO, as bytes.
std::string ConteudoBio(BIO* bio);
// The text of the most recent OpenSSL error of this thread (empty when none); clears the queue.
std::string UltimoErroOpenSSL();

std::string Base64(std::string_view bytes);
// Decodes Base64 ignoring blanks and line breaks; false when the text is not Base64.
bool DecodificarBase64(std::string_view texto, std::string& saida);
std::string Hexadecimal(std::string_view bytes, bool maiusculas = true);

} // namespace varmet::engine::detail

namespace varmet::engine {
// The EVP digest of a TSSLDgst; raises EMotorDFeException for one OpenSSL does not offer.
const EVP_MD* DigestOpenSSL(TSSLDgst dgst);
}

namespace varmet::engine::detail {

} // namespace varmet::engine::detail
