/*
 * Converts a dataset Value to text by visiting whichever alternative it holds: KeyText gives a
 * form for comparing keys, PlainText one for display. Both use the same formatting for doubles.
 */
#include "data/Value.h"

#include <cstdio>

namespace varmet::data {

namespace {
// Seventeen significant digits let the text read back as the same double; 0.1 gives
// "0.10000000000000001".
std::string doubleText(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}
} // namespace

std::string KeyText(const Value& v) {
    struct Visitor {
        // Null gets a one-byte marker of its own.
        std::string operator()(std::monostate) const { return std::string("\x01", 1); }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(const mdfe::Decimal& d) const { return d.toString(); }
        std::string operator()(double d) const { return doubleText(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const mdfe::DateTime& t) const {
            // e.g. 1500 ms gives "@1500".
            return "@" + std::to_string(t.milliseconds());
        }
    };
    return std::visit(Visitor{}, v);
}

std::string PlainText(const Value& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(const mdfe::Decimal& d) const { return d.toString(); }
        std::string operator()(double d) const { return doubleText(d); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const mdfe::DateTime& t) const {
            // A date-time at midnight prints as a date alone, and milliseconds appear only when
            // they are not zero.
            if (t.timeOfDay().milliseconds() == 0) return t.format("yyyy-mm-dd");
            return t.millisecond() != 0 ? t.format("yyyy-mm-dd hh:nn:ss.zzz")
                                        : t.format("yyyy-mm-dd hh:nn:ss");
        }
    };
    return std::visit(Visitor{}, v);
}

} // namespace varmet::data
