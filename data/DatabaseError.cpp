/*
 * Builds DatabaseError's person-facing text and stores the column and value a server refused.
 */
#include "data/DatabaseError.h"

namespace varmet::data {

namespace {
std::string compose(const std::string& context, const std::string& server) {
    if (context.empty()) return server;
    if (server.empty()) return context;
    return context + "\n" + server;
}
} // namespace

// The base is initialized before serverMessage_ takes the moved string, so compose still sees the
// full message; an empty context or message leaves the other alone, with no newline.
DatabaseError::DatabaseError(ErrorKind kind, long code, const std::string& context,
                             std::string serverMessage)
    : std::runtime_error(compose(context, serverMessage)), kind_(kind), code_(code),
      serverMessage_(std::move(serverMessage)) {}

void DatabaseError::setInvalidColumn(std::string column, std::string value) {
    invalidColumn_ = std::move(column);
    invalidValue_ = std::move(value);
}

} // namespace varmet::data
