#include "mdfe/TextoXml.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include <string>
#include <vector>

using namespace varmet::mdfe;

TEST(TextoXml, FilterEscapesStripsAccentsAndReplacesLineBreaks) {
    struct Caso {
        std::string entrada;
        bool espacos, acentos;
        std::string quebra, saida;
    };
    const std::vector<Caso> casos = {
        {"A & B <c>", true, true, "", "A &amp; B &lt;c&gt;"},
        {"\"x'", true, true, "", "&quot;x&#39;"},
        {"Olá\r\nmundo", true, true, ";", "Ola;mundo"},
        {"a\rb\nc\r\n\r\nd", false, false, ";", "a;b;c;;d"},
        {"a\r\nb\rc", true, true, "\n", "a\nb\nc"},
        {"a\nb", true, true, "", "ab"},
        {"São Paulo – Nº 5", true, true, "", "Sao Paulo N 5"},
        {"São Paulo – Nº 5", false, true, "", "Sao Paulo   N  5"},
        {"São – 日", true, false, "", "São – ?"},
        {"ÀÆÇÈÌÐÑÒ×ØÙÝÞßàçèìðñò÷øùýþÿ", true, true, "", "AACEIDNOx0UYbBaceiono/0uyby"},
        {"a\tb", true, true, "", "a b"},
        {"a\tb", true, false, "", "a\tb"},
        {"a\x01" "b\x08" "c", false, false, "", "a b c"},
        {"a\x08" "b", true, true, "", "a b"},
        {"  x  y  ", true, true, "", "x y"},
        {"  x  y  ", false, true, "", "x  y"},
        {"\nx\n", true, true, ";", ";x;"},
        {"a\xff" "b", true, false, "", "a?b"},
        {"\xe2\x82", true, false, "", "??"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FilterXmlText(c.entrada, c.espacos, c.acentos, c.quebra), c.saida) << c.entrada;
    }
}

TEST(TextoXml, DecodeUndoesEscapingAndHexReferences) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {" A &amp; B &lt;c&gt; &quot;q&quot; &#39;s&#39; ", "A & B <c> \"q\" 's'"},
        {"&amp;lt;", "<"},
        {"<![CDATA[a &amp; b]]> ", "a &amp; b"},
        {"&#x41;&#x42;", "AB"},
        {"&#xE9;t&#xE9;", "été"},
        {"&#x80;", "€"},
        {"&#x4142", "AB"},
        {"&#x414;", "A"},
        {"&#xZZ;x", "ZZx"},
        {"&#x;", ""},
        {"&&#x23;x41;", "A"},
        {"&#x26;#x41;", "A"},
        {"&#x&#x&#x", ""},
        {"a&#x&#x;b", "a"}, // the digits put back form a new reference
    };
    for (const auto& [entrada, saida] : casos) {
        EXPECT_EQ(DecodeXmlText(entrada), saida) << entrada;
    }
    // Filtering then decoding gives the text back.
    const std::string texto = "Tom & \"Jerry\" <3 'x'";
    EXPECT_EQ(DecodeXmlText(FilterXmlText(texto, true, true, "")), texto);
}

TEST(TextoXml, NumberAndPaddingRoutines) {
    EXPECT_EQ(DigitsOnly("12.345/6-7a"), "1234567");
    EXPECT_EQ(DigitsAndLetters("12.abc/3-4"), "12ABC34");
    EXPECT_TRUE(AllDigits("0123"));
    EXPECT_FALSE(AllDigits(""));
    EXPECT_FALSE(AllDigits("12 "));
    EXPECT_EQ(PadLeft("12", 5, '0'), "00012");
    EXPECT_EQ(PadLeft("123456", 4), "1234");
    EXPECT_EQ(ZeroPadded(42, 4), "0042");
    EXPECT_EQ(ZeroPadded(123456, 4), "1234");
    EXPECT_EQ(FloatMask(3), "0.000");
    EXPECT_EQ(FloatMask(0), "0");
    EXPECT_EQ(FormatWithDecimalChar(Decimal::fromUnits(-12345, 3), "0.00", ','), "-12,35");
    EXPECT_EQ(FormatWithDecimalChar(1234.5, FloatMask(2), '.'), "1234.50");
    EXPECT_EQ(FormatWithDecimalChar(Decimal(7), "0", '.'), "7");
    EXPECT_EQ(TextToDecimal("1.234,56"), Decimal::fromUnits(123456, 2));
    EXPECT_EQ(TextToDecimal(" 1,234.56 "), Decimal::fromUnits(123456, 2));
    EXPECT_EQ(TextToDecimal("abc", Decimal(9)), Decimal(9));
    EXPECT_EQ(TextToDecimal(""), Decimal());
    EXPECT_DOUBLE_EQ(TextToFloat("2,5"), 2.5);
    EXPECT_DOUBLE_EQ(TextToFloat("x", -1), -1);
}

namespace {

// The decode of hexadecimal references written as the plain loop it stands for: replace the
// first "&#x…;" (or "&#x…" to the end) and start again, until none is left.
std::string decodeLoop(std::string s) {
    for (auto p = s.find("&#x"); p != std::string::npos; p = s.find("&#x")) {
        const auto semi = s.find(';', p + 3);
        const auto hexEnd = semi == std::string::npos ? s.size() : semi;
        const auto end = semi == std::string::npos ? s.size() : semi + 1;
        const std::string hex = s.substr(p + 3, hexEnd - p - 3);
        std::string repl;
        bool valid = true;
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(hex[k])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[k + 1]))) {
                valid = false;
                break;
            }
            repl += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        }
        s.replace(p, end - p, valid ? repl : hex);
    }
    return s;
}

} // namespace

TEST(TextoXml, HexReferenceDecodeMatchesTheReplaceLoop) {
    // Printable ASCII only, so the byte-wise loop and the decoder agree on characters.
    const std::string alfabeto = "&#x;2634678aAZ b";
    std::mt19937 rng(12345);
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        const int len = 1 + static_cast<int>(rng() % 24);
        for (int k = 0; k < len; ++k) {
            s += alfabeto[rng() % alfabeto.size()];
        }
        const std::string esperado(TrimBlanks(decodeLoop(s)));
        bool ascii = true;
        for (const char ch : esperado) {
            ascii = ascii && static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7F;
        }
        if (ascii) {
            ASSERT_EQ(DecodeXmlText(s), esperado) << s;
        }
    }
}
