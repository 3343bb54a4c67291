/*
 * Checks the document keys that a manifest lists for each unloading municipality against their
 * models with data::ErroChaveAcessoDocumento, stopping at the first problem.
 */
#include "lifecycle/ChavesDocumentos.h"

#include "data/Regras.h"
#include "mdfe/MDFe.h"

namespace varmet::lifecycle {

std::string ErroChavesDocumentos(const mdfe::TMDFe& m) {
    // Municipalities are visited in order, and within each one the CT-e keys come before the NF-e
    // and transported MDF-e keys, so the first key that fails in that order is the one reported.
    for (const auto& mun : m.infDoc.infMunDescarga) {
        const auto conferir = [&mun](const std::string& chave, const char* modelo,
                                     const char* documento) {
            const std::string erro = data::ErroChaveAcessoDocumento(chave, modelo, documento);
            return erro.empty() ? erro
                                : erro + " (" + chave + ", município " + mun.xMunDescarga + ")";
        };
        for (const auto& d : mun.infCTe) {
            if (auto e = conferir(d.chCTe, "57", "CT-e"); !e.empty()) return e;
        }
        for (const auto& d : mun.infNFe) {
            if (auto e = conferir(d.chNFe, "55", "NF-e"); !e.empty()) return e;
        }
        for (const auto& d : mun.infMDFeTransp) {
            if (auto e = conferir(d.chMDFe, "58", "MDF-e"); !e.empty()) return e;
        }
    }
    return {};
}

} // namespace varmet::lifecycle
