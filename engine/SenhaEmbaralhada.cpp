/*
 * Keeps a secret in scrambled form and wipes the buffers it leaves behind with OPENSSL_cleanse.
 * Definir compares the new value with the current clear text, draws a fresh key from the clock
 * through ChaveDoMomento and stores the scrambled bytes. Valor runs Embaralhar over the stored
 * bytes each time it is asked.
 */
#include "engine/SenhaEmbaralhada.h"

#include <openssl/crypto.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace varmet::engine {

namespace {

std::string ChaveDoMomento() {
    const auto agora = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(agora);
    // Only the millisecond part of the current second is kept, 0 to 999.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char texto[16];
    // Nine digits: hour, minute, second, milliseconds; e.g. 14:05:09.042 gives "140509042", well
    // within the 16-byte buffer.
    std::snprintf(texto, sizeof texto, "%02d%02d%02d%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return texto;
}

} // namespace

SenhaEmbaralhada::SenhaEmbaralhada(const SenhaEmbaralhada& outra)
    : chave_(outra.chave_), dados_(outra.dados_) {}

SenhaEmbaralhada& SenhaEmbaralhada::operator=(const SenhaEmbaralhada& outra) {
    if (this != &outra) {
        // The old scrambled bytes are wiped before the copied ones replace them.
        Apagar();
        chave_ = outra.chave_;
        dados_ = outra.dados_;
    }
    return *this;
}

SenhaEmbaralhada::~SenhaEmbaralhada() { Apagar(); }

void SenhaEmbaralhada::Apagar() {
    // The bytes are overwritten before clear, because clear alone would leave them in memory.
    OPENSSL_cleanse(dados_.data(), dados_.size());
    dados_.clear();
}

std::string SenhaEmbaralhada::Embaralhar(std::string_view texto, std::string_view chave) {
    std::string s(texto);
    if (chave.empty()) {
        return s;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The key repeats cyclically: with a 9-character key, byte 9 is combined with key[0].
        const char k = chave[i % chave.size()];
        if (s[i] != k) {
            s[i] = static_cast<char>(s[i] ^ k);
        }
    }
    return s;
}

std::string SenhaEmbaralhada::Valor() const { return Embaralhar(dados_, chave_); }

bool SenhaEmbaralhada::Definir(std::string_view valor) {
    std::string atual = Valor();
    const bool mudou = atual != valor;
    // The clear copy made by Valor is wiped on both paths, whether or not the value changed.
    OPENSSL_cleanse(atual.data(), atual.size());
    if (!mudou) {
        return false;
    }
    Apagar();
    // Each real change draws a new key, so the same secret set at different moments is stored as
    // different bytes.
    chave_ = ChaveDoMomento();
    dados_ = Embaralhar(valor, chave_);
    return true;
}

} // namespace varmet::engine
