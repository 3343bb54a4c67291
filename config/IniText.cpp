/*
 * Holds an INI text as a list of lines, each with its raw content and its own line break, so
 * text() can rebuild every untouched line byte for byte. parse splits the input once. value,
 * hasSection, sections and keys find things through findSection and findKey, which classify each
 * line as they go with sectionName and keyName, so no index is kept. setValue edits the line
 * vector in place, so later lookups see the change at once. Names are trimmed and matched with
 * IniNamesEqual, so " Db " finds "[db]".
 */
#include "config/IniText.h"

#include <algorithm>

namespace varmet::config {

namespace {

constexpr auto npos = std::string::npos;

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// "[name]" → name; nothing when the line is not a section header.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') {
        return std::nullopt;
    }
    const auto close = line.find(']');
    if (close == npos) {
        return std::nullopt;
    }
    // Everything after the first ']' is ignored, so "[db] ; note" names the section "db". A line
    // with '[' but no ']' is not a header.
    return trim(line.substr(1, close - 1));
}

bool isComment(std::string_view line) {
    line = trim(line);
    return line.empty() || line.front() == ';' || line.front() == '#';
}

// "key=value" → key; nothing for lines that hold no key.
std::optional<std::string_view> keyName(std::string_view line) {
    // Comment lines and header lines are ruled out first, so ";a=b" and "[x=y]" never give a key.
    if (isComment(line) || sectionName(line)) {
        return std::nullopt;
    }
    const auto eq = line.find('=');
    if (eq == npos) {
        return std::nullopt;
    }
    auto key = trim(line.substr(0, eq));
    if (key.empty()) {
        return std::nullopt;
    }
    return key;
}

std::string valueOf(std::string_view line) {
    // Only called for lines that keyName accepted, so find('=') never returns npos here. Quotes
    // are stripped only as a matching pair: 'abc' gives abc, while 'abc" keeps both quotes.
    auto v = trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

} // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   // Only ASCII A to Z are folded. Every other byte, including the bytes of UTF-8
                   // sequences, must match exactly.
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

IniText IniText::parse(std::string_view text) {
    IniText ini;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // A last line without a break gets an empty ending, and a text that ends in a break adds no
    // empty last line. Example: "a\r\nb" gives ("a","\r\n") and ("b","").
    while (!text.empty()) {
        const auto nl = text.find('\n');
        Line line;
        if (nl == npos) {
            line.raw = std::string(text);
            text = {};
        } else {
            auto raw = text.substr(0, nl);
            if (!raw.empty() && raw.back() == '\r') {
                raw.remove_suffix(1);
                line.ending = "\r\n";
            } else {
                line.ending = "\n";
            }
            line.raw = std::string(raw);
            text.remove_prefix(nl + 1);
        }
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

std::size_t IniText::findSection(std::string_view section) const {
    const auto wanted = trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = sectionName(lines_[i].raw); name && IniNamesEqual(*name, wanted)) {
            return i;
        }
    }
    return npos;
}

std::size_t IniText::findKey(std::size_t header, std::string_view key) const {
    const auto wanted = trim(key);
    // The scan stops at the next header. Only the first section of a name is ever searched, so
    // keys in a repeated section of the same name are not seen.
    for (std::size_t i = header + 1; i < lines_.size() && !sectionName(lines_[i].raw); ++i) {
        if (const auto name = keyName(lines_[i].raw); name && IniNamesEqual(*name, wanted)) {
            return i;
        }
    }
    return npos;
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
    const auto header = findSection(section);
    if (header == npos) {
        return std::nullopt;
    }
    const auto line = findKey(header, key);
    if (line == npos) {
        return std::nullopt;
    }
    return valueOf(lines_[line].raw);
}

bool IniText::hasSection(std::string_view section) const { return findSection(section) != npos; }

std::vector<std::string> IniText::sections() const {
    std::vector<std::string> out;
    for (const auto& line : lines_) {
        if (const auto name = sectionName(line.raw)) {
            const bool seen = std::any_of(out.begin(), out.end(),
                                          [&](const std::string& s) { return IniNamesEqual(s, *name); });
            if (!seen) out.emplace_back(*name);
        }
    }
    return out;
}

std::vector<std::string> IniText::keys(std::string_view section) const {
    std::vector<std::string> out;
    const auto header = findSection(section);
    if (header == npos) {
        return out;
    }
    for (std::size_t i = header + 1; i < lines_.size() && !sectionName(lines_[i].raw); ++i) {
        if (const auto name = keyName(lines_[i].raw)) {
            const bool seen = std::any_of(out.begin(), out.end(),
                                          [&](const std::string& s) { return IniNamesEqual(s, *name); });
            if (!seen) out.emplace_back(*name);
        }
    }
    return out;
}

// New lines copy the first line break found in the text. An empty text, or a single line with no
// break, falls back to "\n".
std::string IniText::newLineEnding() const {
    for (const auto& line : lines_) {
        if (!line.ending.empty()) return line.ending;
    }
    return "\n";
}

void IniText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string entry = std::string(trim(key)) + "=" + std::string(value);
    const std::string eol = newLineEnding();
    auto header = findSection(section);
    if (header == npos) {
        // Without this the new header would be joined onto the last line, which has no break.
        if (!lines_.empty() && lines_.back().ending.empty()) {
            lines_.back().ending = eol;
        }
        lines_.push_back({"[" + std::string(trim(section)) + "]", eol});
        lines_.push_back({entry, eol});
        return;
    }
    if (const auto line = findKey(header, key); line != npos) {
        // The whole line is rewritten as key=value, so the spacing and quotes of the old line are
        // not kept.
        lines_[line].raw = entry;
        return;
    }
    // After the section's last non-blank line.
    std::size_t last = header;
    // Comment lines count as non-blank, so blank lines before the next header stay below the new
    // key. Example: "[a]\nx=1\n\n[b]" with y=2 becomes "[a]\nx=1\ny=2\n\n[b]".
    for (std::size_t i = header + 1; i < lines_.size() && !sectionName(lines_[i].raw); ++i) {
        if (!trim(lines_[i].raw).empty()) last = i;
    }
    // The section's last line may be the end of the file with no break after it.
    if (lines_[last].ending.empty()) {
        lines_[last].ending = eol;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), Line{entry, eol});
}

std::string IniText::text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line.raw;
        out += line.ending;
    }
    return out;
}

} // namespace varmet::config
