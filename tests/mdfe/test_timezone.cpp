/*
 * Tests how the UTC offset text is chosen in each detection mode: system, the per-state table with
 * past summer time, and manual. It also checks how manual offsets are validated and how the
 * process-wide configuration from TimeZoneConf() drives DateTimeWithOffset. Every test runs under
 * the TimeZone fixture. It pins TZ to a zone three hours behind UTC, then restores TZ and the
 * shared configuration afterwards, so a test that changes either does not leak into the next.
 */
#include "mdfe/ErroMDFe.h"
#include "mdfe/TimeZoneConf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace varmet::mdfe;
using enum TTimeZoneModoDeteccao;

namespace {

// Runs a test under a fixed system time zone and restores the process-wide configuration.
class TimeZone : public ::testing::Test {
protected:
    // The shared configuration is copied before the test touches it. TZ is remembered only when
    // set, so TearDown can tell an unset variable from an empty one.
    void SetUp() override {
        salvo_ = TimeZoneConf();
        if (const char* tz = std::getenv("TZ")) {
            tzAntigo_ = tz;
            tinhaTz_ = true;
        }
        // "<-03>3" is a POSIX zone three hours behind UTC with no summer time, so system mode
        // gives -03:00 whatever the host's own zone.
        setSystemZone("<-03>3");
    }
    // Assigning through the reference TimeZoneConf() returns puts the saved configuration back.
    // tzset makes the C library reread the restored TZ.
    void TearDown() override {
        TimeZoneConf() = salvo_;
        if (tinhaTz_) {
            setenv("TZ", tzAntigo_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // setenv alone does not change what the C time functions use until tzset rereads TZ.
    static void setSystemZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    TTimeZoneConf salvo_;
    std::string tzAntigo_;
    bool tinhaTz_ = false;
};

// Noon keeps each sample day clear of the midnight summer-time changes checked below.
DateTime d(int y, int m, int dia) { return DateTime::fromParts(y, m, dia, 12); }

} // namespace

// Per-state table: summer time applies only to states that had it and only before it was
// abolished. Changes happen at 00:00 on the changing Sunday, so 23:59 or 23:00 on the Saturday
// still has the old offset. An unknown state gives -03:00, while "91" and an empty state give DF's
// offset.
TEST_F(TimeZone, StateOffsetsWithPastSummerTime) {
    TTimeZoneConf conf;
    conf.setModoDeteccao(tzPCN);
    struct Caso {
        const char* uf;
        DateTime quando;
        const char* offset;
    };
    const std::vector<Caso> casos = {
        {"AC", d(2019, 1, 10), "-05:00"},
        {"AM", d(2019, 1, 10), "-04:00"},   // west, no summer time there
        {"MT", d(2019, 1, 10), "-03:00"},   // west, in summer time
        {"MT", d(2019, 6, 10), "-04:00"},
        {"SP", d(2019, 1, 10), "-02:00"},
        {"SP", d(2021, 1, 10), "-03:00"},
        {"SP", d(2019, 11, 10), "-03:00"},  // summer time abolished
        {"BA", d(2019, 1, 10), "-03:00"},
        {"91", d(2019, 1, 10), "-02:00"},   // national environment counts as DF
        {"", d(2019, 1, 10), "-02:00"},
        {"XX", d(2019, 1, 10), "-03:00"},
        {"SP", DateTime::fromParts(2017, 10, 14, 23, 59), "-03:00"}, // third Sunday of October
        {"SP", DateTime::fromParts(2017, 10, 15), "-02:00"},
        {"SP", DateTime::fromParts(2018, 11, 3, 23), "-03:00"},     // 2018: first Sunday of November
        {"SP", DateTime::fromParts(2018, 11, 4), "-02:00"},
        {"SP", DateTime::fromParts(2018, 2, 17, 23), "-02:00"},     // ends third Sunday of February
        {"SP", DateTime::fromParts(2018, 2, 18), "-03:00"},
        {"SP", DateTime::fromParts(2012, 2, 25, 23), "-02:00"},     // 2012: moved past Carnival
        {"SP", DateTime::fromParts(2012, 2, 26), "-03:00"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(StateUtcOffset(conf, c.uf, c.quando), c.offset)
            << c.uf << " " << c.quando.toIso();
    }
}

TEST_F(TimeZone, SystemAndManualModes) {
    TTimeZoneConf conf;
    // A new configuration starts in system mode, where the state is ignored, so AC gets the
    // fixture's -03:00 rather than its own.
    EXPECT_EQ(conf.ModoDeteccao(), tzSistema);
    EXPECT_EQ(StateUtcOffset(conf, "AC", d(2020, 1, 1)), "-03:00");
    // In a POSIX TZ a negative offset lies east of UTC, so this zone reads as +05:30.
    setSystemZone("<+0530>-5:30");
    EXPECT_EQ(SystemUtcOffset(), "+05:30");

    // Manual mode takes the system offset when entered with nothing set.
    conf.setModoDeteccao(tzManual);
    EXPECT_EQ(conf.TimeZoneStr(), "+05:30");
    conf.setTimeZoneStr("-04:00");
    EXPECT_EQ(StateUtcOffset(conf, "SP", d(2020, 1, 1)), "-04:00");
    // An empty value in manual mode falls back to the system offset at that moment, not to the
    // value set before.
    conf.setTimeZoneStr("");
    EXPECT_EQ(conf.TimeZoneStr(), "+05:30");
    // Leaving manual mode clears it; outside manual mode it stays empty.
    conf.setModoDeteccao(tzPCN);
    EXPECT_EQ(conf.TimeZoneStr(), "");
    conf.setTimeZoneStr("-04:00");
    EXPECT_EQ(conf.TimeZoneStr(), "");

    // The process-wide configuration drives the date-time text.
    TimeZoneConf().setModoDeteccao(tzPCN);
    EXPECT_EQ(DateTimeWithOffset(DateTime::fromParts(2020, 3, 5, 14, 7, 9), "SP"),
              "2020-03-05T14:07:09-03:00");
    TTimeZoneConf manual;
    manual.setModoDeteccao(tzManual);
    manual.setTimeZoneStr("-02:30");
    TimeZoneConf().Assign(manual);
    EXPECT_EQ(DateTimeWithOffset(DateTime::fromParts(2020, 3, 5, 14, 7, 9), "SP"),
              "2020-03-05T14:07:09-02:30");
}

// Each bad value throws ErroMDFe with the message shown and leaves the earlier value in place. A
// non-digit hour fails the hour check, not a separate one.
TEST_F(TimeZone, ManualOffsetIsValidated) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"-3:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"*03:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
        {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
        {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-0a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
    };
    TTimeZoneConf conf;
    conf.setModoDeteccao(tzManual);
    // "+14:00" is the top of the allowed hour range and is accepted.
    conf.setTimeZoneStr("+14:00");
    for (const auto& [valor, mensagem] : casos) {
        try {
            conf.setTimeZoneStr(valor);
            // Reached only if setTimeZoneStr did not throw.
            ADD_FAILURE() << valor;
        } catch (const ErroMDFe& e) {
            EXPECT_STREQ(e.what(), mensagem) << valor;
        }
        EXPECT_EQ(conf.TimeZoneStr(), "+14:00");
    }
    // Assigning copies without validation.
    TTimeZoneConf outro;
    outro.Assign(conf);
    EXPECT_EQ(outro.ModoDeteccao(), tzManual);
    EXPECT_EQ(outro.TimeZoneStr(), "+14:00");
}
