/*
 * Text helpers for the XML writer and reader: trimming, digit filters, padding, decimal formatting
 * and parsing, and the element-text filter with its inverse. FilterXmlText copies runs of plain
 * ASCII as they are and sends every other character through a pipeline: decodeUtf8 to a code
 * point, unicodeToCp1252 to a Windows-1252 byte (or "?"), the optional accent and space rules,
 * then cp1252ToUnicode and appendUtf8 back to UTF-8. DecodeXmlText undoes the escaping with
 * referenceChar, which accepts only references that xmlChar allows. The number routines share
 * maskDecimals, so a mask means the same number of decimals for Decimal and double values.
 */
#include "mdfe/TextoXml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace varmet::mdfe {

namespace {

// Compares as unsigned so bytes 0x80 and above, which belong to UTF-8 sequences, never count as
// blank; every C0 control and the space do.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Unicode code points of the Windows-1252 bytes 0x80-0x9F (the five undefined bytes map to the
// C1 control of the same value, as Windows does).
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Plain letters for the Windows-1252 bytes 0xC0-0xFF.
constexpr std::string_view kSemAcento =
    "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";

// Outside 0x80-0x9F a Windows-1252 byte and its code point have the same value.
char32_t cp1252ToUnicode(unsigned byte) {
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : static_cast<char32_t>(byte);
}

// Byte of a code point in Windows-1252; -1 when it has none.
int unicodeToCp1252(char32_t cp) {
    // Code points that are their own byte; any other one is found only by searching the 32-entry
    // table, which is how the C1 controls kept in the table map back to their bytes.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (unsigned i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == cp) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// Encodes by range into one to four bytes, e.g. U+00E9: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 |
// (0xE9 & 0x3F) = 0xA9.
void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decode-failure marker; FilterXmlText turns it into "?".
constexpr char32_t kInvalido = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; malformed bytes decode one at a time as U+FFFD.
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
    // Advances i past the sequence it returns; on failure it moves one byte only, so the next byte
    // is tried as the start of a new sequence.
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms, and bytes
    // above 0xF4 would exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return kInvalido;
    }
    // The last continuation byte sits at i + extra, which must be inside the text.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return kInvalido;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kInvalido;
        }
        // Each continuation byte adds six bits; for "é" (C3 A9) cp goes 0x03, then (0x03 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalido;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Bytes of printable ASCII that the filter copies unchanged.
constexpr std::array<bool, 256> makePlainTable() {
    // Only 0x21-0x7E minus the five XML specials; the space is left out so it goes through the
    // per-character path where runs are collapsed.
    std::array<bool, 256> t{};
    for (int c = 0x21; c <= 0x7E; ++c) {
        t[static_cast<std::size_t>(c)] = true;
    }
    t['&'] = t['<'] = t['>'] = t['"'] = t['\''] = false;
    return t;
}
constexpr std::array<bool, 256> kPlain = makePlainTable();

// The five characters that FilterXmlText escapes when escapar is true and copies in the fast path
// otherwise.
constexpr std::array<bool, 256> makeEscapedTable() {
    std::array<bool, 256> t{};
    t['&'] = t['<'] = t['>'] = t['"'] = t['\''] = true;
    return t;
}
constexpr std::array<bool, 256> kEscapado = makeEscapedTable();

// A character XML 1.0 allows in a document.
bool xmlChar(char32_t cp) {
    // The Char production of XML 1.0: tab, LF, CR and the ranges without surrogates, U+FFFE and
    // U+FFFF.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The character of a reference body ("amp", "#233", "#xE9"); false for anything an XML parser
// would not accept.
bool referenceChar(std::string_view body, char32_t& cp) {
    // The five predefined entity names; matching is case-sensitive.
    static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto& [name, c] : kNamed) {
        if (body == name) {
            cp = c;
            return true;
        }
    }
    if (body.size() < 2 || body[0] != '#') {
        return false;
    }
    // Only a lowercase "x" marks hex: "#X41" leaves "X41", which from_chars rejects.
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    // At most 8 digits, and from_chars into uint32 fails on overflow; the end-pointer check
    // rejects trailing characters such as "#65a", and xmlChar rejects 0 and surrogates.
    if (digits.empty() || digits.size() > 8) {
        return false;
    }
    std::uint32_t v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || !xmlChar(v)) {
        return false;
    }
    cp = v;
    return true;
}

} // namespace

