/*
 * Tests the CNPJ and CPF validators through the exact message each returns for a set of inputs,
 * where an empty message means valid. It also tests the modulo-11 check digit routine with its
 * remainders, cycling weights and letter values.
 */
#include "mdfe/Documentos.h"
#include "mdfe/Mod11.h"

#include <gtest/gtest.h>

using namespace varmet::mdfe;

TEST(Documents, CnpjAndCpfMessages) {
    struct Case {
        const char* text;
        const char* cnpj; // ErroCNPJ
        const char* cpf;  // ErroCPF
    };
    // Each text goes through both validators. Dots, slashes and dashes are dropped, but a blank is
    // not, so "23 259427000104" fails on length.
    const Case cases[] = {
        {"", "CNPJ não pode ser vazio.", "CPF não pode ser vazio."},
        {"23259427000104", "", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"23.259.427/0001-04", "", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"23259427000105", "CNPJ inválido.", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"00000000000000", "CNPJ inválido.", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"2325942700010", "CNPJ deve ter 14 dígitos. (Apenas números)", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"23 259427000104", "CNPJ deve ter 14 dígitos. (Apenas números)", "CPF deve ter 11 dígitos. (Apenas números)"},
        // Alphanumeric CNPJ: letters count as their ASCII code minus 48; lower case is accepted.
        {"12ABC34501DE35", "", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"12.abc.345/01de-35", "", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"12ABC34501DE36", "CNPJ inválido.", "CPF deve ter 11 dígitos. (Apenas números)"},
        // The check digits themselves are never letters.
        {"12ABC34501DE3A", "CNPJ deve ter 14 dígitos. (Apenas números)", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"12ABC34501D#35", "CNPJ deve ter 14 dígitos. (Apenas números)", "CPF deve ter 11 dígitos. (Apenas números)"},
        {"52998224725", "CNPJ deve ter 14 dígitos. (Apenas números)", ""},
        {"529.982.247-25", "CNPJ deve ter 14 dígitos. (Apenas números)", ""},
        {"52998224726", "CNPJ deve ter 14 dígitos. (Apenas números)", "CPF inválido."},
        {"11111111111", "CNPJ deve ter 14 dígitos. (Apenas números)", "CPF inválido !"},
        {"5299822472A", "CNPJ deve ter 14 dígitos. (Apenas números)", "CPF deve ter 11 dígitos. (Apenas números)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErroCNPJ(c.text), c.cnpj) << c.text;
        EXPECT_EQ(ErroCPF(c.text), c.cpf) << c.text;
    }
}

TEST(Documents, Mod11WeightsAndRemainders) {
    // Remainder 0 and 1 both give 0; otherwise 11 - r.
    EXPECT_EQ(Mod11CheckDigit("0"), 0);
    EXPECT_EQ(Mod11CheckDigit("5"), 1);  // 10 mod 11 = 10 → 1
    EXPECT_EQ(Mod11CheckDigit("6"), 0);  // 12 mod 11 = 1 → 0
    EXPECT_EQ(Mod11CheckDigit("1"), 9);  // 2 → 9
    // Weights cycle back to 2 after 9: "1" followed by eight zeros has weight 2 again.
    EXPECT_EQ(Mod11CheckDigit("100000000"), Mod11CheckDigit("1"));
    EXPECT_EQ(Mod11CheckDigit("100000000", 2, 11), Mod11CheckDigit("1", 10, 10));
    // Letters count as ASCII - 48 ("A" = 17); other characters count as 0.
    EXPECT_EQ(Mod11CheckDigit("A"), Mod11CheckDigit("a"));
    EXPECT_EQ(Mod11CheckDigit("B"), 8); // 18 × 2 = 36, remainder 3
    // The dash counts as 0, so "1-2" weighs the same as "102".
    EXPECT_EQ(Mod11CheckDigit("1-2"), Mod11CheckDigit("102"));
}
