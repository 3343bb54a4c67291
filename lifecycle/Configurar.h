#pragma once

// TdtmMDFE.Configurar: brings the manifest data module's engine, its mail component and its
// DAMDFE component into the state every manifest operation expects — the program's folder
// layout, the program's engine choices and the current company's stored settings for model 58.
// Called at the start of every operation that talks to the authority, prints or sends e-mail;
// keeps no state of its own (each call applies everything again).

#include <string>

namespace varmet::data {
class TdtmMDFE;
}

namespace varmet::lifecycle {

// The folders of the manifest operations, under the program folder, each ending with a
// separator.
struct PastasMDFe {
    std::string Schemas;    // "Schemas/"
    std::string Documentos; // "MDFe/DOCUMENTOS/"
    std::string PDF;        // Documentos + "PDF/"
    std::string Arquivos;   // Documentos + "ARQUIVOS/" (XML kept by the engine)
    std::string TMP;        // Documentos + "TMP/" (request and response copies)
};
PastasMDFe Pastas();

// Creates the PDF, ARQUIVOS and TMP folders when missing (the schemas folder is not created),
// then applies files, general settings, certificate, web services, mail and DAMDFE. The
// settings query qryCERTIFICADO_CONFIG is reopened for the current company and closed again at
// the end, also on failure; its errors propagate (what was applied before them stays). A company
// without settings gets empty texts: no certificate, the previous state, homologation.
void Configurar(data::TdtmMDFE& dtm);

} // namespace varmet::lifecycle
