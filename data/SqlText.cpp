/*
 * Turns SQL text into the forms the database layer sends. ParseNamedParameters walks the statement
 * once: it copies quoted strings, quoted identifiers and comments untouched, and it replaces each
 * ":NAME" outside them with "?". As it goes it records the upper-cased name of each placeholder in
 * order, along with the distinct names. The quoting helpers build literals and identifiers by
 * doubling the quote character.
 */
#include "data/SqlText.h"

#include <algorithm>

namespace varmet::data {

namespace {
// These are the characters that may follow ':' and continue a parameter name.
bool nameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}
} // namespace

// Only bytes 'a' to 'z' change, so the bytes of UTF-8 multibyte characters pass through as they
// are.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

ParsedSql ParseNamedParameters(std::string_view sql) {
    ParsedSql out;
    out.positional.reserve(sql.size());
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        // A doubled quote stays inside the quoted run, and with no closing quote the rest of the
        // text is copied; e.g. 'it''s :x' is copied whole and :x is not a parameter.
        if (c == '\'' || c == '"') {
            // Quoted text or identifier, with doubled quotes inside.
            const std::size_t start = i++;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.positional.append(sql.substr(start, i - start));
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // Without a newline, find gives npos and the comment runs to the end of the text; the
            // newline itself is copied by the plain branch.
            const std::size_t end = std::min(sql.find('\n', i), n);
            out.positional.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t close = sql.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? n : close + 2;
            out.positional.append(sql.substr(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // Both colons are taken as one unit, so in "a::x" the second ':' is not read as the
            // start of a parameter.
            out.positional.append("::");
            i += 2;
        } else if (c == ':' && i + 1 < n && nameChar(sql[i + 1])) {
            std::size_t j = i + 1;
            while (j < n && nameChar(sql[j])) ++j;
            std::string name = UpperAscii(sql.substr(i + 1, j - i - 1));
            if (std::find(out.names.begin(), out.names.end(), name) == out.names.end()) {
                out.names.push_back(name);
            }
            out.order.push_back(std::move(name));
            out.positional.push_back('?');
            i = j;
        } else {
            out.positional.push_back(c);
            ++i;
        }
    }
    return out;
}

// "O'Brien" becomes 'O''Brien'; QuotedIdentifier below does the same with double quotes.
std::string QuotedLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    out.push_back('\'');
    return out;
}

std::string QuotedIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    out.push_back('"');
    return out;
}

} // namespace varmet::data
