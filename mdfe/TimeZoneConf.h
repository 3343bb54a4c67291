#pragma once

// How date-times of the documents get their UTC offset: from the operating system, from the
// issuer's state (with the Brazilian summer-time rules of past years) or set by hand.

#include "mdfe/DateTime.h"

#include <string>
#include <string_view>

namespace varmet::mdfe {

enum class TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

class TTimeZoneConf {
public:
    TTimeZoneModoDeteccao ModoDeteccao() const { return modo_; }
    // Leaving manual mode clears TimeZoneStr; entering it with an empty TimeZoneStr takes the
    // system's offset. Setting the current mode again does nothing.
    void setModoDeteccao(TTimeZoneModoDeteccao modo);

    const std::string& TimeZoneStr() const { return timeZone_; }
    // Outside manual mode the text stays empty. In manual mode an empty text takes the system's
    // offset and any other is validated ("-03:00"); an invalid one throws ErroMDFe with the
    // message of the first rule it breaks.
    void setTimeZoneStr(std::string_view timeZone);

    // Copies both settings without validation (copy assignment does the same).
    void Assign(const TTimeZoneConf& outro) { *this = outro; }

private:
    TTimeZoneModoDeteccao modo_ = TTimeZoneModoDeteccao::tzSistema;
    std::string timeZone_;
};

// The process-wide configuration consulted by StateUtcOffset; created on first use. The engine
// copies its own configuration into it before each generation.
TTimeZoneConf& TimeZoneConf();

// The operating system's current offset from UTC, e.g. "-03:00".
std::string SystemUtcOffset();

// Offset of a state (abbreviation; "90", "91" and "" count as "DF") at date-time `quando`, by
// the mode of `conf`.
std::string StateUtcOffset(const TTimeZoneConf& conf, std::string_view uf, DateTime quando);
// The same with the process-wide configuration.
std::string StateUtcOffset(std::string_view uf, DateTime quando);

// "yyyy-mm-ddThh:nn:ss" followed by the state's offset: "2020-03-05T14:07:09-03:00".
std::string DateTimeWithOffset(DateTime valor, std::string_view uf);

// Whether Brazilian summer time applied to the state at that date (none since 2019).
bool IsSummerTime(std::string_view uf, DateTime quando);

} // namespace varmet::mdfe
