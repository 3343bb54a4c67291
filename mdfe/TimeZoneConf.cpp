/*
 * Settings and rules that give date-times their UTC offset: a configuration holding the detection
 * mode and a hand-set offset, a process-wide instance, and a per-state table for the state-based
 * mode. IsSummerTime decides summer time from the third Sunday of October to the third Sunday of
 * February, with the exceptions coded in summerStart and summerEnd. StateUtcOffset picks the
 * source by mode; DateTimeWithOffset joins a date-time with its offset through the process-wide
 * configuration.
 */
#include "mdfe/TimeZoneConf.h"

#include "mdfe/ErroMDFe.h"
#include "mdfe/TextoXml.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace varmet::mdfe {

namespace {

bool isOneOf(std::string_view uf, std::initializer_list<std::string_view> ufs) {
    return std::find(ufs.begin(), ufs.end(), uf) != ufs.end();
}

// The n-th Sunday (1-based) of a month.
DateTime nthSunday(int year, int month, int n) {
    const DateTime first = DateTime::fromParts(year, month, 1);
    // Days forward from the 1st: (8 - d) % 7, so d = 1 gives 0 and d = 2 gives 6.
    const int toSunday = (8 - first.dayOfWeek()) % 7;
    return first.addDays(toSunday + 7 * (n - 1));
}

DateTime easterSunday(int y) {
    const int a = (19 * (y % 19) + 24) % 30;
    const int b = (2 * (y % 4) + 4 * (y % 7) + 6 * a + 5) % 7;
    // Builds the date from two residues of the year: March a+b+22 when a+b < 10, else April a+b-9.
    return a + b < 10 ? DateTime::fromParts(y, 3, a + b + 22)
                      : DateTime::fromParts(y, 4, a + b - 9);
}

// Start of summer time in year y; the zero date-time when there is none.
DateTime summerStart(int y) {
    // From 2019 no start; 2018 starts on the first Sunday of November, earlier years on the third
    // Sunday of October.
    if (y > 2018) {
        return DateTime();
    }
    if (y == 2018) {
        return nthSunday(2018, 11, 1);
    }
    return nthSunday(y, 10, 3);
}

// End of summer time in year y (false when summer time no longer ends, i.e. never applies).
bool summerEnd(int y, DateTime& end) {
    if (y >= 2020) {
        return false;
    }
    // Third Sunday of February, moved a week later when it falls on the Sunday two days before the
    // Tuesday 47 days before Easter.
    end = nthSunday(y, 2, 3);
    const DateTime carnivalTuesday = easterSunday(y).addDays(-47);
    if (end == carnivalTuesday.addDays(-2)) {
        end = end.addDays(7);
    }
    return true;
}

std::string formatOffset(long seconds) {
    const char sign = seconds < 0 ? '-' : '+';
    const long abs = seconds < 0 ? -seconds : seconds;
    char buf[48];
    // Seconds become hours and minutes, leftover seconds dropped: -10800 gives "-03:00".
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, abs / 3600 % 100, abs / 60 % 60);
    return buf;
}

int twoDigits(std::string_view s) {
    if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') {
        // A value below both range checks of setTimeZoneStr, so a non-digit pair is rejected.
        return -1000;
    }
    return (s[0] - '0') * 10 + (s[1] - '0');
}

} // namespace

void TTimeZoneConf::setModoDeteccao(TTimeZoneModoDeteccao modo) {
    if (modo == modo_) {
        return;
    }
    modo_ = modo;
    if (modo_ != TTimeZoneModoDeteccao::tzManual) {
        timeZone_.clear();
    } else if (timeZone_.empty()) {
        timeZone_ = SystemUtcOffset();
    }
}

void TTimeZoneConf::setTimeZoneStr(std::string_view timeZone) {
    if (timeZone == timeZone_) {
        return;
    }
    if (modo_ != TTimeZoneModoDeteccao::tzManual) {
        timeZone_.clear();
        return;
    }
    if (timeZone.empty()) {
        timeZone_ = SystemUtcOffset();
        return;
    }
    // Both tests are needed: six bytes make indexes 0-5 valid, six characters rule out multi-byte
    // input.
    if (Utf8Length(timeZone) != 6 || timeZone.size() != 6) {
        throw ErroMDFe("Tamanho de TimeZone deve ser 6. Ex: -03:00");
    }
    if (timeZone[0] != '+' && timeZone[0] != '-') {
        throw ErroMDFe("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
    }
    if (timeZone[3] != ':') {
        throw ErroMDFe("Quarto caractere deve ser \":\". Ex: -03:00");
    }
    const int hours = twoDigits(timeZone.substr(1, 2));
    if (hours < -11 || hours > 14) {
        throw ErroMDFe("Hora deve estar entre -11 a +14. Ex: -03:00");
    }
    // Minutes stop at 59, as the message says (":60" is no valid offset).
    const int minutes = twoDigits(timeZone.substr(4, 2));
    if (minutes < 0 || minutes > 59) {
        throw ErroMDFe("Minuto deve estar entre 0 a 59. Ex: -03:00");
    }
    timeZone_ = std::string(timeZone);
}

TTimeZoneConf& TimeZoneConf() {
    static TTimeZoneConf instance;
    return instance;
}

std::string SystemUtcOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // POSIX localtime_r and the tm_gmtoff field give the offset in force now, not at any given
    // date.
    localtime_r(&now, &local);
    return formatOffset(local.tm_gmtoff);
}

bool IsSummerTime(std::string_view uf, DateTime quando) {
    if (!isOneOf(uf, {"MT", "MS", "GO", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"})) {
        return false;
    }
    int y = quando.year();
    // A season starting in October runs into the next year, so January-September dates belong to
    // the season begun the year before.
    if (quando.month() < 10) {
        --y;
    }
    if (y < 1 || y > 9998) {
        return false;
    }
    DateTime end;
    // Seasons ending in 2020 or later never apply, which also keeps the empty start of 2019 from
    // being compared.
    if (!summerEnd(y + 1, end)) {
        return false;
    }
    const DateTime start = summerStart(y);
    return quando >= start && quando < end;
}

std::string StateUtcOffset(const TTimeZoneConf& conf, std::string_view uf, DateTime quando) {
    switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzSistema:
        return SystemUtcOffset();
    case TTimeZoneModoDeteccao::tzManual:
        return conf.TimeZoneStr();
    case TTimeZoneModoDeteccao::tzPCN:
        break;
    }
    // These codes and the empty state are treated as DF.
    if (uf == "90" || uf == "91" || uf.empty()) {
        uf = "DF";
    }
    const bool verao = IsSummerTime(uf, quando);
    // One hour behind the group below, in and out of summer time.
    if (isOneOf(uf, {"AM", "RR", "RO", "MT", "MS"})) {
        return verao ? "-03:00" : "-04:00";
    }
    if (isOneOf(uf, {"AP", "PA", "MA", "PI", "TO", "GO", "CE", "RN", "PB", "PE", "AL", "SE",
                     "BA", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "DF"})) {
        return verao ? "-02:00" : "-03:00";
    }
    if (uf == "AC") {
        return "-05:00";
    }
    // Any other state gets the standard -03:00.
    return "-03:00";
}

std::string StateUtcOffset(std::string_view uf, DateTime quando) {
    return StateUtcOffset(TimeZoneConf(), uf, quando);
}

std::string DateTimeWithOffset(DateTime valor, std::string_view uf) {
    return valor.toIso() + StateUtcOffset(uf, valor);
}

} // namespace varmet::mdfe
