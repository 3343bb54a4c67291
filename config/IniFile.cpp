/*
 * Reads and writes settings of an INI file, loading and parsing the whole file through IniText on
 * every call, so each read sees the file as it is at that moment. Reads fall back to the given
 * default when the file, section or key is missing or a number does not parse. Writes load the
 * file, change one value and store the full text through a temporary file that is renamed over the
 * original, keeping the original's permission bits.
 */
#include "config/IniFile.h"

#include "config/IniText.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace varmet::config {

namespace {

IniText load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file parses as empty, so every read returns its default.
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return IniText::parse(text.str());
}

[[noreturn]] void failWrite(const std::filesystem::path& file, const std::string& reason) {
    throw IniError("Não foi possível gravar o arquivo de configuração \"" + file.string() +
                   "\": " + reason);
}

// Writes the whole text to a temporary file beside `file` and renames it over `file`.
void store(const std::filesystem::path& file, const std::string& text) {
    // A bare file name has no parent path, so the current folder stands in.
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        failWrite(file, "a pasta \"" + folder.string() + "\" não existe.");
    }
    // A new file gets owner read and write only (0600); an existing one keeps its permission and
    // special bits, masked by 07777.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    // The hidden temporary sits in the same folder, so the rename stays within one file system;
    // mkstemp replaces XXXXXX with unique characters, giving ".Config_mdfe.ini.XXXXXX" for
    // "Config_mdfe.ini".
    std::string tmpl = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        failWrite(file, std::strerror(errno));
    }
    // Closes and removes the temporary before throwing, so no partial file is left behind.
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        failWrite(file, std::strerror(err));
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // A write interrupted by a signal is retried, and a short write resumes from done.
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // fsync puts the new content on disk before it replaces the old file.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        fail(errno);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        failWrite(file, std::strerror(err));
    }
    // rename replaces the target in one step; if it fails, the old file is left unchanged.
    if (::rename(tmpl.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        failWrite(file, std::strerror(err));
    }
}

} // namespace

// Accepts an optional sign, then "$" or "0x"/"0X" for hexadecimal: "-$1F" gives -31 and "0x10"
// gives 16. Trailing text fails: "12a" gives nullopt. A lone "0x" is not longer than 2, so it is
// parsed in base 10, stops at the x and also gives nullopt.
std::optional<int> ParseIniInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Parsing into long long with the range check below makes "4294967296" give nullopt instead of
    // wrapping.
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // The sign is applied after parsing, so "-$80000000" reaches exactly INT32_MIN and is
    // accepted.
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

IniFile::IniFile(std::filesystem::path file) : file_(std::move(file)) {}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    auto v = load(file_).value(section, key);
    return v ? std::move(*v) : std::string(defaultValue);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const auto v = load(file_).value(section, key);
    if (!v) {
        return defaultValue;
    }
    // A value that is not a valid integer gives the default, just as a missing key does.
    return ParseIniInteger(*v).value_or(defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default is passed as 1 or 0: "2" reads as true, while "yes" does not parse and yields
    // the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(std::string_view section) const {
    return load(file_).hasSection(section);
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    return load(file_).value(section, key).has_value();
}

std::vector<std::string> IniFile::readSection(std::string_view section) const {
    return load(file_).keys(section);
}

std::vector<std::string> IniFile::readSections() const { return load(file_).sections(); }

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    std::error_code ec;
    // Checked before loading, because load would treat the unreadable file as empty.
    if (std::filesystem::exists(file_, ec) && !std::ifstream(file_, std::ios::binary)) {
        // Rewriting a file we cannot read would drop every other setting in it.
        failWrite(file_, "o arquivo não pode ser lido.");
    }
    // A line break inside a value would split it into lines of its own.
    std::string oneLine(value);
    for (auto& c : oneLine) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    // Reloaded just before writing, so every other key keeps its current content and only this one
    // changes.
    auto ini = load(file_);
    ini.setValue(section, key, oneLine);
    store(file_, ini.text());
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

} // namespace varmet::config
