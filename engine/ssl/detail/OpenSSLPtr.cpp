/*
 * Provides helpers over OpenSSL: a provider load that runs once per process, memory BIOs, draining
 * of the error queue, and Base64 and hex text. IniciarOpenSSL holds the providers in a
 * function-local static, so they stay loaded until the process ends. The other functions keep no
 * state between calls.
 */
#include "engine/ssl/detail/OpenSSLPtr.h"

#include <openssl/err.h>
#include <openssl/provider.h>


namespace varmet::engine::detail {

namespace {

// The providers the program loads once; unloaded when the process ends (before OpenSSL's own
// clean-up, which was registered earlier and therefore runs later).
class Provedores {
public:
    Provedores()
        // Loading a provider by name stops the default one from loading by itself.
        : padrao_(OSSL_PROVIDER_load(nullptr, "default")),
          legado_(OSSL_PROVIDER_load(nullptr, "legacy")) {
        // A provider that fails to load leaves an error on the queue; clearing it keeps
        // UltimoErroOpenSSL from reporting it after some unrelated later call.
        ERR_clear_error();
    }
    ~Provedores() {
        if (legado_ != nullptr) {
            OSSL_PROVIDER_unload(legado_);
        }
        if (padrao_ != nullptr) {
            OSSL_PROVIDER_unload(padrao_);
        }
    }
    Provedores(const Provedores&) = delete;
    Provedores& operator=(const Provedores&) = delete;

private:
    OSSL_PROVIDER* padrao_;
    OSSL_PROVIDER* legado_;
};

} // namespace

void IniciarOpenSSL() {
    // A function-local static is built on the first call only, even when several threads reach it
    // at once.
    static const Provedores provedores;
}

BioPtr BioDeMemoria(std::string_view bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string ConteudoBio(BIO* bio) {
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    return n > 0 ? std::string(dados, static_cast<std::size_t>(n)) : std::string();
}

std::string UltimoErroOpenSSL() {
    unsigned long codigo = 0;
    unsigned long ultimo = 0;
    // Drains the whole queue and keeps only the newest code, so older errors never surface in a
    // later call.
    while ((codigo = ERR_get_error()) != 0) {
        ultimo = codigo;
    }
    if (ultimo == 0) {
        return {};
    }
    char texto[256];
    ERR_error_string_n(ultimo, texto, sizeof texto);
    return texto;
}

std::string Base64(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    // Four characters for each started group of three bytes, plus one for the terminating NUL that
    // EVP_EncodeBlock writes: 5 bytes take 4*2+1 = 9 places and give n = 8.
    std::string saida(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    saida.resize(static_cast<std::size_t>(n));
    return saida;
}

bool DecodificarBase64(std::string_view texto, std::string& saida) {
    std::string limpo;
    limpo.reserve(texto.size());
    for (const char c : texto) {
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') {
            limpo.push_back(c);
        }
    }
    // Only whole groups of four characters are accepted, so unpadded text is refused before
    // decoding.
    if (limpo.size() % 4 != 0) {
        return false;
    }
    if (limpo.empty()) {
        saida.clear();
        return true;
    }
    std::string bytes(limpo.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(limpo.data()),
                                  static_cast<int>(limpo.size()));
    if (n < 0) {
        return false;
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t tamanho = static_cast<std::size_t>(n);
    // Each trailing '=' removes one byte: "QQ==" decodes to n = 3, and its two pads leave 1 byte.
    for (std::size_t i = limpo.size(); i > 0 && limpo[i - 1] == '=' && tamanho > 0; --i) {
        --tamanho;
    }
    bytes.resize(tamanho);
    saida = std::move(bytes);
    return true;
}

std::string Hexadecimal(std::string_view bytes, bool maiusculas) {
    static constexpr char kMai[] = "0123456789ABCDEF";
    static constexpr char kMin[] = "0123456789abcdef";
    const char* d = maiusculas ? kMai : kMin;
    std::string s;
    s.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        // High nibble first: byte 0x3C gives "3C".
        s.push_back(d[c >> 4]);
        s.push_back(d[c & 0x0F]);
    }
    return s;
}

} // namespace varmet::engine::detail