std::string_view TrimBlanks(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    // The front is trimmed first, so an all-blank text ends with b == e and gives an empty view.
    while (b < e && isBlank(text[b])) {
        ++b;
    }
    while (e > b && isBlank(text[e - 1])) {
        --e;
    }
    return text.substr(b, e - b);
}

std::string_view TrimRightBlanks(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && isBlank(text[e - 1])) {
        --e;
    }
    return text.substr(0, e);
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        // Counts every byte that is not a continuation byte (10xxxxxx); "é" is two bytes and one
        // character, and a stray lead byte counts as one.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

std::string DigitsOnly(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            out += c;
        }
    }
    return out;
}

std::string DigitsAndLetters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // ASCII only: accented letters are dropped, not kept.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            out += c;
        } else if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool AllDigits(std::string_view text) {
    // An empty text is false.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string PadLeft(std::string_view text, int length, char fill) {
    // A negative length acts as 0 and gives an empty string; lengths are in bytes, so "12345" to
    // length 3 gives "123".
    const auto n = static_cast<std::size_t>(std::max(length, 0));
    if (text.size() >= n) {
        return std::string(text.substr(0, n));
    }
    std::string out(n - text.size(), fill);
    out.append(text);
    return out;
}

std::string ZeroPadded(std::int64_t value, int width) {
    // 42 to width 5 gives "00042"; 123456 to width 4 gives "1234".
    return PadLeft(std::to_string(value), width, '0');
}

std::string FloatMask(int decimals) {
    if (decimals < 1) {
        return "0";
    }
    // 2 gives "0.00".
    return "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

namespace {

// Counts the "0" or "#" characters right after the first ".", stopping at any other; "0.00" gives
// 2, "0.##0" gives 3, a mask without "." gives 0. The count is capped at Decimal::kMaxScale.
int maskDecimals(std::string_view mask) {
    const auto dot = mask.find('.');
    if (dot == std::string_view::npos) {
        return 0;
    }
    int n = 0;
    for (std::size_t i = dot + 1; i < mask.size() && (mask[i] == '0' || mask[i] == '#'); ++i) {
        ++n;
    }
    return std::min(n, Decimal::kMaxScale);
}

std::string withDecimalChar(std::string s, char decimalChar) {
    if (decimalChar != '.') {
        std::replace(s.begin(), s.end(), '.', decimalChar);
    }
    return s;
}

} // namespace

// Rescales units from value.scale() to the mask's decimals: more decimals multiply by 10 per step,
// fewer divide by p10 and round. C++ division truncates toward zero and the remainder takes the
// sign of units, so each sign gets its own half test: 12345 at scale 3 to 2 decimals gives q =
// 1234, r = 5, 2r >= 10, so 1235 and "12.35"; -12345 gives q = -1234, r = -5, 2r <= -10, so -1235
// and "-12.35".
std::string FormatWithDecimalChar(const Decimal& value, std::string_view mask, char decimalChar) {
    // 128-bit arithmetic: rounding to up to 18 places never overflows here.
    using Wide = __int128;
    const int decimals = maskDecimals(mask);
    Wide units = value.units();
    int scale = value.scale();
    Wide p10 = 1;
    if (decimals >= scale) {
        for (int i = scale; i < decimals; ++i) {
            units *= 10;
        }
    } else {
        for (int i = decimals; i < scale; ++i) {
            p10 *= 10;
        }
        Wide q = units / p10;
        const Wide r = units % p10;
        if (r * 2 >= p10) {
            ++q;
        } else if (r * 2 <= -p10) {
            --q;
        }
        units = q;
    }
    scale = decimals;
    const bool negative = units < 0;
    Wide mag = negative ? -units : units;
    std::string digits;
    // Digits are produced least significant first; the do loop emits "0" for zero.
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(mag % 10)));
        mag /= 10;
    } while (mag > 0);
    // At least one digit before the separator: units 5 at scale 2 becomes "500" reversed and
    // prints "0.05".
    while (static_cast<int>(digits.size()) <= scale) {
        digits.push_back('0');
    }
    std::string out;
    out.reserve(digits.size() + 2);
    if (negative) {
        out += '-';
    }
    // Walks from the most significant digit; after the digit at index scale only fractional digits
    // remain, so the separator goes there.
    for (std::size_t i = digits.size(); i-- > 0;) {
        out += digits[i];
        if (scale > 0 && i == static_cast<std::size_t>(scale)) {
            out += decimalChar;
        }
    }
    return out;
}

