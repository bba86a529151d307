// Number, time and date-time pattern texts on "." and "," systems.
#include "core/LocaleFormat.h"
#include "core/Clock.h"
#include "core/LocalAddress.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelvora::core;

namespace {
// English-US uses "." and German "," as the decimal separator, so the same cases cover both
// systems.
const QLocale dot(QLocale::English, QLocale::UnitedStates);
const QLocale comma(QLocale::German, QLocale::Germany);
} // namespace

TEST(NumberText, GeneralAndFixedFormsFollowTheDecimalSeparator) {
    struct Case {
        double value;
        const char *general, *fixed;
    };
    // The fixed form keeps three significant digits and then shows two decimals. For example,
    // 123.4 becomes 123.00, 12345.5 becomes 12300.00 and 2.875 becomes 2.88. The general form
    // keeps the value as given.
    const Case cases[] = {
        {4.25, "4.25", "4.25"},          {-50, "-50", "-50.00"},     {25, "25", "25.00"},
        {2.875, "2.875", "2.88"},        {123.4, "123.4", "123.00"}, {0, "0", "0.00"},
        {12345.5, "12345.5", "12300.00"}};
    for (const Case &c : cases) {
        EXPECT_EQ(formatNumber(c.value, dot), c.general);
        EXPECT_EQ(formatFixed(c.value, dot), c.fixed);
        EXPECT_EQ(formatNumber(c.value, comma), QString(c.general).replace('.', ','));
        EXPECT_EQ(formatFixed(c.value, comma), QString(c.fixed).replace('.', ','));
    }
    // Parsing accepts only the locale's own separator and no group separators. "25.5" fails on the
    // comma system, and "1,234.5" fails on the dot system.
    EXPECT_EQ(parseNumber("25,5", comma), 25.5);
    EXPECT_EQ(parseNumber("25.5", dot), 25.5);
    EXPECT_FALSE(parseNumber("25.5", comma).has_value());
    EXPECT_FALSE(parseNumber("1,234.5", dot).has_value());
    EXPECT_FALSE(parseNumber("abc", dot).has_value());
}

TEST(TimeText, LongFormatRoundTripsAndShortTimesParse) {
    // The long form has no leading zero on the hour, so 7:00 begins with "7:00".
    EXPECT_EQ(formatLongTime(QTime(7, 0), dot).left(4), "7:00");
    EXPECT_EQ(parseTime(formatLongTime(QTime(7, 5, 9), dot), dot), QTime(7, 5, 9));
    EXPECT_EQ(parseTime(formatLongTime(QTime(17, 5, 9), comma), comma), QTime(17, 5, 9));
    // Short texts such as "07:00" also parse, with either locale.
    EXPECT_EQ(parseTime("07:00", comma), QTime(7, 0));
    EXPECT_EQ(parseTime("23:00", dot), QTime(23, 0));
    EXPECT_FALSE(parseTime("noon", dot).has_value());
}

TEST(DateTimePattern, CodesAndMinutesAfterHour) {
    const QDateTime at(QDate(2024, 6, 15), QTime(14, 30, 5));
    struct Case {
        const char *pattern, *expected;
    };
    // "mm" means minutes directly after an hour code (hh or HH) and month elsewhere: "hh:mm dd.mm"
    // gives 30 and then 06. Characters that are not codes are copied as they are.
    const Case cases[] = {
        {"ddd dd mmm yyyy-HH:mm", "Sat 15 Jun 2024-14:30"},
        {"dd/mm/yy", "15/06/24"},
        {"hh:mm dd.mm", "14:30 15.06"},
        {"HH dd mm", "14 15 06"},
        {"mmm yyyy", "Jun 2024"},
        {"x-yyyymmdd!", "x-20240615!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, at, dot), c.expected) << c.pattern;
    // Day and month names come from the locale.
    EXPECT_EQ(formatDateTime("ddd mmm", at, comma), "Sa. Juni");
}

TEST(WallClockStamp, IsTheLocalTimeReadAsUtc) {
    // The local wall-clock fields are counted as if they were UTC: 2024-06-15 14:30 UTC is
    // 1718461800 seconds.
    const QDateTime local(QDate(2024, 6, 15), QTime(14, 30, 0), Qt::LocalTime);
    EXPECT_EQ(wallClockStamp(local), 1718461800);
    EXPECT_EQ(fromWallClockStamp(1718461800), local);
    // 2040-01-01 gives 2208988800, which is above the 32-bit signed maximum of 2147483647, so the
    // stamp must be 64-bit.
    EXPECT_EQ(wallClockStamp(QDateTime(QDate(2040, 1, 1), QTime(0, 0))), 2208988800LL);
}

TEST(LocalAddress, ValidatesIPv4Texts) {
    // Blanks around the address are accepted. Too few or too many parts, parts above 255, letters
    // and empty parts are rejected.
    for (const char *good : {"192.168.1.10", " 10.0.0.1 ", "0.0.0.0", "255.255.255.255"})
        EXPECT_TRUE(isValidIPv4(good)) << good;
    for (const char *bad : {"192.168.1", "256.1.1.1", "a.b.c.d", "1.2.3.4.5", "", "1..2.3"})
        EXPECT_FALSE(isValidIPv4(bad)) << bad;
    EXPECT_EQ(localIPv4Address(), "127.0.0.1"); // KELVORA_LOCAL_IP in the test environment
}
