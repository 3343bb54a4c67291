#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varmet::mdfe {

// One entry of a code table: an enumerator, its code text in the XML layout and, where the
// layout gives one, the text that describes the code to a person.
template <class E>
struct CodePair {
    E value;
    std::string_view code;
    std::string_view texto{};
};

// Specialised once per coded enumeration with `static std::span<const CodePair<E>> Pairs();`
// returning the table's (value, code) pairs in the layout's order.
template <class E>
struct CodeTable;

template <class E>
concept CodedEnum = std::is_enum_v<E> && requires {
    { CodeTable<E>::Pairs() } -> std::same_as<std::span<const CodePair<E>>>;
};

namespace detail {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The code of the last pair whose value matches; empty when none does.
template <class E>
std::string EnumToCode(std::span<const CodePair<E>> pairs, E value) {
    std::string_view found;
    for (const auto& p : pairs) {
        if (p.value == value) {
            found = p.code;
        }
    }
    return std::string(found);
}

// The value of the last pair whose code matches without regard to letter case; with no match,
// ok is false and the result is the value of the table's first pair.
template <class E>
E CodeToEnum(std::span<const CodePair<E>> pairs, std::string_view code, bool& ok) {
    ok = false;
    E result = pairs.front().value;
    for (const auto& p : pairs) {
        if (EqualsIgnoringCase(p.code, code)) {
            result = p.value;
            ok = true;
        }
    }
    return result;
}

} // namespace detail

// Value → layout code; a value outside the table gives the empty text.
template <CodedEnum E>
std::string ToCode(E value) {
    return detail::EnumToCode(CodeTable<E>::Pairs(), value);
}

// The layout's text of a value ("Granel pressurizada"); empty for a value outside the table or
// a table without texts.
template <CodedEnum E>
std::string Descricao(E value) {
    for (const auto& p : CodeTable<E>::Pairs()) {
        if (p.value == value) {
            return std::string(p.texto);
        }
    }
    return {};
}

// Layout code → value; a code outside the table gives the table's first value and ok = false.
template <CodedEnum E>
E FromCode(std::string_view code, bool& ok) {
    return detail::CodeToEnum(CodeTable<E>::Pairs(), code, ok);
}

// Tolerant form used by readers: unknown codes silently become the table's first value.
template <CodedEnum E>
E FromCode(std::string_view code) {
    bool ok = false;
    return FromCode<E>(code, ok);
}

// Strict form: no value for a code outside the table.
template <CodedEnum E>
std::optional<E> TryFromCode(std::string_view code) {
    bool ok = false;
    const E value = FromCode<E>(code, ok);
    return ok ? std::optional<E>(value) : std::nullopt;
}

} // namespace varmet::mdfe

// Declares the code table of an enumeration (its pairs are defined in a .cpp file).
#define VARMET_MDFE_CODE_TABLE(E)                                                                  \
    template <>                                                                                    \
    struct CodeTable<E> {                                                                          \
        static std::span<const CodePair<E>> Pairs();                                              \
    }
