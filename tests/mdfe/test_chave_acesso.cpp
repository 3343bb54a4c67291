/*
 * Tests the 44-character access key. It covers building a key from state, document, model, series,
 * number, emission form, code and date, and reading each field back. It also covers the rules for
 * the random code, the rejection messages with their reasons, keys with an alphanumeric CNPJ, and
 * the helpers for document numbers and municipality codes. kKey is a published key, and
 * BuildAccessKey must reproduce it exactly from its parts.
 */
#include "mdfe/ChaveAcesso.h"

#include <gtest/gtest.h>

#include <vector>

using namespace varmet::mdfe;

namespace {
const char* const kKey = "31210323259427000104580260000000051876827167";
// Supplies the year-month field "2103" of the keys built here.
const auto kMarch2021 = DateTime::fromParts(2021, 3, 10, 8, 0);
} // namespace

TEST(AccessKey, BuiltFromItsPartsMatchesAPublishedKey) {
    // The expectations below split kKey as state 31, yymm 2103, CNPJ 23259427000104, model 58,
    // series 026, number 000000005, form 1, code 87682716, check digit 7; punctuation of the CNPJ
    // argument is dropped.
    EXPECT_EQ(BuildAccessKey(31, "23.259.427/0001-04", "58", 26, 5, 1, 87682716, kMarch2021), kKey);
    EXPECT_TRUE(IsValidAccessKey(kKey));
    EXPECT_EQ(KeyStateCode(kKey), 31);
    EXPECT_EQ(KeyYearMonth(kKey), "2103");
    EXPECT_EQ(KeyCnpj(kKey), "23259427000104");
    EXPECT_EQ(KeyModel(kKey), "58");
    EXPECT_EQ(KeySeries(kKey), 26);
    EXPECT_EQ(KeyNumber(kKey), 5);
    EXPECT_EQ(KeyEmissionForm(kKey), 1);
    EXPECT_EQ(KeyCode(kKey), 87682716);
    EXPECT_EQ(KeyCheckDigit(kKey), 7);
    // The Id attribute form and the printed form read the same.
    const std::string id = std::string("MDFe") + kKey;
    EXPECT_EQ(KeyCode(id), 87682716);
    EXPECT_EQ(KeyCheckDigit(id), 7);
    // The printed form with blanks still validates, so the validator ignores the group separators.
    EXPECT_TRUE(IsValidAccessKey(FormatAccessKey(kKey)));
    EXPECT_EQ(FormatAccessKey(kKey), "3121 0323 2594 2700 0104 5802 6000 0000 0518 7682 7167");
}

TEST(AccessKey, NumbersArePaddedAndCut) {
    // CPF issuer: "000" + CPF in positions 7–20; long numbers keep their leftmost digits.
    const std::string key = BuildAccessKey(5, "529.982.247-25", "58", 1234, 1234567890, 12,
                                           123456789, DateTime::fromParts(2024, 11, 1));
    // Trace: state 5 gives "05", November 2024 gives "2411", the CPF becomes "00052998224725",
    // series 1234 gives "123", number 1234567890 gives "123456789", form 12 gives "1" and code
    // 123456789 gives "12345678".
    EXPECT_EQ(key.substr(0, 43), "05" "2411" "00052998224725" "58" "123" "123456789" "1"
                                 "12345678");
    EXPECT_EQ(KeyCheckDigit(key), Mod11CheckDigit(key.substr(0, 43)));
    // A longer document keeps its first 14 characters.
    EXPECT_EQ(KeyCnpj(BuildAccessKey(35, "232594270001049", "58", 1, 1, 1, 5, kMarch2021)),
              "23259427000104");
    // An invalid model such as "5x" throws std::invalid_argument.
    EXPECT_THROW(BuildAccessKey(35, "", "5x", 1, 1, 1, 5, kMarch2021), std::invalid_argument);
}

TEST(AccessKey, RandomCodesAreNeverForbidden) {
    // Codes -5 and -2 end up as 00000000 in the key. In the loop below, both 0 and -1 must yield a
    // drawn code that IsValidKeyCode accepts for that number.
    EXPECT_EQ(KeyCode(BuildAccessKey(35, "23259427000104", "58", 1, 1, 1, -5, kMarch2021)), 0);
    EXPECT_EQ(BuildAccessKey(35, "23259427000104", "58", 1, 1, 1, -2, kMarch2021).substr(35, 8),
              "00000000");
    for (int i = 0; i < 200; ++i) {
        const int number = 100 + i;
        const std::string key =
            BuildAccessKey(35, "23259427000104", "58", 1, number, 1, i % 2 == 0 ? 0 : -1,
                           kMarch2021);
        EXPECT_TRUE(IsValidKeyCode(KeyCode(key), number)) << key;
        EXPECT_TRUE(IsValidAccessKey(key)) << key;
    }
    for (int forbidden : {0, 11111111, 99999999, 12345678, 90123456, 1234567}) {
        EXPECT_FALSE(IsValidKeyCode(forbidden, 5)) << forbidden;
    }
    // Drawn values that are the number itself or forbidden are drawn again.
    std::vector<int> draws{4711, 0, 11111111, 1234567, 4712};
    std::size_t next = 0;
    EXPECT_EQ(detail::RandomKeyCode(4711, [&] { return draws.at(next++); }), 4712);
    EXPECT_EQ(next, draws.size());
    EXPECT_FALSE(IsValidKeyCode(4711, 4711));
    EXPECT_TRUE(IsValidKeyCode(4711, 4712));
    // 12345679 is one digit away from the forbidden 12345678 and passes.
    EXPECT_TRUE(IsValidKeyCode(12345679, 1));
}

