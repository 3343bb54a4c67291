/*
 * Starts work with an issuing company: it is loaded, a missing one is reported through a dialog
 * and gives false, and an incomplete one is cleared and refused with an exception. A failed load
 * also clears the company before rethrowing, so no partly loaded company stays in place.
 */
#include "data/IniciarEmitente.h"

#include "config/Dialogos.h"
#include "data/EmitenteClass.h"

#include <stdexcept>

namespace varmet::data {

namespace {

bool blank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

bool IniciarEmitente(TEmitenteClass& emitente, int idEmpresa, config::Dialogos& dialogos) {
    try {
        emitente.GetEmpresa(idEmpresa);
    } catch (...) {
        // A company that could not be loaded whole (no state) is not started at all.
        emitente.Clear();
        throw;
    }
    // An ID below 1 counts as not found; in that case the company is not cleared.
    if (emitente.ID < 1) {
        dialogos.mensagem(kMsgEmitenteNaoLocalizado, "Aviso!", config::Icone::Informacao);
        return false;
    }
    // Blank means empty or only spaces, tabs, CR or LF; the municipality code only has to be
    // non-negative, so 0 passes.
    const bool completo = !blank(emitente.RAZAO_SOCIAL) && !blank(emitente.CNPJ) &&
                          !blank(emitente.IE) && !blank(emitente.ENDERECO) &&
                          !blank(emitente.ENDERECO_NUMERO) && !blank(emitente.BAIRRO) &&
                          !blank(emitente.CEP) && emitente.ID_CIDADE_IBGE >= 0;
    if (!completo) {
        emitente.Clear();
        throw std::runtime_error(kMsgEmitenteIncompleto);
    }
    return true;
}

} // namespace varmet::data
