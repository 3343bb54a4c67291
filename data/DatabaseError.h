#pragma once

#include <stdexcept>
#include <string>

namespace varmet::data {

// What kind of database error occurred, read from the server's status vector.
enum class ErrorKind {
    UniqueKey,   // a primary or unique key would be duplicated
    ForeignKey,  // a foreign key would point at no row, or a referenced row would be orphaned
    LockConflict, // the row is being changed by another transaction not yet committed
    StaleRow,    // the row changed (or went) since it was read: the edit was not written
    Other,       // anything else (connection, syntax, conversion, ...)
};

// What the person is told of the two conflicts between workstations.
inline constexpr const char* kMsgRegistroAlterado =
    "O registro foi alterado por outro usuário. Os dados foram recarregados.";
inline constexpr const char* kMsgRegistroEmEdicao =
    "O registro está sendo alterado em outra estação de trabalho. Aguarde e tente novamente.";

// An error reported by Firebird. what() is the Portuguese text for a person: the context of the
// failed step followed by the server's own message; serverMessage() is the server's message
// alone (what the screens' error translation shows after its own text).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(ErrorKind kind, long code, const std::string& context,
                  std::string serverMessage);

    ErrorKind kind() const { return kind_; }
    // First error code of the status vector (isc_... / gds code); 0 when not from the server.
    long code() const { return code_; }
    const std::string& serverMessage() const { return serverMessage_; }

    // A column refused its value (NOT NULL or a domain check): the column named by the server
    // (without table and quotes) and the value as the server shows it ("*** null ***" for a
    // missing one); both empty for other errors.
    const std::string& invalidColumn() const { return invalidColumn_; }
    const std::string& invalidValue() const { return invalidValue_; }
    void setInvalidColumn(std::string column, std::string value);

private:
    ErrorKind kind_;
    long code_;
    std::string serverMessage_;
    std::string invalidColumn_;
    std::string invalidValue_;
};

} // namespace varmet::data
