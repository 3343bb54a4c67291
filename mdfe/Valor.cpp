/*
 * Converts the variant held by Valor into text, integer, decimal, date-time or Boolean by calling
 * std::visit with one lambda per alternative, gathered by Overloaded. No conversion throws. An
 * alternative a target cannot represent gives that target's neutral value: empty text, 0, a zero
 * decimal, the zero date-time or false.
 */
#include "mdfe/Valor.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace varmet::mdfe {

namespace {

// Inherits every lambda's call operator, so std::visit resolves to the overload for the stored
// alternative's type. The deduction guide lets Overloaded{...} be built without naming the lambda
// types.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// With no format argument, to_chars writes the shortest text that reads back as the same double,
// so 0.1 gives "0.1". NaN and the infinities give "0".
std::string shortestDouble(double d) {
    if (!std::isfinite(d)) {
        return "0";
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

// Fixed notation never uses an exponent, so 1e20 becomes "100000000000000000000" and
// Decimal::parse gets plain digits. A failed conversion gives an empty string.
std::string fixedDouble(double d) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

} // namespace

std::string Valor::asString() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](const std::string& s) { return s; },
                          [](std::int64_t i) { return std::to_string(i); },
                          [](double d) { return shortestDouble(d); },
                          [](const Decimal& d) { return d.toString(); },
                          [](const DateTime& d) { return d.format("dd/mm/yyyy hh:nn:ss"); },
                          [](bool b) { return std::string(b ? "true" : "false"); },
                      },
                      dados_);
}

std::int64_t Valor::asInt() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::int64_t { return 0; },
                          [](const std::string& s) -> std::int64_t {
                              std::int64_t v = 0;
                              // The whole text must be consumed: "42" gives 42, but "42 ", "4.2",
                              // "+5" and out-of-range values give 0.
                              const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
                              return res.ec == std::errc() && res.ptr == s.data() + s.size() ? v : 0;
                          },
                          [](std::int64_t i) { return i; },
                          [](double d) -> std::int64_t {
                              // Only whole finite doubles convert: 3.0 gives 3 and 3.5 gives 0.
                              // The 9.2e18 bound keeps the cast below the int64 limit of about
                              // 9.22e18.
                              if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.2e18) {
                                  return 0;
                              }
                              return static_cast<std::int64_t>(d);
                          },
                          [](const Decimal& d) -> std::int64_t {
                              // A decimal with fraction digits gives 0; it is not rounded or
                              // truncated.
                              return d.fractionDigits() == 0 ? d.truncated() : 0;
                          },
                          [](const DateTime&) -> std::int64_t { return 0; },
                          [](bool b) -> std::int64_t { return b ? 1 : 0; },
                      },
                      dados_);
}

Decimal Valor::asDecimal() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return Decimal(); },
                          [](const std::string& s) { return Decimal::parse(s).value_or(Decimal()); },
                          [](std::int64_t i) { return Decimal(i); },
                          [](double d) {
                              // The shortest text that reads back as the same double, exactly.
                              return std::isfinite(d) ? Decimal::parse(fixedDouble(d)).value_or(Decimal()) : Decimal();
                          },
                          [](const Decimal& d) { return d; },
                          [](const DateTime&) { return Decimal(); },
                          [](bool b) { return Decimal(b ? 1 : 0); },
                      },
                      dados_);
}

DateTime Valor::asDateTime() const {
    // Only a stored DateTime comes back. A date held as text is not parsed.
    if (const auto* d = std::get_if<DateTime>(&dados_)) {
        return *d;
    }
    return DateTime();
}

bool Valor::asBool() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return false; },
                          [](const std::string& s) {
                              // Only the four letters of "true", in any mix of case, count as
                              // true; "1" or "yes" give false.
                              return s.size() == 4 && (s[0] == 't' || s[0] == 'T') &&
                                     (s[1] == 'r' || s[1] == 'R') && (s[2] == 'u' || s[2] == 'U') &&
                                     (s[3] == 'e' || s[3] == 'E');
                          },
                          [](std::int64_t i) { return i != 0; },
                          [](double d) { return d != 0; },
                          [](const Decimal& d) { return !d.isZero(); },
                          [](const DateTime&) { return false; },
                          [](bool b) { return b; },
                      },
                      dados_);
}

} // namespace varmet::mdfe
