#include "PdfDAMDFe.h"

namespace varmet::cli {

namespace {
GeradorPdfDAMDFe& gerador() {
    static GeradorPdfDAMDFe g;
    return g;
}
} // namespace

bool RegistrarPdfDAMDFe(GeradorPdfDAMDFe g) {
    gerador() = std::move(g);
    return true;
}

const GeradorPdfDAMDFe& PdfDAMDFe() { return gerador(); }

} // namespace varmet::cli
