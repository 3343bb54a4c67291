/*
 * Builds, checks and splits the 44-character access key, and checks municipality codes. Every
 * reader first passes its text through NormalizeAccessKey, then takes 1-based slices with part and
 * turns digit slices into numbers with number. BuildAccessKey joins zero-padded fields and appends
 * Mod11CheckDigit computed over the first 43 characters. AccessKeyError runs its checks in a fixed
 * order and reports only the first one that fails. Only KeyModel refuses an invalid key; the other
 * readers slice whatever text they get.
 */
#include "mdfe/ChaveAcesso.h"

#include "mdfe/Documentos.h"
#include "mdfe/UF.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <random>
#include <stdexcept>

namespace varmet::mdfe {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Decimal text of n, zero-padded to width; a longer text keeps its leftmost characters.
std::string padded(long long n, std::size_t width) {
    std::string s = std::to_string(n);
    if (s.size() < width) {
        s.insert(0, width - s.size(), '0');
    }
    return s.substr(0, width);
}

// Integer of an all-digit text, 0 otherwise (and when it is empty or too long).
int number(std::string_view s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), isDigit)) {
        return 0;
    }
    int n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return r.ec == std::errc() ? n : 0;
}

// Characters pos..pos+len-1 (1-based), clipped to the text.
std::string_view part(std::string_view key, std::size_t pos, std::size_t len) {
    // pos is 1-based, so pos 0 wraps to a huge value and gives empty; substr clips len, so
    // part("3521", 3, 4) gives "21".
    if (pos - 1 >= key.size()) {
        return {};
    }
    return key.substr(pos - 1, len);
}

// 1234567 stands for the eight-digit code 01234567.
constexpr std::array<int, 20> kForbiddenCodes{
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
    77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
    56789012, 67890123, 78901234, 89012345, 90123456, 1234567,
};

} // namespace

// Only characters before the first digit are skipped, so "MDFe 35-21ab" gives "3521AB"; a letter
// after the first digit is kept.
std::string NormalizeAccessKey(std::string_view text) {
    // A key starts with the state code, so leading letters are a prefix such as "MDFe".
    std::size_t start = 0;
    while (start < text.size() && !isDigit(text[start])) {
        ++start;
    }
    std::string out;
    out.reserve(44);
    for (char c : text.substr(start)) {
        if (isDigit(c) || isLetter(c)) {
            out += upper(c);
        }
    }
    return out;
}

std::string BuildAccessKey(int stateCode, std::string_view cnpjCpf, std::string_view model,
                           int series, int number, int emissionForm, int code,
                           const DateTime& issueDate) {
    // The whole model text must parse as an integer: "58" passes, while "58a" and "" throw.
    int modelNumber = 0;
    const auto r = std::from_chars(model.data(), model.data() + model.size(), modelNumber);
    if (model.empty() || r.ec != std::errc() || r.ptr != model.data() + model.size()) {
        throw std::invalid_argument("\"" + std::string(model) +
                                    "\" não é um número inteiro válido");
    }
    // A positive code is used as given, without IsValidKeyCode.
    if (code == -1 || code == 0) {
        code = RandomKeyCode(number);
    } else if (code <= -2) {
        code = 0;
    }

    std::string doc;
    for (char c : cnpjCpf) {
        if (isDigit(c) || isLetter(c)) {
            doc += upper(c);
        }
    }
    // Padding first and cutting after gives exactly 14 characters: "123.456.789-09" becomes
    // "12345678909", then "00012345678909".
    if (doc.size() < 14) {
        doc.insert(0, 14 - doc.size(), '0');
    }
    doc.resize(14);

    std::string key;
    key.reserve(44);
    key += padded(stateCode, 2);
    key += issueDate.format("yymm");
    key += doc;
    key += padded(modelNumber, 2);
    key += padded(series, 3);
    key += padded(number, 9);
    key += padded(emissionForm, 1);
    key += padded(code, 8);
    // The check digit covers the 43 characters built so far, which is why it is appended last.
    key += static_cast<char>('0' + Mod11CheckDigit(key));
    return key;
}

// With number 123, code 123 is refused even though it is not in the forbidden list.
bool IsValidKeyCode(int code, int number) {
    return code != number &&
           std::find(kForbiddenCodes.begin(), kForbiddenCodes.end(), code) == kForbiddenCodes.end();
}

// Keeps drawing until a code passes; the result depends only on draw, so a fixed sequence gives a
// repeatable result.
int detail::RandomKeyCode(int number, const std::function<int()>& draw) {
    for (;;) {
        const int code = draw();
        if (IsValidKeyCode(code, number)) {
            return code;
        }
    }
}

int RandomKeyCode(int number) {
    // random_device reads the operating system's cryptographic source.
    std::random_device source;
    // The range keeps every draw within the eight digits the key holds.
    std::uniform_int_distribution<int> distribution(0, 99999998);
    return detail::RandomKeyCode(number, [&] { return distribution(source); });
}

