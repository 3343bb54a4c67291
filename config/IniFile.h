#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varmet::config {

// A write to an INI file failed (missing folder, no permission, disk full).
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An INI file on disk with the semantics of the Windows private-profile functions (see IniText):
// every read opens the file again (nothing is cached), every write goes to the file at once, a
// missing or unreadable file or key gives the default. Integers follow the platform's INI class:
// decimal (or "$"/"0x" hexadecimal) text that is entirely a 32-bit number, otherwise the default;
// booleans are integers, 0 false and any other number true, written as "1" or "0".
//
// A write never creates a folder: when the file's folder is missing it throws IniError. A file
// that a write creates is readable and writable by its owner only (it may hold the database
// password); an existing file keeps its permissions. Writes replace the file through a temporary
// file in the same folder, so a failed write leaves the previous content whole.
class IniFile {
public:
    explicit IniFile(std::filesystem::path file);
    virtual ~IniFile() = default;

    const std::filesystem::path& fileName() const { return file_; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> readSection(std::string_view section) const;
    std::vector<std::string> readSections() const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);

private:
    std::filesystem::path file_;
};

// Integer text as the INI class reads it; nothing when the text is not a whole 32-bit number.
std::optional<int> ParseIniInteger(std::string_view text);

} // namespace varmet::config
