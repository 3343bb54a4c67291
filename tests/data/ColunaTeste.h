#pragma once

// The first column of every row a query returns, as text, read on a fresh connection of its own
// (for checking a database another process has just left).

#include "data/Connection.h"
#include "data/ConnectionParams.h"
#include "data/DataSet.h"

#include <string>
#include <vector>

namespace varmet::testing {

inline std::vector<std::string> Coluna(const data::ConnectionParams& params, const std::string& sql) {
    data::Connection c;
    c.open(params);
    data::DataSet q(c);
    q.setSql(sql);
    q.open();
    std::vector<std::string> r;
    for (q.first(); !q.eof(); q.next()) r.push_back(q.field(0).asString());
    return r;
}

} // namespace varmet::testing
