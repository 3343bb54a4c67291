#pragma once

#include <string>

namespace varmet::data {

class DataSet;
class Field;

// Closes and reopens a list query, then returns to the row it was on: with a key field named,
// the first row whose key equals the key's value before closing (or `valorChave` when given);
// no such row leaves the query on its first row. Without a key field it only reopens.
void ReabrirQuery(DataSet& query, const std::string& campoChave = {},
                  const std::string& valorChave = {});

// Display-text handlers of list columns (Field::onGetText): the phone with FormatarTelefone and
// the CPF/CNPJ with FormatarCPFCNPJ (Mascaras.h).
std::string TFieldGetFoneFormat(const Field& campo);
std::string TFieldGetCPFCNPJFormat(const Field& campo);

} // namespace varmet::data
