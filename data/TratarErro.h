#pragma once

#include <exception>

namespace varmet::config {
class Dialogos;
}

namespace varmet::data {

// Shows a database error as the "Atenção!" box (OK button): a key violation, a foreign-key
// violation or any other engine error, each with its own text followed by two line breaks and
// the server's message; a row being changed on another workstation, or changed since it was
// read, with its own message alone. Any other exception shows nothing. The caller still reports the failure
// in the usual way (the dataset rethrows the error after its update-error event).
void TratarErro(const std::exception& erro, config::Dialogos& dialogos);

} // namespace varmet::data
