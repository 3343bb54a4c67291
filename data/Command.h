#pragma once

#include "data/Connection.h"
#include "data/Value.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varmet::data {

namespace fb {
class Statement;
}

// A statement that returns no rows (INSERT, UPDATE, DELETE, DDL) with named parameters
// (":NAME", matched without regard to case; unset parameters are null). Prepared on first use and
// kept prepared; runs in the connection's pending transaction.
class Command final : public ConnectionClient {
public:
    explicit Command(Connection& connection, std::string sql = {});
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void setSql(std::string sql);
    const std::string& sql() const { return sql_; }
    std::vector<std::string> paramNames() const;
    void setParam(const std::string& name, Value value);
    Value param(const std::string& name) const;
    void clearParams() { params_.clear(); }

    // Runs the statement; returns the rows changed.
    std::uint64_t execute();

    void connectionClosing() override;
    void connectionDestroyed() override;

private:
    Connection* connection_;
    std::string sql_;
    std::map<std::string, Value> params_;
    std::unique_ptr<fb::Statement> statement_;
    std::vector<std::string> order_;
};

} // namespace varmet::data
