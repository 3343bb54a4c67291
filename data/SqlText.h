#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varmet::data {

// A statement with named parameters (":NAME") turned into the positional form the server takes.
struct ParsedSql {
    std::string positional;          // ":NAME" replaced by "?"
    std::vector<std::string> order;  // parameter name of each "?", in order (upper case)
    std::vector<std::string> names;  // distinct names, in order of first appearance
};

// Finds ":NAME" parameters (letters, digits, '_' and '$'; compared in upper case) outside quoted
// strings ('...'), quoted identifiers ("..."), and comments (-- and /* */). "::" is left alone.
ParsedSql ParseNamedParameters(std::string_view sql);

// A text as an SQL string literal: single quotes, embedded quotes doubled.
std::string QuotedLiteral(std::string_view text);

// A name as an SQL quoted identifier: double quotes, embedded quotes doubled.
std::string QuotedIdentifier(std::string_view name);

// ASCII upper case.
std::string UpperAscii(std::string_view text);

} // namespace varmet::data
