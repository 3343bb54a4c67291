#pragma once

#include "mdfe/DateTime.h"
#include "mdfe/Decimal.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace varmet::mdfe {

// The value of one XML field as the generator takes it and the reader returns it: nothing,
// text, an integer, a binary or exact decimal number, a date-time or a Boolean.
class Valor {
public:
    using Dados = std::variant<std::monostate, std::string, std::int64_t, double, Decimal,
                               DateTime, bool>;

    Valor() = default;
    Valor(const char* texto) : dados_(std::string(texto ? texto : "")) {}
    Valor(std::string texto) : dados_(std::move(texto)) {}
    Valor(std::string_view texto) : dados_(std::string(texto)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Valor(T inteiro) : dados_(static_cast<std::int64_t>(inteiro)) {}
    Valor(bool logico) : dados_(logico) {}
    Valor(double numero) : dados_(numero) {}
    Valor(Decimal numero) : dados_(numero) {}
    Valor(DateTime dataHora) : dados_(dataHora) {}

    const Dados& dados() const { return dados_; }
    bool isEmpty() const { return std::holds_alternative<std::monostate>(dados_); }
    const std::string* texto() const { return std::get_if<std::string>(&dados_); }

    // The value as text: text as it is, numbers in their shortest exact form with ".",
    // date-times as "dd/mm/yyyy hh:nn:ss", Booleans as "true"/"false", nothing as "".
    std::string asString() const;
    // Integers as they are; integral numbers and integer texts converted; anything else 0.
    std::int64_t asInt() const;
    // Numbers and numeric texts as an exact decimal; anything else 0.
    Decimal asDecimal() const;
    // A date-time as it is; anything else the zero date-time.
    DateTime asDateTime() const;
    bool asBool() const;

private:
    Dados dados_;
};

} // namespace varmet::mdfe
