/*
 * Keeps the PDF generator and the hand-over to the painting twin in function-local statics. A
 * function-local static is built on its first call, so a registration made from another file's
 * static initialiser finds it ready. Each registration replaces the previous one.
 */
#include "PdfDAMDFe.h"

namespace varmet::cli {

namespace {
GeradorPdfDAMDFe& gerador() {
    static GeradorPdfDAMDFe g;
    return g;
}
RepasseParaPintura& repasse() {
    static RepasseParaPintura r;
    return r;
}
} // namespace

bool RegistrarRepasseParaPintura(RepasseParaPintura r) {
    repasse() = std::move(r);
    return true;
}

const RepasseParaPintura& RepassePintura() { return repasse(); }

bool RegistrarPdfDAMDFe(GeradorPdfDAMDFe g) {
    gerador() = std::move(g);
    return true;
}

const GeradorPdfDAMDFe& PdfDAMDFe() { return gerador(); }

} // namespace varmet::cli