std::string FormatWithDecimalChar(double value, std::string_view mask, char decimalChar) {
    // NaN and infinities format as zero.
    if (!std::isfinite(value)) {
        value = 0;
    }
    // Wide enough for the largest double in fixed notation (309 integer digits) plus sign, point
    // and the capped decimals.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                   maskDecimals(mask));
    return withDecimalChar(std::string(buf, res.ptr), decimalChar);
}

namespace {

// Both "." and "," are separators; all but the last are dropped.
std::string normalisedNumber(std::string_view text) {
    std::string s(TrimBlanks(text));
    std::replace(s.begin(), s.end(), ',', '.');
    const auto last = s.rfind('.');
    if (last != std::string::npos) {
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '.' || i == last) {
                out += s[i];
            }
        }
        s.swap(out);
    }
    return s;
}

} // namespace

Decimal TextToDecimal(std::string_view text, Decimal fallback) {
    // Acceptance beyond the separator rule is Decimal::parse's; any failure gives fallback.
    return Decimal::parse(normalisedNumber(text)).value_or(fallback);
}

double TextToFloat(std::string_view text, double fallback) {
    const std::string s = normalisedNumber(text);
    double v = 0;
    const char* b = s.data();
    // from_chars rejects a leading "+", so it is skipped; "+" alone leaves nothing to parse and
    // gives fallback.
    if (!s.empty() && s[0] == '+') {
        ++b;
    }
    const auto res = std::from_chars(b, s.data() + s.size(), v);
    // The whole text must be consumed, so "12abc" gives fallback rather than 12.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || s.empty()) {
        return fallback;
    }
    return v;
}

