#pragma once

// Example manifests ready to print and the tools that read a PDF back (poppler-utils, zbar).

#include "mdfe/InfEvento.h"
#include "mdfe/MDFe.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varmet::testing {

enum class Situacao { NaoEnviado, Autorizado };

// Road CT-e manifest (homologation) with its key, QR-code text and, when authorised, protocol.
void ManifestoParaImpressao(mdfe::TMDFe& m, Situacao situacao);
// An event of the kind on the manifest (homologation, sequence 1) with the authority's answer
// registering it: protocol 935240000099999 at 18/05/2024 09:00:01. Details: cancellation
// (protocol of the manifest, justification), closing (20/05/2024, UF 33, municipality 3304557),
// driver inclusion (MOTORISTA DOIS, CPF 52998224725), payment (protocol).
void EventoParaImpressao(mdfe::TInfEventoCollectionItem& evento, mdfe::TpcnTpEvento tipo,
                         const mdfe::TMDFe& m);
// The text of a PDF (pdftotext -layout), one string per page.
std::vector<std::string> PaginasDoPdf(const std::filesystem::path& pdf);
// What pdfinfo says of a field ("Title", "Pages"), trimmed.
std::string InfoDoPdf(const std::filesystem::path& pdf, const std::string& campo);
// The symbols zbarimg reads on the first page rendered at 300 dpi ("QR-Code:...", "CODE-128:...").
std::vector<std::string> CodigosDoPdf(const std::filesystem::path& pdf);

} // namespace varmet::testing
