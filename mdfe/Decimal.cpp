/*
 * Implements the exact decimal as a 64-bit count of units with a scale of 0 to 18. Every
 * intermediate step runs in a 128-bit integer, so aligning scales or multiplying cannot overflow
 * before narrow checks the result. Text enters through parse, which fromDouble also uses after
 * printing the double with to_chars; output goes through rounded and toString. Sums and
 * comparisons first bring both values to the larger scale, and a result that does not fit in 64
 * bits throws std::overflow_error.
 */
#include "mdfe/Decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace varmet::mdfe {

namespace {

using Wide = __int128;

constexpr Wide pow10(int n) {
    Wide r = 1;
    for (int i = 0; i < n; ++i) {
        r *= 10;
    }
    return r;
}

std::int64_t narrow(Wide v) {
    if (v > std::numeric_limits<std::int64_t>::max() ||
        v < std::numeric_limits<std::int64_t>::min()) {
        throw std::overflow_error("valor decimal fora do intervalo");
    }
    return static_cast<std::int64_t>(v);
}

// Divides by 10^n rounding half away from zero.
Wide roundDiv(Wide v, int n) {
    if (n <= 0) {
        return v;
    }
    const Wide d = pow10(n);
    Wide q = v / d;
    const Wide r = v % d;
    if (r * 2 >= d) {
        ++q;
    } else if (r * 2 <= -d) {
        --q;
    }
    return q;
}

} // namespace

Decimal Decimal::fromUnits(std::int64_t units, int scale) {
    if (scale < 0 || scale > kMaxScale) {
        throw std::invalid_argument("escala decimal inválida");
    }
    Decimal d;
    d.units_ = units;
    d.scale_ = scale;
    return d;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    // Blanks are trimmed before the sign is read, so " -1,250 " parses to units -1250 at scale 3.
    // A sign with nothing after it, or a lone separator with no digit, yields nullopt.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    Wide units = 0;
    int scale = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (const char c : text) {
        if (c == '.' || c == ',') {
            if (seenPoint) {
                return std::nullopt;
            }
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            seenDigit = true;
            if (seenPoint) {
                if (scale == kMaxScale) {
                    continue; // digits beyond 18 places are dropped
                }
                ++scale;
            }
            units = units * 10 + (c - '0');
            if (units > std::numeric_limits<std::int64_t>::max()) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit) {
        return std::nullopt;
    }
    return fromUnits(static_cast<std::int64_t>(negative ? -units : units), scale);
}

Decimal Decimal::fromDouble(double value, int decimals) {
    if (decimals < 0 || decimals > kMaxScale || !std::isfinite(value)) {
        throw std::invalid_argument("valor decimal inválido");
    }
    // to_chars is locale-independent: always "." as the decimal separator.
    char buf[400];
    // The buffer holds the widest fixed form of a finite double (over 300 integer digits) plus 18
    // decimals. The printed text is then parsed, so a value whose units exceed 64 bits becomes
    // std::overflow_error.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        throw std::overflow_error("valor decimal fora do intervalo");
    }
    auto parsed = parse(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    if (!parsed) {
        throw std::overflow_error("valor decimal fora do intervalo");
    }
    return *parsed;
}

// A negative count of places is treated as 0. Going to more places multiplies by a power of ten,
// so 1.25 to 4 places is 12500 at scale 4. Going to fewer places rounds, so 1.25 to 1 place is
// 1.3.
Decimal Decimal::rounded(int decimals) const {
    if (decimals < 0) {
        decimals = 0;
    }
    if (decimals >= scale_) {
        return fromUnits(narrow(static_cast<Wide>(units_) * pow10(decimals - scale_)), decimals);
    }
    return fromUnits(narrow(roundDiv(units_, scale_ - decimals)), decimals);
}

std::string Decimal::toString(int decimals) const {
    const Decimal r = rounded(decimals);
    const bool negative = r.units_ < 0;
    Wide mag = negative ? -static_cast<Wide>(r.units_) : static_cast<Wide>(r.units_);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
        mag /= 10;
    } while (mag > 0);
    // Pads with zeros so there is at least one digit before the point: units 5 at scale 2 becomes
    // "005" and then "0.05".
    if (static_cast<int>(digits.size()) <= r.scale_) {
        digits.insert(0, static_cast<std::size_t>(r.scale_ + 1 - static_cast<int>(digits.size())), '0');
    }
    if (r.scale_ > 0) {
        digits.insert(digits.size() - static_cast<std::size_t>(r.scale_), 1, '.');
    }
    if (negative) {
        digits.insert(0, 1, '-');
    }
    return digits;
}

std::string Decimal::toString() const { return toString(fractionDigits()); }

double Decimal::toDouble() const {
    return static_cast<double>(units_) / static_cast<double>(pow10(scale_));
}

std::int64_t Decimal::truncated() const {
    return static_cast<std::int64_t>(static_cast<Wide>(units_) / pow10(scale_));
}

int Decimal::integerDigits() const {
    Wide whole = static_cast<Wide>(units_) / pow10(scale_);
    if (whole < 0) {
        whole = -whole;
    }
    int n = 1;
    while (whole >= 10) {
        whole /= 10;
        ++n;
    }
    return n;
}

// Strips trailing zeros from the units, so 1250 at scale 3 counts 2.
int Decimal::fractionDigits() const {
    int s = scale_;
    std::int64_t u = units_;
    while (s > 0 && u % 10 == 0) {
        u /= 10;
        --s;
    }
    return s;
}

// Negation goes through 128 bits, so negating the 64-bit minimum is caught by narrow instead of
// wrapping.
Decimal Decimal::operator-() const { return fromUnits(narrow(-static_cast<Wide>(units_)), scale_); }

// Aligns both values to the larger scale: 1.5 + 0.25 is 150 + 25 at scale 2, giving 1.75.
Decimal operator+(const Decimal& a, const Decimal& b) {
    const int s = std::max(a.scale_, b.scale_);
    const Wide x = static_cast<Wide>(a.units_) * pow10(s - a.scale_);
    const Wide y = static_cast<Wide>(b.units_) * pow10(s - b.scale_);
    return Decimal::fromUnits(narrow(x + y), s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

// Scales add, so 0.5 × 0.5 is 25 at scale 2. Past scale 18, trailing zeros are dropped first, and
// then the product is rounded half away from zero to 18 places.
Decimal operator*(const Decimal& a, const Decimal& b) {
    Wide p = static_cast<Wide>(a.units_) * static_cast<Wide>(b.units_);
    int s = a.scale_ + b.scale_;
    while (s > Decimal::kMaxScale && p % 10 == 0) {
        p /= 10;
        --s;
    }
    if (s > Decimal::kMaxScale) {
        p = roundDiv(p, s - Decimal::kMaxScale);
        s = Decimal::kMaxScale;
    }
    return Decimal::fromUnits(narrow(p), s);
}

// Values with different scales compare by value, so 1.50 equals 1.5.
int Decimal::compare(const Decimal& a, const Decimal& b) {
    const int s = std::max(a.scale_, b.scale_);
    const Wide x = static_cast<Wide>(a.units_) * pow10(s - a.scale_);
    const Wide y = static_cast<Wide>(b.units_) * pow10(s - b.scale_);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace varmet::mdfe
