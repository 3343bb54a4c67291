#include "report/CodigosGraficos.h"

#include <memory>
#include <qrencode.h>
#include <zint.h>

namespace varmet::report {

namespace {

struct LiberaQR {
    void operator()(QRcode* q) const { QRcode_free(q); }
};
struct LiberaZint {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

MatrizQR GerarQRCode(const std::string& texto) {
    MatrizQR m;
    if (texto.empty()) {
        return m;
    }
    const std::unique_ptr<QRcode, LiberaQR> qr(
        QRcode_encodeData(static_cast<int>(texto.size()),
                          reinterpret_cast<const unsigned char*>(texto.data()), 0, QR_ECLEVEL_M));
    if (!qr) {
        return m;
    }
    const int n = qr->width;
    m.modulos.assign(static_cast<std::size_t>(n + 2),
                     std::vector<bool>(static_cast<std::size_t>(n + 2), false));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The lowest bit of each byte tells a dark module.
            m.modulos[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(x + 1)] =
                (qr->data[y * n + x] & 1) != 0;
        }
    }
    return m;
}

namespace {

// The bars zint draws for a text in a linear symbology, moved to start at 0.
CodigoBarras Barras(int simbologia, const std::string& texto) {
    CodigoBarras c;
    if (texto.empty()) {
        return c;
    }
    const std::unique_ptr<zint_symbol, LiberaZint> s(ZBarcode_Create());
    if (!s) {
        return c;
    }
    s->symbology = simbologia;
    s->show_hrt = 0;
    s->scale = 0.5f; // one module per unit of the vector output
    const int erro = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char*>(texto.data()),
        static_cast<int>(texto.size()), 0);
    if (erro >= ZINT_ERROR || s->vector == nullptr) {
        return c;
    }
    double esquerda = -1;
    double direita = 0;
    for (const zint_vector_rect* r = s->vector->rectangles; r != nullptr; r = r->next) {
        c.barras.push_back({r->x, r->width});
        if (esquerda < 0 || r->x < esquerda)
            esquerda = r->x;
        if (r->x + r->width > direita)
            direita = r->x + r->width;
    }
    for (auto& b : c.barras) {
        b.x -= esquerda;
    }
    c.largura = c.barras.empty() ? 0 : direita - esquerda;
    return c;
}

} // namespace

CodigoBarras GerarCode128(const std::string& texto) {
    return Barras(BARCODE_CODE128, texto);
}

CodigoBarras GerarInterleaved2de5(const std::string& digitos) {
    // zint adds no check digit to this symbology unless asked (option_2).
    return Barras(BARCODE_C25INTER, digitos);
}

} // namespace varmet::report
