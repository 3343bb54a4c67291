#pragma once

// Where each "<" of a text stands, filed by the name that follows it: finding a tag such as
// "</infCTe>" in a part of the text then costs a look-up, however long the part. Built once per
// text by the reader (Leitor.h), which keeps the text alive while it uses the index.
//
// A "name" is the run of characters after a "<" up to the first of '<', '>', ' ' or ':', and the
// index files each "<" under its name and that character. A needle "<" + name + one of those four
// characters (a name without them) occurs at a position exactly when the index files that
// position under the needle's name and last character, so the answers are those of a plain
// substring search.

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varmet::mdfe {

class IndiceMarcas {
public:
    // The text is not copied: it must outlive the index.
    explicit IndiceMarcas(std::string_view texto);

    // Whether Primeira answers for the needle: "<", a name without '<', '>', ' ' or ':', and one of
    // those four characters.
    static bool Indexavel(std::string_view agulha);

    // As texto.substr(0, ate).find(agulha, de), for a needle Indexavel and ate within the text.
    std::size_t Primeira(std::string_view agulha, std::size_t de, std::size_t ate) const;

private:
    // A cheap hash of the short names (one or two words of 8 bytes).
    struct Hash {
        std::size_t operator()(std::string_view nome) const noexcept;
    };
    // Keyed by the name and the character that ends it (views into the text), positions rising.
    std::unordered_map<std::string_view, std::vector<std::size_t>, Hash> posicoes_;
};

} // namespace varmet::mdfe
