#pragma once

// The rules every dataset shares: digits-only filters, the document checks and the
// required-field check that every before-post rule ends with.

#include "mdfe/Documentos.h"

#include <string>
#include <string_view>

namespace varmet::data {

class DataSet;
class Field;

// The characters "0" to "9" of the text, in their order.
std::string SomenteNumeros(std::string_view texto);

// What a CNPJ keeps when reduced to its "digits": "0"–"9" and the letters A–Z (lower-case
// letters upper-cased), in their order, since alphanumeric CNPJs carry letters in their first
// twelve positions. Everything else (".", "/", "-", blanks) is dropped.
std::string SomenteNumerosCNPJ(std::string_view texto);

// Error text of a CNPJ or CPF, empty when valid (see mdfe/Documentos.h for the messages).
using mdfe::ErroCNPJ;
using mdfe::ErroCPF;

// Error text of a document's access key, empty when it is exactly the 44 characters of a valid
// key (check digit, state, month, issuer's CNPJ or CPF; letters only in the CNPJ positions) of
// the model ("57" CT-e, "55" NF-e, "58" MDF-e). `documento` names the document in the text
// ("CT-e").
std::string ErroChaveAcessoDocumento(std::string_view chave, std::string_view modelo,
                                     std::string_view documento);

// The set-text handler of digits-only fields: stores SomenteNumeros(texto) (null when nothing
// is left).
void TFieldSetOnlyNumber(Field& campo, const std::string& texto);
// The same for CNPJ fields: stores SomenteNumerosCNPJ(texto).
void TFieldSetOnlyNumberCNPJ(Field& campo, const std::string& texto);

// Walks the dataset's fields in order and raises std::runtime_error for the first required
// field that fails, with a line break ("\r\n") before the message:
//   null                          → focus requested on its control (DataSet::focusField; a
//                                   failure is ignored), "O Campo \"%s\" é obrigatório!"
//   text holding only blanks      → the same message (focus not moved)
//   decimal < 0 with tag 0        → "O Campo \"%s\" não aceita valor negativo!"
// %s is the field's display label. Fields not marked required are never examined.
void ValidarCamposObrigatorios(DataSet& dataSet);

} // namespace varmet::data