TEST(AccessKey, RejectionsWithTheirReasons) {
    // Series 920 marks a CPF issuer. The last 11 digits of the document field must then be a valid
    // CPF, while a key with series 1 and a CPF is checked as a CNPJ and fails.
    const std::string cpfKey = BuildAccessKey(35, "52998224725", "58", 920, 1, 1, 5, kMarch2021);
    // (23259427000104 would do too: its last 11 digits happen to form a valid CPF.)
    const std::string cnpjKeySeries920 =
        BuildAccessKey(35, "11222333000181", "58", 920, 1, 1, 5, kMarch2021);
    const std::string badCpfKey = BuildAccessKey(35, "52998224726", "58", 920, 1, 1, 5, kMarch2021);
    const std::string cpfKeySeries1 = BuildAccessKey(35, "52998224725", "58", 1, 1, 1, 5, kMarch2021);
    const std::string month13 =
        BuildAccessKey(35, "23259427000104", "58", 1, 1, 1, 5, kMarch2021).replace(4, 2, "13");
    const std::string state99 = BuildAccessKey(99, "23259427000104", "58", 1, 1, 1, 5, kMarch2021);
    // 91 passes as a state code, while 99 is rejected.
    const std::string state91 = BuildAccessKey(91, "23259427000104", "58", 1, 1, 1, 5, kMarch2021);
    struct Case {
        std::string key;
        std::string error; // start of the reason; empty = valid
    };
    // Drops the last character and appends the modulo-11 digit of the first 43, so a key changed
    // in place stays consistent.
    const auto withDigit = [](std::string k) {
        k.pop_back();
        return k + static_cast<char>('0' + Mod11CheckDigit(k));
    };
    const Case cases[] = {
        {kKey, ""},
        {cpfKey, ""},
        {state91, ""},
        {cnpjKeySeries920, "CPF do emitente inválido"},
        {badCpfKey, "CPF do emitente inválido"},
        {cpfKeySeries1, "CNPJ do emitente inválido"},
        {withDigit(month13), "Mês de emissão inválido: 13"},
        {state99, "Código de UF inválido: 99"},
        {std::string(kKey).substr(0, 43), "A chave de acesso deve ter 44 dígitos (informados: 43)"},
        {std::string(kKey) + "1", "A chave de acesso deve ter 44 dígitos"},
        {"", "A chave de acesso deve ter 44 dígitos (informados: 0)"},
        {"31210323259427000104580260000000051876827168", "Dígito verificador inválido: 8 (esperado 7)"},
        {withDigit(std::string(kKey).replace(22, 1, "A")), "A chave de acesso só admite letras nas posições 7 a 20 (CNPJ); posição 23"},
    };
    for (const auto& c : cases) {
        const std::string error = AccessKeyError(c.key);
        // Only the start of the message is compared, so reasons that go on with details still
        // match.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.key;
        EXPECT_EQ(error.empty(), c.error.empty()) << c.key << ": " << error;
        EXPECT_EQ(IsValidAccessKey(c.key), c.error.empty()) << c.key;
    }
    // badCpfKey holds model 58 but fails validation, and KeyModel then reads nothing.
    EXPECT_EQ(KeyModel(badCpfKey), "");
}

TEST(AccessKey, AlphanumericCnpjInPositions7To20) {
    // Check digit worked out by hand with each letter counting as its ASCII code minus 48.
    const std::string expected = "35210312ABC34501DE35580010000000071000000422";
    const std::string key = BuildAccessKey(35, "12.abc.345/01DE-35", "58", 1, 7, 1, 42, kMarch2021);
    EXPECT_EQ(key, expected);
    EXPECT_EQ(KeyCnpj(key), "12ABC34501DE35");
    EXPECT_TRUE(IsValidAccessKey(key)) << AccessKeyError(key);
    // Lower-case letters and blanks are accepted on input; FormatAccessKey writes letters in upper
    // case.
    EXPECT_TRUE(IsValidAccessKey("3521 0312 abc3 4501 de35 5800 1000 0000 0710 0000 0422"));
    EXPECT_EQ(FormatAccessKey(key), "3521 0312 ABC3 4501 DE35 5800 1000 0000 0710 0000 0422");
}

TEST(Identifiers, DocumentNumberAndMunicipalityCodes) {
    // The number is padded to nine digits and grouped by three.
    EXPECT_EQ(FormatDocumentNumber(1234), "000.001.234");
    EXPECT_EQ(FormatDocumentNumber(0), "000.000.000");
    EXPECT_EQ(FormatDocumentNumber(999999999), "999.999.999");

    // 9999999 passes although 9900007 fails. 3550309 and 2201910 differ from valid codes only in
    // their last digit. Six-digit, zero and negative codes fail.
    const std::pair<int, bool> cases[] = {
        {9999999, true},  {3550308, true},  {3550309, false}, {5300108, true},
        {3106200, true},  {2201919, true},  {2201910, false}, {5203962, true},
        {5203960, false}, {1200000, false}, {9900007, false}, {355030, false},
        {0, false},       {-3550308, false},
    };
    for (const auto& [code, valid] : cases) {
        EXPECT_EQ(IsValidMunicipalityCode(code), valid) << code;
    }
}
