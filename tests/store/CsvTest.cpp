// CSV conversion: the rows on "." and "," systems, odd lines, the date patterns on any time
// zone, the file written whole or not at all, and progress.
#include "core/Clock.h"
#include "core/LocaleFormat.h"
#include "store/CsvConverter.h"
#include "store/StampFormatter.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

using namespace kelvora;
using namespace kelvora::store;

namespace {
// A "." system with "," as the CSV delimiter, next to a "," system with ";".
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale de(QLocale::German, QLocale::Germany);

// Fields in order: date pattern, delimiter derived from the locale, the two axis titles used in
// the header, and the locale used for the date names.
CsvFormat formatFor(const QLocale &locale, const QString &pattern) {
    return {pattern, CsvConverter::delimiterFor(locale), QStringLiteral("Temperature (\u00b0c)"),
            QStringLiteral("Battery Volts"), locale};
}

// Converts one stored line with a fresh converter and returns exactly what appendRow added,
// including the CRLF.
std::string row(const QLocale &locale, const QString &pattern, std::string_view line) {
    CsvConverter c(formatFor(locale, pattern));
    std::string out;
    c.appendRow(line, out);
    return out;
}

// Runs f with TZ set and re-read through tzset, so the C time functions follow it. Afterwards the
// old value comes back, and an empty old value is treated as unset.
template <typename F> void inTimeZone(const char *tz, F f) {
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", tz);
    tzset();
    f();
    if (old.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", old);
    tzset();
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // expectation.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(CsvRows, AsStoredWithTheDateInFrontOnBothSystems) {
    struct Case {
        const QLocale *locale;
        const char *pattern;
        std::string_view line;
        const char *row;
    };
    using namespace std::string_view_literals;
    // Stamp 1718461800 prints as 2024-06-15 14:30. An empty piece stays an empty column (",,"). A
    // line with no separator, or with an unreadable stamp, gets the 1970 date of stamp 0; in the
    // first of those the rest of the line follows with no delimiter. An empty line yields the date
    // alone. 4102444799 and -86400 check stamps past 2038 and before 1970. The German row uses
    // German day and month names.
    const Case cases[] = {
        {&us, "yyyy mm dd-HH:mm",
         "1718461800\x01"
         "21.5\x01"
         "3.92\x01"
         "20.0\x01"
         "3.5\x01"
         "3.00"sv,
         "2024 06 15-14:30,21.5,3.92,20.0,3.5,3.00\r\n"},
        {&de, "yyyy mm dd-HH:mm",
         "1718461800\x01"
         "21,5\x01"
         "3,92\x01"
         "20,0\x01"
         "3,5\x01"
         "3,00"sv,
         "2024 06 15-14:30;21,5;3,92;20,0;3,5;3,00\r\n"},
        {&us, "ddd dd mmm yyyy-HH:mm",
         "1718461800\x01"
         "21.5\x01"
         "3.92"sv,
         "Sat 15 Jun 2024-14:30,21.5,3.92\r\n"},
        {&us, "yyyy mm dd-HH:mm",
         "1718461800\x01\x01"
         "3.92\x01"
         "20.0\x01"
         "3.5\x01"
         "3.00"sv,
         "2024 06 15-14:30,,3.92,20.0,3.5,3.00\r\n"},
        {&us, "yyyy mm dd-HH:mm", "no separator"sv, "1970 01 01-00:00no separator\r\n"},
        {&us, "yyyy mm dd-HH:mm",
         "abc\x01"
         "1\x01"
         "2"sv,
         "1970 01 01-00:00,1,2\r\n"},
        {&us, "yyyy mm dd-HH:mm", ""sv, "1970 01 01-00:00\r\n"},
        {&us, "dd mmm yyyy-HH:mm",
         "4102444799\x01"
         "1\x01"
         "2"sv,
         "31 Dec 2099-23:59,1,2\r\n"}, // past 2038
        {&us, "yyyy mmm ddd dd-HH:mm",
         "-86400\x01"
         "1\x01"
         "2"sv,
         "1969 Dec Wed 31-00:00,1,2\r\n"},
        {&de, "ddd dd mmm yyyy-HH:mm",
         "1718461800\x01"
         "21,5\x01"
         "3,92"sv,
         "Sa. 15 Juni 2024-14:30;21,5;3,92\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(row(*c.locale, c.pattern, c.line), c.row) << c.row;
}

TEST(CsvRows, HeaderWithTheAxisTitles) {
    // The header is "Date-Time", the two axis titles, then three alarm columns, all joined by the
    // locale's delimiter and ended with CRLF.
    EXPECT_EQ(CsvConverter(formatFor(us, "yyyy")).header(),
              "Date-Time,Temperature (\u00b0c),Battery Volts,High Temp. Alarm,Low Temp. Alarm,"
              "Low Battery Volts Alarm\r\n");
    EXPECT_EQ(CsvConverter(formatFor(de, "yyyy")).header().substr(0, 10), "Date-Time;");
    EXPECT_EQ(CsvConverter::delimiterFor(us), ",");
    EXPECT_EQ(CsvConverter::delimiterFor(de), ";");
}

TEST(StampFormatter, SameTextAsThePreviewAndNoTimeZoneInfluence) {
    const QString patterns[] = {"ddd dd mmm yyyy-HH:mm",
                                "yyyy mmm ddd dd-HH:mm",
                                "yyyy mm ddd dd-HH:mm",
                                "yyyy mm dd-HH:mm",
                                "dd mmm yyyy-HH:mm",
                                "yy/mm/dd hh.mm",
                                "mm HH mm",
                                "HH:x mm",
                                "dddd mmmm"};
    // 2024-03-10 02:30 does not exist on a New York clock; 2024-11-03 01:30 happens twice.
    const qint64 stamps[] = {0,         1718461800, 1710037800, 1730597400,
                             951782400, 2147483647, 2147483648};
    // Filled with patterns in the outer loop and stamps in the inner loop. The time-zone pass
    // below walks the same order with i, so both loops must stay nested the same way.
    std::vector<std::string> reference;
    for (const QString &p : patterns) {
        StampFormatter f(p, us);
        for (qint64 s : stamps) {
            // The stamp is read as UTC wall time, so the preview function and the formatter must
            // agree for every stamp with no zone offset.
            const QDateTime utcWall = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
            EXPECT_EQ(QString::fromStdString(f.format(s)), core::formatDateTime(p, utcWall, us))
                << p.toStdString() << " " << s;
            reference.push_back(f.format(s));
        }
    }
    for (const char *tz : {"America/New_York", "Pacific/Auckland", "Asia/Kolkata"}) {
        // The same formatter calls under three different zones must give byte-for-byte the UTC
        // results stored above.
        inTimeZone(tz, [&] {
            std::size_t i = 0;
            for (const QString &p : patterns) {
                StampFormatter f(p, us);
                for (qint64 s : stamps)
                    EXPECT_EQ(f.format(s), reference[i++]) << tz << " " << s;
            }
        });
    }
}

TEST(CsvFile, WholeFileOrNothing) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data.txt");
    const QString csv = dir.filePath("out.csv");
    {
        QFile f(data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three lines with three different endings (CRLF, LF, none at the end of the file); each
        // must become one CRLF row.
        f.write("1718461800\x01"
                "21.5\x01"
                "3.92\r\n"
                "1718462100\x01"
                "21.6\x01"
                "3.91\n"
                "1718462400\x01"
                "21.7\x01"
                "3.90");
    }
    QString error;
    ASSERT_TRUE(CsvConverter::convertFile(data, csv, formatFor(us, "dd-HH:mm"), &error))
        << error.toStdString();
    EXPECT_EQ(readAll(csv), "Date-Time,Temperature (\u00b0c),Battery Volts,High Temp. Alarm,Low "
                            "Temp. Alarm,Low Battery Volts Alarm\r\n"
                            "15-14:30,21.5,3.92\r\n"
                            "15-14:35,21.6,3.91\r\n"
                            "15-14:40,21.7,3.90\r\n");

    // A missing data file gives the header alone.
    ASSERT_TRUE(
        CsvConverter::convertFile(dir.filePath("none.txt"), csv, formatFor(us, "yyyy"), &error));
    // Only the header's line end is counted: no rows were written.
    EXPECT_EQ(readAll(csv).count('\n'), 1);

    // A CSV that cannot be written says so and leaves no file behind.
    EXPECT_FALSE(CsvConverter::convertFile(data, dir.filePath("gone/out.csv"),
                                           formatFor(us, "yyyy"), &error));
    EXPECT_TRUE(error.contains("gone/out.csv")) << error.toStdString();
    // The parent folder does not exist, so the call fails, the error names the target path, and
    // nothing is left there.
    EXPECT_FALSE(QFile::exists(dir.filePath("gone/out.csv")));

    // A sink that stops stops the conversion.
    EXPECT_FALSE(CsvConverter::convertToSink(
        data, formatFor(us, "yyyy"), [](std::string_view) { return false; }, &error));
}

// 150000 lines make input large enough to give several progress reports and several sink pieces in
// one conversion.
TEST(CsvFile, ProgressRisesToTheTotal) {
    std::string text;
    for (int i = 0; i < 150000; ++i)
        text += std::to_string(1718461800 + i * 300) + "\x01"
                                                       "21.5\x01"
                                                       "3.92\x01"
                                                       "20.0\r\n";
    CsvConverter c(formatFor(us, "yyyy mm dd-HH:mm"));
    std::vector<qint64> reports;
    std::size_t bytes = 0, pieces = 0;
    ASSERT_TRUE(c.convert(
        text,
        [&](std::string_view piece) {
            bytes += piece.size();
            ++pieces;
            return true;
        },
        [&](qint64 done, qint64 total) {
            // Progress is measured in input bytes, so the total is the size of the text.
            EXPECT_EQ(total, static_cast<qint64>(text.size()));
            reports.push_back(done);
        }));
    ASSERT_GE(reports.size(), 3u);
    // Reports never go down and end exactly at the total.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), static_cast<qint64>(text.size()));
    EXPECT_GT(pieces, 1u);
    // The pieces given to the sink add up to the size of the output that one non-streaming convert
    // call returns for the same text.
    EXPECT_EQ(bytes, c.convert(text).size());
}
