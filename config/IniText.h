#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varmet::config {

// An INI text held in memory, read and changed with the rules of the Windows private-profile
// functions: sections in brackets, "key=value" lines, section and key names compared without
// regard to case (ASCII), the first section and the first key of a name win, values trimmed and
// stripped of one pair of enclosing quotes, lines starting with ';' or '#' and lines before the
// first section ignored. A leading UTF-8 byte-order mark is skipped. Changing a value keeps every
// other line as it was (comments, order, line endings).
class IniText {
public:
    IniText() = default;
    static IniText parse(std::string_view text);

    // The value of section/key, or nothing when either is absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Section names in file order (first spelling of each name).
    std::vector<std::string> sections() const;
    // Key names of a section in file order (first spelling of each name); empty when absent.
    std::vector<std::string> keys(std::string_view section) const;

    // Sets section/key: replaces the value of an existing key, adds the key at the end of an
    // existing section, or appends a new section at the end of the text.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // The whole text again, with the changes made.
    std::string text() const;

private:
    struct Line {
        std::string raw;     // line as written, without its line break
        std::string ending;  // "\n", "\r\n" or "" (last line without a break)
    };
    // Index of the section's header line, or npos.
    std::size_t findSection(std::string_view section) const;
    // Index of the key's line inside the section starting after `header`, or npos.
    std::size_t findKey(std::size_t header, std::string_view key) const;
    std::string newLineEnding() const;

    std::vector<Line> lines_;
};

// Case-insensitive (ASCII) equality, the comparison INI names use.
bool IniNamesEqual(std::string_view a, std::string_view b);

} // namespace varmet::config