std::string AccessKeyError(std::string_view text) {
    const std::string key = NormalizeAccessKey(text);
    if (key.size() != 44) {
        return "A chave de acesso deve ter 44 dígitos (informados: " +
               std::to_string(key.size()) + ").";
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Zero-based 6 to 19 are positions 7 to 20. This check also makes position 44 a digit, so
        // key[43] - '0' below is a real digit value.
        const bool cnpjPosition = i >= 6 && i < 20;
        if (!isDigit(key[i]) && !cnpjPosition) {
            return "A chave de acesso só admite letras nas posições 7 a 20 (CNPJ); posição " +
                   std::to_string(i + 1) + ".";
        }
    }
    const int dv = Mod11CheckDigit(std::string_view(key).substr(0, 43));
    if (key[43] - '0' != dv) {
        return "Dígito verificador inválido: " + std::string(1, key[43]) + " (esperado " +
               std::to_string(dv) + ").";
    }
    if (!IsValidStateCode(number(part(key, 1, 2)))) {
        return "Código de UF inválido: " + std::string(part(key, 1, 2)) + ".";
    }
    const int month = number(part(key, 5, 2));
    if (month < 1 || month > 12) {
        return "Mês de emissão inválido: " + std::string(part(key, 5, 2)) + ".";
    }
    const int series = number(part(key, 23, 3));
    // Series 920 to 969 mark a CPF issuer. Its 11 digits sit at positions 10 to 20, after three
    // padding zeros. Any other series checks positions 7 to 20 as a CNPJ.
    if (series >= 920 && series <= 969) {
        if (!IsValidCpf(part(key, 10, 11))) {
            return "CPF do emitente inválido: " + std::string(part(key, 10, 11)) + ".";
        }
    } else if (!IsValidCnpj(part(key, 7, 14))) {
        return "CNPJ do emitente inválido: " + std::string(part(key, 7, 14)) + ".";
    }
    return {};
}

bool IsValidAccessKey(std::string_view text) { return AccessKeyError(text).empty(); }

int KeyStateCode(std::string_view key) { return number(part(NormalizeAccessKey(key), 1, 2)); }

std::string KeyYearMonth(std::string_view key) {
    return std::string(part(NormalizeAccessKey(key), 3, 4));
}

std::string KeyCnpj(std::string_view key) {
    return std::string(part(NormalizeAccessKey(key), 7, 14));
}

std::string KeyModel(std::string_view key) {
    if (!IsValidAccessKey(key)) {
        return {};
    }
    return std::string(part(NormalizeAccessKey(key), 21, 2));
}

namespace {
bool isModel59(std::string_view normalized) { return part(normalized, 21, 2) == "59"; }
} // namespace

int KeySeries(std::string_view key) {
    const std::string k = NormalizeAccessKey(key);
    // Model "59" takes nine characters from position 23, which overlap the number's positions.
    return number(isModel59(k) ? part(k, 23, 9) : part(k, 23, 3));
}

int KeyNumber(std::string_view key) { return number(part(NormalizeAccessKey(key), 26, 9)); }

int KeyEmissionForm(std::string_view key) {
    const std::string k = NormalizeAccessKey(key);
    return isModel59(k) ? 0 : number(part(k, 35, 1));
}

int KeyCode(std::string_view key) {
    const std::string k = NormalizeAccessKey(key);
    return number(isModel59(k) ? part(k, 38, 6) : part(k, 36, 8));
}

int KeyCheckDigit(std::string_view key) {
    const std::string k = NormalizeAccessKey(key);
    // The last character of whatever the normalized text is; a letter there gives 0.
    return k.empty() ? 0 : number(std::string_view(k).substr(k.size() - 1));
}

std::string FormatAccessKey(std::string_view key) {
    const std::string k = NormalizeAccessKey(key);
    std::string out;
    for (std::size_t i = 0; i < k.size(); ++i) {
        // A full key gives 11 groups and 10 spaces.
        if (i > 0 && i % 4 == 0) {
            out += ' ';
        }
        out += k[i];
    }
    return out;
}

std::string FormatDocumentNumber(int number) {
    // A ten-digit number loses its last digit: 1234567890 gives "123.456.789".
    const std::string s = padded(number, 9);
    return s.substr(0, 3) + "." + s.substr(3, 3) + "." + s.substr(6, 3);
}

bool IsValidMunicipalityCode(int code) {
    if (code == 9999999) {
        return true;
    }
    // Codes created after the check-digit rule was fixed: valid only as they are.
    static constexpr int kExceptions[] = {2201919, 2202251, 2201988, 2611533, 3117836,
                                          3152131, 4305871, 5203939, 5203962};
    for (int e : kExceptions) {
        // A code that shares its first six digits with an exception is valid only if it is that
        // exception, so 2201910 fails whatever its check digit.
        if (code / 10 == e / 10) {
            return std::find(std::begin(kExceptions), std::end(kExceptions), code) !=
                   std::end(kExceptions);
        }
    }
    const std::string s = std::to_string(code);
    if (s.size() != 7 || !IsValidStateCode(number(s.substr(0, 2))) || s.substr(2, 4) == "0000") {
        return false;
    }
    int sum = 0;
    // The first six digits get weights 1,2,1,2,1,2, and a two-digit product adds its digits. For
    // 3550308: 3+1+5+0+3+0=12, and 10-2=8 matches the seventh digit.
    for (int i = 0; i < 6; ++i) {
        int product = (s[static_cast<std::size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 2);
        sum += product >= 10 ? product / 10 + product % 10 : product;
    }
    const int d = sum % 10;
    const int check = d == 0 ? 0 : 10 - d;
    return s[6] - '0' == check;
}

} // namespace varmet::mdfe
