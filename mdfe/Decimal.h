#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varmet::mdfe {

// An exact decimal number: an integer count of units of 10^-scale (scale 0 to 18). Amounts of
// money, weights and quantities are kept this way so that what is stored, computed and written
// to XML is exactly what was typed. Arithmetic aligns scales; results that do not fit in 64 bits
// throw std::overflow_error.
class Decimal {
public:
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): whole numbers convert naturally.
    constexpr Decimal(std::int64_t whole) : units_(whole) {}
    Decimal(int whole) : units_(whole) {}

    // units × 10^-scale; throws std::invalid_argument when scale is outside 0..18.
    static Decimal fromUnits(std::int64_t units, int scale);
    // Parses "[-+]digits[.digits]" (a comma is accepted as the decimal separator too, and blanks
    // around the text are ignored); nothing else is accepted.
    static std::optional<Decimal> parse(std::string_view text);
    // Nearest decimal with the given number of decimals (half away from zero).
    static Decimal fromDouble(double value, int decimals);

    std::int64_t units() const { return units_; }
    int scale() const { return scale_; }

    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    // Rounded to `decimals` places, half away from zero (more places only re-scale).
    Decimal rounded(int decimals) const;
    // Fixed number of decimals with "." as separator, rounding half away from zero: "12.50".
    std::string toString(int decimals) const;
    // Shortest exact form: "12.5", "3", "-0.01".
    std::string toString() const;
    double toDouble() const;
    // Whole part, truncated toward zero.
    std::int64_t truncated() const;
    // Count of digits before the decimal point (at least 1) and after it (trailing zeros dropped).
    int integerDigits() const;
    int fractionDigits() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    // Exact product (scales add); throws when the scale would pass 18 after dropping zeros.
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }

    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        return compare(a, b) <=> 0;
    }

private:
    static int compare(const Decimal& a, const Decimal& b);
    std::int64_t units_ = 0;
    int scale_ = 0;
};

} // namespace varmet::mdfe