void FilterXmlText(std::string_view text, bool retirarEspacos, bool retirarAcentos,
                   std::string_view quebraLinha, std::string& out, bool escapar) {
    // Only the part appended from here is trimmed; what out already held stays untouched.
    const std::size_t start = out.size();
    // Then a line break is written as one LF byte; otherwise quebraLinha is appended.
    const bool keepLf = quebraLinha == "\n";
    bool lastSpace = false;
    bool afterCr = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Runs of plain printable ASCII are copied as they are.
        std::size_t j = i;
        // With escapar false the five special characters also take the fast path, copied
        // unescaped.
        while (j < n && (kPlain[static_cast<unsigned char>(text[j])] ||
                         (!escapar && kEscapado[static_cast<unsigned char>(text[j])]))) {
            ++j;
        }
        if (j > i) {
            out.append(text.data() + i, j - i);
            // A run of plain characters ends any space run and any CR pending before an LF.
            lastSpace = false;
            afterCr = false;
            i = j;
            continue;
        }
        const char32_t cp = decodeUtf8(text, i);
        // Undecodable bytes and characters outside Windows-1252 both become "?".
        int b = cp == kInvalido ? '?' : unicodeToCp1252(cp);
        if (b < 0) {
            b = '?';
        }
        if (retirarAcentos) {
            // Letters 0xC0-0xFF index kSemAcento by b - 0xC0; the check below then turns tab, DEL
            // and the other bytes 0x80-0xBF into spaces.
            if (b >= 0xC0) {
                b = kSemAcento[static_cast<std::size_t>(b - 0xC0)];
            }
            if (!(b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126))) {
                b = ' ';
            }
        }
        // XML 1.0 allows no other C0 control characters (nor DEL is useful in a field).
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            b = ' ';
        }
        if (b == '\r' || b == '\n') {
            // An LF right after a CR is the second half of CR LF and adds nothing, so "a\r\nb"
            // with quebraLinha " " gives "a b".
            if (!(b == '\n' && afterCr)) {
                if (keepLf) {
                    out += '\n';
                } else {
                    out.append(quebraLinha);
                }
            }
            afterCr = b == '\r';
            // A line break ends the space run, so retirarEspacos never merges a space with the
            // break's own text.
            lastSpace = false;
            continue;
        }
        afterCr = false;
        if (b == ' ') {
            // The first space of a run is always written; later ones only without retirarEspacos.
            if (!(retirarEspacos && lastSpace)) {
                out += ' ';
            }
            lastSpace = true;
            continue;
        }
        lastSpace = false;
        if (!escapar) {
            // The chosen byte goes back to UTF-8 through its Windows-1252 character.
            appendUtf8(cp1252ToUnicode(static_cast<unsigned>(b)), out);
            continue;
        }
        switch (b) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        // The apostrophe is written as a numeric reference.
        case '\'': out.append("&#39;"); break;
        default: appendUtf8(cp1252ToUnicode(static_cast<unsigned>(b)), out); break;
        }
    }
    // Trim the appended part.
    std::size_t e = out.size();
    // The end is trimmed first so that an all-blank result ends up empty at start.
    while (e > start && isBlank(out[e - 1])) {
        --e;
    }
    out.resize(e);
    std::size_t b = start;
    while (b < out.size() && isBlank(out[b])) {
        ++b;
    }
    if (b > start) {
        out.erase(start, b - start);
    }
}

std::string FilterXmlText(std::string_view text, bool retirarEspacos, bool retirarAcentos,
                          std::string_view quebraLinha, bool escapar) {
    std::string out;
    out.reserve(text.size());
    FilterXmlText(text, retirarEspacos, retirarAcentos, quebraLinha, out, escapar);
    return out;
}

// Only the first "<![CDATA[" and the first "]]>" after it are removed; text inside or outside the
// section is not decoded.
std::string DecodeXmlText(std::string_view text) {
    if (const auto cdata = text.find("<![CDATA["); cdata != std::string_view::npos) {
        std::string s(text);
        s.erase(cdata, 9);
        const auto close = s.find("]]>");
        if (close != std::string::npos) {
            s.erase(close, 3);
        }
        return std::string(TrimBlanks(s));
    }
    text = TrimBlanks(text);
    std::string out;
    out.reserve(text.size());
    // One pass, as an XML parser reads: the text a reference yields is never read again.
    for (std::size_t i = 0; i < text.size();) {
        const auto amp = text.find('&', i);
        out.append(text.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
        if (amp == std::string_view::npos) {
            break;
        }
        const auto semi = text.find(';', amp + 1);
        char32_t cp = 0;
        // The body may have up to 11 characters; longer or unterminated references stay literal.
        if (semi != std::string_view::npos && semi - amp <= 12 &&
            referenceChar(text.substr(amp + 1, semi - amp - 1), cp)) {
            appendUtf8(cp, out);
            i = semi + 1;
        } else {
            // Only the "&" is copied literally, so a later "&" inside what would have been the
            // body is still tried as a reference.
            out += '&';
            i = amp + 1;
        }
    }
    // Trimmed again after decoding, so "&#32;x" gives "x".
    return std::string(TrimBlanks(out));
}

std::string Trecho(std::string_view texto, std::size_t maximo) {
    if (texto.size() <= maximo) {
        return std::string(texto);
    }
    std::size_t fim = maximo;
    // Cut before a character, not inside one.
    while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) {
        --fim;
    }
    // The marker is appended after the cut, so the result is longer than maximo: 150 bytes with
    // maximo 100 give the first 100 bytes and "… (150 bytes)".
    return std::string(texto.substr(0, fim)) + "… (" + std::to_string(texto.size()) + " bytes)";
}

} // namespace varmet::mdfe
