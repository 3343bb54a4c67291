#pragma once

#include "mdfe/DateTime.h"
#include "mdfe/Decimal.h"

#include <cstdint>
#include <string>
#include <variant>

namespace varmet::data {

// One database value as the dataset layer holds it: null, a whole number (SMALLINT, INTEGER,
// BIGINT), an exact decimal (NUMERIC, DECIMAL), a floating-point number, text (CHAR, VARCHAR,
// text BLOB; UTF-8) or a date and time (DATE, TIME, TIMESTAMP).
using Value = std::variant<std::monostate, std::int64_t, mdfe::Decimal, double, std::string,
                           mdfe::DateTime>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Canonical text of a value for comparing keys across types: numbers in shortest decimal form
// (so INTEGER 7 and NUMERIC 7.00 and the text "7" match), texts as they are, date-times as
// milliseconds. Null has its own marker that no text produces.
std::string KeyText(const Value& v);

// Plain text of a value: digits, decimals with "." in shortest form, dates "yyyy-mm-dd",
// date-times "yyyy-mm-dd hh:nn:ss[.zzz]"; null gives "".
std::string PlainText(const Value& v);

} // namespace varmet::data
