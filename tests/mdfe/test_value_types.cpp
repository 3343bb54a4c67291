/*
 * Tests the DateTime and Decimal value types. DateTime counts from 30 December 1899, so a zero
 * value reads as that date and counts as not informed. Construction from parts refuses impossible
 * dates, and format takes dd/mm/yyyy/hh/nn masks. Decimal parses text with a period or a comma,
 * rounds half away from zero when printed to fixed places, adds and multiplies exactly, and throws
 * on overflow.
 */
#include "mdfe/DateTime.h"
#include "mdfe/Decimal.h"

#include <gtest/gtest.h>

using varmet::mdfe::DateTime;
using varmet::mdfe::Decimal;

TEST(DateTime, ZeroIsNotInformedAndEpochIs18991230) {
    EXPECT_TRUE(DateTime().isNull());
    EXPECT_EQ(DateTime().year(), 1899);
    EXPECT_EQ(DateTime().month(), 12);
    EXPECT_EQ(DateTime().day(), 30);
    EXPECT_FALSE(DateTime::fromParts(2024, 3, 15).isNull());
}

TEST(DateTime, PartsRoundTripAndFormat) {
    const auto dt = DateTime::fromParts(2024, 2, 29, 13, 5, 9, 7);
    EXPECT_EQ(dt.year(), 2024);
    EXPECT_EQ(dt.month(), 2);
    EXPECT_EQ(dt.day(), 29);
    EXPECT_EQ(dt.hour(), 13);
    EXPECT_EQ(dt.minute(), 5);
    EXPECT_EQ(dt.second(), 9);
    EXPECT_EQ(dt.millisecond(), 7);
    EXPECT_EQ(dt.toIso(), "2024-02-29T13:05:09");
    EXPECT_EQ(dt.format("dd/mm/yyyy hh:mm:ss"), "29/02/2024 13:05:09");
    // After hh, "mm" gives minutes; "nn" gives minutes too.
    EXPECT_EQ(dt.format("yymmddhhnn"), "2402291305");
    // Counting starts with Sunday as 1.
    EXPECT_EQ(dt.dayOfWeek(), 5); // Thursday
    // Twelve months from 29 February 2024 lands in 2025, which has no 29th, so the day clamps to
    // 28.
    EXPECT_EQ(dt.addMonths(12).day(), 28);
    EXPECT_EQ(dt.addDays(1).toIso(), "2024-03-01T13:05:09");
    EXPECT_EQ(DateTime::fromUnixSeconds(0).toIso(), "1970-01-01T00:00:00");
    EXPECT_EQ(dt.date().toIso(), "2024-02-29T00:00:00");
}

TEST(DateTime, ImpossibleDatesAreRefused) {
    DateTime out;
    EXPECT_FALSE(DateTime::tryFromParts(2023, 2, 29, 0, 0, 0, 0, out));
    EXPECT_FALSE(DateTime::tryFromParts(2023, 13, 1, 0, 0, 0, 0, out));
    EXPECT_FALSE(DateTime::tryFromParts(2023, 1, 1, 24, 0, 0, 0, out));
    // fromParts throws for a date that tryFromParts would refuse.
    EXPECT_THROW(DateTime::fromParts(2023, 4, 31), std::invalid_argument);
}

TEST(Decimal, ParseFormatAndRound) {
    struct Case {
        const char* text;
        int decimals;
        const char* expected;
    };
    // "0.005" and "-0.005" both round away from zero, a comma works as the point, surrounding
    // spaces are ignored, and 15 significant digits stay exact.
    const Case cases[] = {
        {"12.5", 2, "12.50"},   {"-0,01", 2, "-0.01"},  {"0.005", 2, "0.01"},
        {"-0.005", 2, "-0.01"}, {"1234567890123.45", 2, "1234567890123.45"},
        {"7", 4, "7.0000"},     {" 3.14159 ", 3, "3.142"}, {"0.0004", 3, "0.000"},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::parse(c.text);
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->toString(c.decimals), c.expected) << c.text;
    }
    for (const char* bad : {"", "-", "1.2.3", "abc", "1e5", "."}) {
        EXPECT_FALSE(Decimal::parse(bad).has_value()) << bad;
    }
}

TEST(Decimal, ExactArithmeticAndComparison) {
    const Decimal a = *Decimal::parse("0.1");
    const Decimal b = *Decimal::parse("0.2");
    EXPECT_EQ(a + b, *Decimal::parse("0.3"));
    EXPECT_EQ((a * b).toString(), "0.02");
    EXPECT_LT(Decimal::parse("-0.01").value(), Decimal(0));
    // Without a count, trailing zeros are dropped. integerDigits and fractionDigits count the same
    // way, so 123.450 has 2 fraction digits.
    EXPECT_EQ(Decimal::parse("10.50")->toString(), "10.5");
    EXPECT_EQ(Decimal::parse("123.450")->integerDigits(), 3);
    EXPECT_EQ(Decimal::parse("123.450")->fractionDigits(), 2);
    EXPECT_EQ(Decimal::fromDouble(0.1, 3).toString(3), "0.100");
    EXPECT_THROW(Decimal::fromUnits(INT64_MAX, 0) + Decimal(1), std::overflow_error);
}
