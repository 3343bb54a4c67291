/*
 * Tests the routines that turn text into XML content and back, and the number and padding helpers
 * used beside them. FilterXmlText escapes the five markup characters, turns control characters
 * into spaces, and can strip accents, collapse spaces and replace each line break with a chosen
 * separator. DecodeXmlText resolves entity and character references and CDATA, then trims the
 * result. Decoding is checked against fixed cases and against libxml2 itself: random texts are
 * wrapped in an element and compared wherever libxml2 accepts the document.
 */
#include "mdfe/TextoXml.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <random>

#include <string>
#include <vector>

using namespace varmet::mdfe;

TEST(TextoXml, FilterEscapesStripsAccentsAndReplacesLineBreaks) {
    // Each case holds the input, the spaces and accents flags, the text that replaces a line
    // break, and the expected output. With quebra "" breaks vanish. With ";" each \r\n, \r or \n
    // counts as one break, so "c\r\n\r\nd" gives "c;;d".
    struct Caso {
        std::string entrada;
        bool espacos, acentos;
        std::string quebra, saida;
    };
    // The accents flag also turns a tab into a space, and the en dash and "º" each become a space,
    // which the spaces flag then collapses. "São Paulo – Nº 5" gives "Sao Paulo N 5" with it and
    // "Sao Paulo   N  5" without. Ends are trimmed even with the spaces flag off, but separators
    // are not spaces, so "\nx\n" keeps both. Without accent stripping, 日 becomes '?' while ã and
    // the dash stay. A byte that does not form a complete UTF-8 character becomes one '?' each.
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
        // The input is streamed on failure so the failing case is named.
        EXPECT_EQ(FilterXmlText(c.entrada, c.espacos, c.acentos, c.quebra), c.saida) << c.entrada;
    }
}

// Leading and trailing spaces are trimmed, and what a reference yields is kept as is. CDATA
// content is kept verbatim. Numeric references in hex or decimal, with or without leading zeros,
// become UTF-8 of up to four bytes. A reference stays as written when it names zero, a surrogate
// or a value above U+10FFFF, has no digits or non-hex ones, is an entity other than the five XML
// ones, or lacks ';'.
TEST(TextoXml, DecodeReadsReferencesAsAnXmlParserDoes) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {" A &amp; B &lt;c&gt; &quot;q&quot; &#39;s&apos; ", "A & B <c> \"q\" 's'"},
        {"&amp;lt;", "&lt;"}, // what a reference yields is never read again
        {"<![CDATA[a &amp; b]]> ", "a &amp; b"},
        {"&#x41;&#66;", "AB"},
        {"&#xE9;t&#233;", "été"},
        {"&#x20AC; &#x1F600;", "€ 😀"},
        {"&#x0031;500", "1500"},
        {"&#x80;", "\u0080"},
        {"&#x0;&#xD800;&#x110000;&#xZZ;&#;&#x;", "&#x0;&#xD800;&#x110000;&#xZZ;&#;&#x;"},
        {"&nbsp;&amp", "&nbsp;&amp"},
        {"&&#x26;", "&&"},
    };
    for (const auto& [entrada, saida] : casos) {
        EXPECT_EQ(DecodeXmlText(entrada), saida) << entrada;
    }
    // Filtering then decoding gives the text back.
    const std::string texto = "Tom & \"Jerry\" <3 'x'";
    // The round trip holds here only because the text has no accents, line breaks or runs of
    // spaces, which the filter would change for good.
    EXPECT_EQ(DecodeXmlText(FilterXmlText(texto, true, true, "")), texto);
}

namespace {

// The text content of <a>texto</a> as libxml2 reads it; false when it is not well-formed.
bool TextoLibXml(const std::string& texto, std::string& saida) {
    // Wrapping in an element makes the text parse as element content, where references are
    // resolved.
    const std::string doc = "<a>" + texto + "</a>";
    // NONET keeps the parser off the network, and the two silencing flags stop libxml2 printing on
    // malformed input. A document that is not well-formed comes back null.
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (d == nullptr) {
        return false;
    }
    // The content comes with all references resolved. libxml2 allocates it, so it is copied into
    // saida before xmlFree and the document freed after.
    xmlChar* c = xmlNodeGetContent(xmlDocGetRootElement(d));
    saida = reinterpret_cast<const char*>(c);
    xmlFree(c);
    xmlFreeDoc(d);
    return true;
}

} // namespace

