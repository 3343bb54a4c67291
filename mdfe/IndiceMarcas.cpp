/*
 * Makes one left-to-right pass over the text and files the offset of each "<" under the name that
 * follows it plus the character that ends that name. Offsets are appended in text order, so each
 * list stays sorted, and Primeira answers a first-occurrence query with a binary search.
 */
#include "mdfe/IndiceMarcas.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace varmet::mdfe {

namespace {

constexpr auto kTerminaNome = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : {'<', '>', ' ', ':'}) {
        t[c] = true;
    }
    return t;
}();

bool terminaNome(char c) { return kTerminaNome[static_cast<unsigned char>(c)]; }

} // namespace

std::size_t IndiceMarcas::Hash::operator()(std::string_view nome) const noexcept {
    std::uint64_t h = nome.size() * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= nome.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, nome.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, nome.data() + i, nome.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

IndiceMarcas::IndiceMarcas(std::string_view texto) {
    const char* const inicio = texto.data();
    const char* const fim = inicio + texto.size();
    // The names' runs never hold a '<', so every '<' is visited once and the text read once.
    const char* p = texto.empty() ? nullptr : static_cast<const char*>(std::memchr(inicio, '<', texto.size()));
    while (p != nullptr) {
        const char* q = p + 1;
        while (q < fim && !terminaNome(*q)) {
            ++q;
        }
        // A "<" whose name runs to the end of the text has no ending character, so it is not
        // filed, and no "<" can follow it.
        if (q == fim) {
            break;
        }
        // The key spans the name and its ending character. In "<a><b:c>" the "<" at 0 is filed
        // under "a>" and the one at 3 under "b:".
        posicoes_[std::string_view(p + 1, static_cast<std::size_t>(q - p))].push_back(
            static_cast<std::size_t>(p - inicio));
        p = *q == '<' ? q : static_cast<const char*>(std::memchr(q, '<', static_cast<std::size_t>(fim - q)));
    }
}

bool IndiceMarcas::Indexavel(std::string_view agulha) {
    return agulha.size() >= 2 && agulha.front() == '<' && terminaNome(agulha.back()) &&
           std::none_of(agulha.begin() + 1, agulha.end() - 1, terminaNome);
}

std::size_t IndiceMarcas::Primeira(std::string_view agulha, std::size_t de, std::size_t ate) const {
    const auto achado = posicoes_.find(agulha.substr(1));
    if (achado == posicoes_.end()) {
        return std::string_view::npos;
    }
    const auto& posicoes = achado->second;
    const auto p = std::lower_bound(posicoes.begin(), posicoes.end(), de);
    // Only the first offset at or after de can answer: later offsets lie further right, so if it
    // does not fit before ate, none does. Testing *p > ate first keeps ate - *p from wrapping.
    // Example: "</a>" filed at 10 with ate 13 leaves 3 characters, fewer than 4, so the result is
    // npos.
    if (p == posicoes.end() || *p > ate || ate - *p < agulha.size()) {
        return std::string_view::npos;
    }
    return *p;
}

} // namespace varmet::mdfe
