/*
 * Converts loose values and typed text into a field's type and reads them back in the forms
 * callers ask for. Field keeps no row data: value() and setValue() go through its DataSet
 * (currentValue, assign), and oldValue reads the dataset's before_ snapshot at the field's column.
 * ConvertForField and the as* getters share the same text parsers, so integer text, decimal text
 * with ',' or '.', and date or time text are read alike everywhere. Every failure leaves through
 * invalid as a FieldError that names the field's label. text and setText use the
 * onGetText/onSetText handlers when set, otherwise defaultText and setTextDefault.
 */
#include "data/Field.h"

#include "data/DataSet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace varmet::data {

namespace {

// Strips spaces, tabs, CR and LF at both ends; a text made only of those gives "", which the
// converters treat as null.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Marked [[noreturn]], so a branch that ends in a call to it needs no return statement after it.
[[noreturn]] void invalid(const std::string& label, const std::string& what) {
    throw FieldError("Valor inválido para o campo \"" + label + "\": " + what);
}

std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::string t = trimmed(text);
    // std::from_chars refuses a leading '+', so it is dropped first; a leading '-' is left for
    // from_chars to read.
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Rejects empty text, overflow of int64 (from_chars reports an error) and trailing characters:
    // "12a" stops before 'a' and gives nullopt.
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// "1.234,56" (a comma present: dots are thousands separators), "1234.56" or "1234,56".
std::optional<mdfe::Decimal> parseDecimal(const std::string& text) {
    std::string t = trimmed(text);
    // Only when a comma is present are dots dropped and the comma made the point: "1.234,56" gives
    // "1234.56". Without a comma "1.234" is left as is and reads as 1.234.
    if (t.find(',') != std::string::npos) {
        std::string plain;
        for (char c : t) {
            if (c != '.') plain.push_back(c == ',' ? '.' : c);
        }
        t = plain;
    }
    return mdfe::Decimal::parse(t);
}

std::optional<mdfe::DateTime> parseDateTime(const std::string& text) {
    const std::string t = trimmed(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char sep = 0;
    int n = 0;
    mdfe::DateTime out;
    // Tries "d/m/y" first and then "y-m-d"; the comma expression resets n so a partial first scan
    // leaves no stale offset. "2024-01-05" fails the first pattern after reading 2024 and matches
    // the second.
    if (std::sscanf(t.c_str(), "%d/%d/%d%n", &d, &mo, &y, &n) == 3 ||
        (n = 0, std::sscanf(t.c_str(), "%d-%d-%d%n", &y, &mo, &d, &n) == 3)) {
        // n is the offset just past the date, so rest holds any time part.
        std::string rest = t.substr(static_cast<std::size_t>(n));
        if (!rest.empty()) {
            int used = 0;
            const int got = std::sscanf(rest.c_str(), "%c%d:%d%n", &sep, &h, &mi, &used);
            // After the date a time must follow a single ' ' or 'T' separator and give both hours
            // and minutes; "05/01/2024 10" is refused.
            if (got != 3 || (sep != ' ' && sep != 'T')) return std::nullopt;
            rest = rest.substr(static_cast<std::size_t>(used));
            if (!rest.empty()) {
                used = 0;
                if (std::sscanf(rest.c_str(), ":%d%n", &s, &used) != 1) return std::nullopt;
                rest = rest.substr(static_cast<std::size_t>(used));
                if (!rest.empty()) {
                    used = 0;
                    // Milliseconds are accepted only after seconds and must end the text exactly.
                    if (std::sscanf(rest.c_str(), ".%d%n", &ms, &used) != 1 ||
                        static_cast<std::size_t>(used) != rest.size())
                        return std::nullopt;
                }
            }
        }
        if (!mdfe::DateTime::tryFromParts(y, mo, d, h, mi, s, ms, out)) return std::nullopt;
        return out;
    }
    // Time-only text ("hh:mm" or "hh:mm:ss", no milliseconds) is tried last, after both date
    // patterns fail.
    n = 0;
    if (std::sscanf(t.c_str(), "%d:%d%n", &h, &mi, &n) == 2) {
        std::string rest = t.substr(static_cast<std::size_t>(n));
        if (!rest.empty() && (std::sscanf(rest.c_str(), ":%d%n", &s, &n) != 1 ||
                              static_cast<std::size_t>(n) != rest.size()))
            return std::nullopt;
        // A lone time is placed on 1899-12-30, the day the Time field type uses; tryFromParts
        // rejects out-of-range parts such as 25:00.
        if (!mdfe::DateTime::tryFromParts(1899, 12, 30, h, mi, s, 0, out)) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// Turns every '.' into ',' for display; used on numbers, so no thousands separators are involved.
std::string withComma(std::string s) {
    for (auto& c : s) {
        if (c == '.') c = ',';
    }
    return s;
}

} // namespace

// Every case below returns or ends in invalid, so the cases never fall through; the final return
// only serves type values outside the listed cases.
Value ConvertForField(const Value& v, FieldType type, int scale, const std::string& label) {
    // Null passes through unchanged for every type.
    if (IsNull(v)) return v;
    const auto* str = std::get_if<std::string>(&v);
    switch (type) {
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Boolean: {
        if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
        if (const auto* d = std::get_if<mdfe::Decimal>(&v)) {
            // A decimal with no fraction digits becomes an integer; anything with fraction digits
            // is refused rather than rounded.
            if (d->fractionDigits() == 0) return d->truncated();
            invalid(label, d->toString() + " não é um número inteiro.");
        }
        if (const auto* f = std::get_if<double>(&v)) {
            // A double is accepted only if converting it to int64 and back gives the same value:
            // 3.0 passes, 3.5 is refused.
            if (static_cast<double>(static_cast<std::int64_t>(*f)) == *f) {
                return static_cast<std::int64_t>(*f);
            }
            invalid(label, "o valor não é um número inteiro.");
        }
        if (str) {
            // Blank text becomes null instead of an error.
            if (trimmed(*str).empty()) return {};
            if (auto i = parseInteger(*str)) return *i;
            invalid(label, "\"" + *str + "\" não é um número inteiro.");
        }
        // What is left after null, numbers and text is refused with the date message.
        invalid(label, "uma data não é um número.");
    }
    case FieldType::Decimal: {
        if (const auto* i = std::get_if<std::int64_t>(&v)) return mdfe::Decimal(*i).rounded(scale);
        if (const auto* d = std::get_if<mdfe::Decimal>(&v)) return d->rounded(scale);
        // A double is rounded to the field's scale by fromDouble; integers and decimals go through
        // rounded(scale).
        if (const auto* f = std::get_if<double>(&v)) return mdfe::Decimal::fromDouble(*f, scale);
        if (str) {
            if (trimmed(*str).empty()) return {};
            if (auto d = parseDecimal(*str)) return d->rounded(scale);
            invalid(label, "\"" + *str + "\" não é um número.");
        }
        invalid(label, "uma data não é um número.");
    }
    case FieldType::Float: {
        if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<mdfe::Decimal>(&v)) return d->toDouble();
        if (const auto* f = std::get_if<double>(&v)) return *f;
        if (str) {
            if (trimmed(*str).empty()) return {};
            if (auto d = parseDecimal(*str)) return d->toDouble();
            invalid(label, "\"" + *str + "\" não é um número.");
        }
        invalid(label, "uma data não é um número.");
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        mdfe::DateTime t;
        if (const auto* dt = std::get_if<mdfe::DateTime>(&v)) {
            t = *dt;
        } else if (str) {
            if (trimmed(*str).empty()) return {};
            auto parsed = parseDateTime(*str);
            if (!parsed) invalid(label, "\"" + *str + "\" não é uma data válida.");
            t = *parsed;
        } else {
            invalid(label, "um número não é uma data.");
        }
        // Date keeps only the date part and Time only the time of day of the converted value.
        if (type == FieldType::Date) return t.date();
        if (type == FieldType::Time) return t.timeOfDay();
        return t;
    }
    case FieldType::FixedChar: {
        // Non-text values are first turned into their PlainText form; only trailing ' ' characters
        // are removed, not tabs or leading blanks.
        std::string s = str ? *str : PlainText(v);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Blob:
        // Text, memo and blob keep a string as it is and turn any other value into its PlainText.
        return str ? v : Value(PlainText(v));
    }
    return v;
}

Field::Field(DataSet& dataSet, std::string name, FieldType type, FieldKind kind)
    : dataSet_(&dataSet), name_(std::move(name)), type_(type), kind_(kind) {}

int Field::maxLength() const {
    // The smaller of the two when both are set, otherwise whichever is positive, 0 when neither:
    // maxLength_ 20 with size_ 60 gives 20; maxLength_ 0 with size_ 60 gives 60.
    if (maxLength_ > 0 && size_ > 0) return std::min(maxLength_, size_);
    return maxLength_ > 0 ? maxLength_ : size_;
}

std::size_t CharacterCount(const std::string& text) {
    std::size_t n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "ção" is 5 bytes and 3
    // characters.
    for (const unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

Value Field::value() const { return dataSet_->currentValue(*this); }
bool Field::isNull() const { return IsNull(value()); }

Value Field::oldValue() const {
    // Only a data field in Edit with a non-empty before_ snapshot reads the stored value at its
    // column; in Insert or other states it is the current value.
    if (kind_ == FieldKind::Data && dataSet_->state() == DataSetState::Edit &&
        !dataSet_->before_.empty()) {
        return dataSet_->before_[static_cast<std::size_t>(column_)];
    }
    return value();
}

std::string Field::asString() const { return PlainText(value()); }

std::int64_t Field::asInt64() const {
    const Value v = value();
    // Null reads as 0; blank text does not, since parseInteger refuses it and the call throws.
    if (IsNull(v)) return 0;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<mdfe::Decimal>(&v)) return d->truncated();
    // The cast truncates toward zero: 2.9 gives 2, -2.9 gives -2.
    if (const auto* f = std::get_if<double>(&v)) return static_cast<std::int64_t>(*f);
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (auto i = parseInteger(*s)) return *i;
        invalid(displayLabel(), "\"" + *s + "\" não é um número inteiro.");
    }
    invalid(displayLabel(), "uma data não é um número.");
}

int Field::asInteger() const { return static_cast<int>(asInt64()); }

mdfe::Decimal Field::asDecimal() const {
    const Value v = value();
    if (IsNull(v)) return {};
    if (const auto* d = std::get_if<mdfe::Decimal>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return mdfe::Decimal(*i);
    // A double becomes a decimal with 6 fraction digits.
    if (const auto* f = std::get_if<double>(&v)) return mdfe::Decimal::fromDouble(*f, 6);
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (trimmed(*s).empty()) return {};
        if (auto d = parseDecimal(*s)) return *d;
        invalid(displayLabel(), "\"" + *s + "\" não é um número.");
    }
    invalid(displayLabel(), "uma data não é um número.");
}

double Field::asFloat() const {
    const Value v = value();
    if (IsNull(v)) return 0;
    // Reuses ConvertForField with the Float rules; blank text converts to null and so reads as 0,
    // dates throw.
    const Value f = ConvertForField(v, FieldType::Float, 0, displayLabel());
    return IsNull(f) ? 0 : std::get<double>(f);
}

mdfe::DateTime Field::asDateTime() const {
    const Value v = value();
    if (IsNull(v)) return {};
    const Value t = ConvertForField(v, FieldType::DateTime, 0, displayLabel());
    return IsNull(t) ? mdfe::DateTime{} : std::get<mdfe::DateTime>(t);
}

// Text is true only for S, s, T, t, 1, TRUE or true after trimming; "N", "yes" and "" are false.
// Other values go through asInt64, so 0.5 truncates to 0 and is false, and a date throws.
bool Field::asBoolean() const {
    const Value v = value();
    if (const auto* s = std::get_if<std::string>(&v)) {
        const std::string t = trimmed(*s);
        return t == "S" || t == "s" || t == "T" || t == "t" || t == "1" || t == "TRUE" || t == "true";
    }
    return !IsNull(v) && asInt64() != 0;
}

void Field::setValue(const Value& v) { dataSet_->assign(*this, v); }

std::string Field::defaultText() const {
    const Value v = value();
    if (IsNull(v)) return {};
    switch (type_) {
    case FieldType::Decimal:
        // The decimal is written with the field's scale and its point turned into ','; a value not
        // held as a Decimal falls through to PlainText.
        if (const auto* d = std::get_if<mdfe::Decimal>(&v)) return withComma(d->toString(scale_));
        break;
    // No scale is applied to a float; only its point becomes ','.
    case FieldType::Float: return withComma(PlainText(v));
    case FieldType::Date:
        if (const auto* t = std::get_if<mdfe::DateTime>(&v)) return t->format("dd/mm/yyyy");
        break;
    case FieldType::Time:
        if (const auto* t = std::get_if<mdfe::DateTime>(&v)) return t->format("hh:nn:ss");
        break;
    case FieldType::DateTime:
        if (const auto* t = std::get_if<mdfe::DateTime>(&v)) return t->format("dd/mm/yyyy hh:nn:ss");
        break;
    case FieldType::Blob: return "(BLOB)";
    default: break;
    }
    return PlainText(v);
}

std::string Field::text() const { return onGetText ? onGetText(*this) : defaultText(); }

void Field::setTextDefault(const std::string& text) {
    // Only non-text fields turn blank text into null; a text field stores the blank string as
    // typed.
    if (!isText() && trimmed(text).empty()) {
        setValue(Value{});
        return;
    }
    setValue(Value(text));
}

// A set onSetText replaces the default parse entirely; it may call setTextDefault itself.
void Field::setText(const std::string& text) {
    if (onSetText) {
        onSetText(*this, text);
    } else {
        setTextDefault(text);
    }
}

} // namespace varmet::data