TEST(TextoXml, DecodeAgreesWithLibXmlOnEveryWellFormedText) {
    // Random texts of references and their pieces: whatever libxml2 accepts decodes to the same.
    const std::vector<std::string> pecas = {"&", "#", "x", ";", "amp", "lt", "quot", "apos", "4", "1", "E9",
                                            "20AC", "0", "D800", "a", " ", "é", "&#x41;", "&#65;", "&amp;"};
    // A fixed seed gives the same 20000 texts on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    int aceitos = 0;
    for (int n = 0; n < 20000; ++n) {
        // The text starts and ends with "x" so spaces from the pieces never sit at the ends, where
        // DecodeXmlText trims and libxml2 does not.
        std::string s = "x";
        // Between 1 and 10 pieces, since rng() % 10 ranges over 0 to 9.
        const int len = 1 + static_cast<int>(rng() % 10);
        for (int k = 0; k < len; ++k) {
            s += pecas[rng() % pecas.size()];
        }
        s += "x";
        std::string esperado;
        if (TextoLibXml(s, esperado)) {
            ++aceitos;
            // ASSERT stops at the first disagreement instead of reporting thousands.
            ASSERT_EQ(DecodeXmlText(s), esperado) << s;
        }
    }
    // Many random mixes of "&" and "#" are not well-formed. This keeps the test from passing while
    // comparing almost nothing.
    EXPECT_GT(aceitos, 1000);
}

TEST(TextoXml, TrechoCutsLongTextsBetweenCharacters) {
    EXPECT_EQ(Trecho("curto"), "curto");
    // Past the limit, the text keeps its first bytes, then an ellipsis and the full size in bytes.
    EXPECT_EQ(Trecho(std::string(300, 'a'), 10), "aaaaaaaaaa… (300 bytes)");
    // "é" takes two bytes, so the 11-byte text cannot be cut at 10 without splitting it. The cut
    // falls back to 9 bytes, and the count still shows all 11.
    EXPECT_EQ(Trecho("aaaaaaaaaé", 10), "aaaaaaaaa… (11 bytes)");
}

TEST(TextoXml, NumberAndPaddingRoutines) {
    EXPECT_EQ(DigitsOnly("12.345/6-7a"), "1234567");
    EXPECT_EQ(DigitsAndLetters("12.abc/3-4"), "12ABC34");
    EXPECT_TRUE(AllDigits("0123"));
    EXPECT_FALSE(AllDigits(""));
    EXPECT_FALSE(AllDigits("12 "));
    EXPECT_EQ(PadLeft("12", 5, '0'), "00012");
    // Overlong input keeps its leftmost characters, here and in ZeroPadded: "123456" to width 4
    // gives "1234".
    EXPECT_EQ(PadLeft("123456", 4), "1234");
    EXPECT_EQ(ZeroPadded(42, 4), "0042");
    EXPECT_EQ(ZeroPadded(123456, 4), "1234");
    EXPECT_EQ(FloatMask(3), "0.000");
    EXPECT_EQ(FloatMask(0), "0");
    // Rounding is half away from zero: -12.345 to two places gives -12,35 with ',' as the point.
    EXPECT_EQ(FormatWithDecimalChar(Decimal::fromUnits(-12345, 3), "0.00", ','), "-12,35");
    EXPECT_EQ(FormatWithDecimalChar(1234.5, FloatMask(2), '.'), "1234.50");
    EXPECT_EQ(FormatWithDecimalChar(Decimal(7), "0", '.'), "7");
    // Both "1.234,56" and " 1,234.56 " read as 1234.56. Unreadable text gives the second argument,
    // and empty text gives a default Decimal.
    EXPECT_EQ(TextToDecimal("1.234,56"), Decimal::fromUnits(123456, 2));
    EXPECT_EQ(TextToDecimal(" 1,234.56 "), Decimal::fromUnits(123456, 2));
    EXPECT_EQ(TextToDecimal("abc", Decimal(9)), Decimal(9));
    EXPECT_EQ(TextToDecimal(""), Decimal());
    EXPECT_DOUBLE_EQ(TextToFloat("2,5"), 2.5);
    EXPECT_DOUBLE_EQ(TextToFloat("x", -1), -1);
}

