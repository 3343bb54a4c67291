/*
 * Checks that text is well-formed XML without a DOCTYPE, and returns an empty string or a
 * Portuguese reason.
 */
#include "engine/ssl/FormaXml.h"

#include "engine/ssl/detail/LibXml.h"

namespace varmet::engine {

std::string ErroDeForma(const std::string& xml) {
    // The collector exists before LerForma runs, and the messages it reports afterwards come from
    // that parse.
    detail::ColetorErrosXml erros;
    // Only the verdict is needed here: the elements are not built.
    const detail::FormaXml forma = detail::LerForma(xml);
    if (!forma.carrega) {
        std::string erro = "O documento não é um XML bem formado";
        if (!erros.vazio()) {
            erro += " (linha " + std::to_string(erros.linha()) + ", coluna " + std::to_string(erros.coluna()) +
                    "): " + erros.primeira();
        }
        return erro;
    }
    // A well-formed document is still refused if it declares a DOCTYPE.
    if (forma.doctype) {
        return "O documento traz uma declaração DOCTYPE, que não é aceita.";
    }
    return {};
}

} // namespace varmet::engine
