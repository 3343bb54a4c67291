/*
 * Formats documents, postal codes and phones by reducing the text to its digits (for CNPJs, to
 * what SomenteNumerosCNPJ keeps), choosing separator positions from that count and inserting them
 * with inserir. PreencherDireita and RemoverCaracter step through UTF-8 by lead byte, so widths
 * and removals count characters rather than bytes.
 */
#include "data/Mascaras.h"

#include "data/Regras.h"

#include <initializer_list>
#include <utility>

namespace varmet::data {

namespace {

// Inserts the separators at their 1-based positions (each counted in the text already holding
// the ones before it); a position just past the end appends.
std::string inserir(std::string texto, std::initializer_list<std::pair<int, char>> separadores) {
    for (const auto& [posicao, separador] : separadores) {
        const auto indice = static_cast<std::size_t>(posicao - 1);
        // A position more than one past the end stops the loop, so later separators are skipped
        // too; a position exactly one past the end appends.
        if (indice > texto.size()) break;
        texto.insert(indice, 1, separador);
    }
    return texto;
}

// Length from the lead byte's high bits; a continuation byte or invalid lead counts as a one-byte
// character. A sequence cut short at the end is clamped by substr in the callers.
std::size_t bytesDoCaracter(unsigned char primeiro) {
    if (primeiro < 0x80) return 1;
    if ((primeiro & 0xE0) == 0xC0) return 2;
    if ((primeiro & 0xF0) == 0xE0) return 3;
    if ((primeiro & 0xF8) == 0xF0) return 4;
    return 1;  // a stray byte counts as one character
}

// Standard UTF-8 encoding in 1 to 4 bytes chosen by the code point's range.
void acrescentarUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string MascaraCNPJDigitacao(std::string_view texto) {
    std::string c = SomenteNumerosCNPJ(texto);
    const std::size_t n = c.size();
    if (n >= 3 && n <= 5) return inserir(std::move(c), {{3, '.'}});
    // Positions count the separators already inserted: "12345678" gives "12.345678" and then
    // "12.345.678".
    if (n >= 6 && n <= 8) return inserir(std::move(c), {{3, '.'}, {7, '.'}});
    if (n >= 9 && n <= 11) return inserir(std::move(c), {{3, '.'}, {7, '.'}, {11, '/'}});
    if (n >= 12 && n <= 14) return inserir(std::move(c), {{3, '.'}, {7, '.'}, {11, '/'}, {16, '-'}});
    return c;
}

std::string MascaraCPFDigitacao(std::string_view texto) {
    std::string d = SomenteNumeros(texto);
    const std::size_t n = d.size();
    // Three digits "123" put the '.' just past the end, giving "123.".
    if (n >= 3 && n <= 5) return inserir(std::move(d), {{4, '.'}});
    if (n >= 6 && n <= 8) return inserir(std::move(d), {{4, '.'}, {8, '.'}});
    if (n >= 9 && n <= 11) return inserir(std::move(d), {{4, '.'}, {8, '.'}, {12, '-'}});
    return d;
}

std::string MascaraCEPDigitacao(std::string_view texto) {
    std::string d = SomenteNumeros(texto);
    // The '-' goes at index 5: "123456" gives "12345-6".
    if (d.size() >= 6 && d.size() <= 8) return inserir(std::move(d), {{6, '-'}});
    return d;
}

std::string FormatarTelefone(std::string_view texto) {
    std::string d = SomenteNumeros(texto);
    switch (d.size()) {
    case 7: return inserir(std::move(d), {{4, '-'}});
    case 8: return inserir(std::move(d), {{5, '-'}});
    // "1234567890" gives "(1234567890", then "(12)34567890", then "(12)3456-7890".
    case 10: return inserir(std::move(d), {{1, '('}, {4, ')'}, {9, '-'}});
    case 11: return inserir(std::move(d), {{1, '('}, {4, ')'}, {10, '-'}});
    default: {
        // Counts below 5 append the '-' ("" gives "-"); 6, 9, 12 or more digits put it after the
        // fifth: "123456" gives "12345-6".
        const int posicao = d.size() < 5 ? static_cast<int>(d.size()) + 1 : 6;
        return inserir(std::move(d), {{posicao, '-'}});
    }
    }
}

std::string FormatarCPFCNPJ(std::string_view texto) {
    const std::string c = SomenteNumerosCNPJ(texto);
    std::string padrao;
    switch (c.size()) {
    case 11: padrao = "***.***.***-**"; break;
    case 14: padrao = "**.***.***/****-**"; break;
    case 15: padrao = "***.***.***/****-**"; break;
    default: padrao = "**************"; break;
    }
    // Padding to the pattern's byte length guarantees at least as many bytes as '*' slots, so the
    // index below stays in range; each '*' takes the next byte, and surplus characters beyond the
    // slots are dropped.
    const std::string preenchido = PreencherDireita(c, U' ', static_cast<int>(padrao.size()));
    std::size_t proximo = 0;
    for (char& p : padrao) {
        if (p == '*') p = preenchido[proximo++];
    }
    return padrao;
}

std::string PreencherDireita(std::string_view texto, char32_t preenchimento, int largura) {
    std::string out;
    int caracteres = 0;
    std::size_t i = 0;
    // Copies whole characters until largura is reached, then pads; a longer text is cut at the
    // largura-th character.
    while (i < texto.size() && caracteres < largura) {
        const std::size_t n = bytesDoCaracter(static_cast<unsigned char>(texto[i]));
        out.append(texto.substr(i, n));
        i += n;
        ++caracteres;
    }
    // Padding is encoded as UTF-8, so a multi-byte fill character adds several bytes per position.
    for (; caracteres < largura; ++caracteres) acrescentarUtf8(out, preenchimento);
    return out;
}

std::string RemoverCaracter(std::string_view texto, std::string_view caracter) {
    if (caracter.empty()) return SomenteNumeros(texto);
    std::string out;
    std::size_t i = 0;
    while (i < texto.size()) {
        // Each character's byte span is compared with `caracter`; a `caracter` of more than one
        // character never matches, so nothing is removed.
        const std::size_t n = bytesDoCaracter(static_cast<unsigned char>(texto[i]));
        const std::string_view atual = texto.substr(i, n);
        if (atual != caracter) out.append(atual);
        i += n;
    }
    return out;
}

} // namespace varmet::data
