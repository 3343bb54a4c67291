#pragma once

// The symbols of the reports as plain geometry, so that painting is a loop over rectangles.

#include <string>
#include <vector>

namespace varmet::report {

// QR code (ISO/IEC 18004) of a text in byte mode, UTF-8, the smallest version that holds it,
// with a quiet zone of one module: modulos[linha][coluna] is true for a dark module. Empty for
// an empty text or when the text does not fit a QR code.
struct MatrizQR {
    std::vector<std::vector<bool>> modulos;
    int lado() const { return static_cast<int>(modulos.size()); }
};
MatrizQR GerarQRCode(const std::string& texto);

// Code 128 bars of a text (subset C for digits), in modules from the left edge; no text under
// the bars. Empty when the text cannot be encoded.
struct BarraCodigo {
    double x = 0;
    double largura = 0;
};
struct CodigoBarras {
    std::vector<BarraCodigo> barras;
    double largura = 0; // whole symbol, in modules
};
CodigoBarras GerarCode128(const std::string& texto);
// Interleaved 2 of 5 of a string of digits, without check digit; an odd count gets a leading
// zero. Empty when the text is not all digits.
CodigoBarras GerarInterleaved2de5(const std::string& digitos);

} // namespace varmet::report
