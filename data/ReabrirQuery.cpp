/*
 * Reopens a dataset and returns to a row by key, plus two display-text helpers that format a
 * field's string as a phone number or a CPF/CNPJ.
 */
#include "data/ReabrirQuery.h"

#include "data/DataSet.h"
#include "data/Mascaras.h"

namespace varmet::data {

void ReabrirQuery(DataSet& query, const std::string& campoChave, const std::string& valorChave) {
    Value chave;
    // Read before close, while the old row is still current.
    if (!campoChave.empty()) chave = query.field(campoChave).value();
    if (!valorChave.empty()) chave = valorChave;
    query.close();
    query.open();
    if (!campoChave.empty() && !query.locate({campoChave}, {chave})) query.first();
}

std::string TFieldGetFoneFormat(const Field& campo) { return FormatarTelefone(campo.asString()); }

std::string TFieldGetCPFCNPJFormat(const Field& campo) {
    return FormatarCPFCNPJ(campo.asString());
}

} // namespace varmet::data
