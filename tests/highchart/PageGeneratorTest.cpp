// The highchart page: its data texts and element times, the period and DaysAvailable, the
// token values, the User template and what a failed run leaves behind.
#include "HighChartRig.h"

#include "highchart/DataText.h"
#include "highchart/PageTemplate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::highchart;
using core::Key;
using test::HighChartRig;
using test::stampOf;

namespace {

// The texts after "data: " on the page's lines, in page order (left series, then right).
QList<QByteArray> dataTexts(const QByteArray &page) {
    // Collects each line's text after the first "data: ", trimmed; the page's data lines end in CR
    // LF, so trimming drops the CR that the split on '\n' leaves behind.
    QList<QByteArray> out;
    for (const QByteArray &line : page.split('\n')) {
        // The 6 skipped bytes are the length of "data: ", so only the value itself is kept.
        const qsizetype at = line.indexOf("data: ");
        if (at >= 0)
            out.append(line.mid(at + 6).trimmed());
    }
    return out;
}

// The line of the page that holds `needle`, without its line end.
QByteArray lineWith(const QByteArray &page, const QByteArray &needle) {
    // Returns the first matching line, trimmed, or an empty array when none holds the needle,
    // which then fails the caller's equality check.
    for (const QByteArray &line : page.split('\n'))
        if (line.contains(needle))
            return line.trimmed();
    return {};
}

} // namespace

// Each case runs one stamp and value through appendElement alone; then two records go through
// buildDataTexts to show how the elements are joined and closed.
TEST(DataText, ElementTimesAndValues) {
    struct Case {
        qint64 stamp;
        const char *value;
        const char *element;
    } cases[] = {
        // Seconds dropped, month from 0, day, hour and minute with two digits.
        {stampOf(2016, 1, 9, 7, 5, 59), "21.5", "[Date.UTC(2016,0,09,07,05),21.5],"},
        {stampOf(2016, 5, 5, 14, 30), "21.6", "[Date.UTC(2016,4,05,14,30),21.6],"},
        {stampOf(2024, 12, 31, 23, 59, 59), "-3", "[Date.UTC(2024,11,31,23,59),-3],"},
        {stampOf(2024, 2, 29, 0, 0), "0", "[Date.UTC(2024,1,29,00,00),0],"},
        // A value written on a "," system reaches the script with a point.
        {stampOf(2016, 1, 9, 7, 5), "21,5", "[Date.UTC(2016,0,09,07,05),21.5],"},
        // Not a number: copied as it is.
        {stampOf(2016, 1, 9, 7, 5), "n/a", "[Date.UTC(2016,0,09,07,05),n/a],"},
        // A time stamp that was not a number counts as 0.
        {0, "1", "[Date.UTC(1970,0,01,00,00),1],"},
        {stampOf(2040, 7, 1, 12, 0), "1", "[Date.UTC(2040,6,01,12,00),1],"},
    };
    for (const Case &c : cases) {
        QByteArray out;
        DataTexts::appendElement(out, c.stamp, c.value);
        EXPECT_EQ(out, QByteArray(c.element)) << c.stamp;
    }

    // Five minutes apart, so the two elements differ only in their minute; neither record names a
    // right value, yet 3.92 shows up in the right text for both.
    const QByteArray a = HighChartRig::record(stampOf(2016, 5, 5, 14, 30), "21.5");
    const QByteArray b = HighChartRig::record(stampOf(2016, 5, 5, 14, 35), "21.6");
    // Dropping the last two bytes removes each record's CR LF line end, so buildDataTexts gets
    // bare lines.
    const std::string_view lines[] = {std::string_view(a.constData(), size_t(a.size() - 2)),
                                      std::string_view(b.constData(), size_t(b.size() - 2))};
    const DataTexts texts = buildDataTexts(lines);
    // Each series is the elements one after another inside an outer "[" with a closing "],": two
    // elements give "[[…],[…],],".
    EXPECT_EQ(texts.left(),
              "[[Date.UTC(2016,4,05,14,30),21.5],[Date.UTC(2016,4,05,14,35),21.6],],");
    EXPECT_EQ(texts.right(),
              "[[Date.UTC(2016,4,05,14,30),3.92],[Date.UTC(2016,4,05,14,35),3.92],],");
}

// `now` is 15:00 on 5 May 2016; each case's records are placed relative to it, and the rig's clock
// is assumed to stand at that time.
TEST(PageGenerator, PeriodSelectionAndDaysAvailable) {
    const qint64 now = stampOf(2016, 5, 5, 15, 0);
    struct Case {
        const char *what;
        QByteArray file;
        int period;
        int points;          // elements on the page
        QByteArray first;    // the first element's time
        qint64 days;         // DaysAvailable
        const char *label66; // its caption
        const char *subtitle;
    } cases[] = {
        {"all records inside the period, the first included",
         HighChartRig::records(now - 6 * 3600, 300, 12), 1, 12, "Date.UTC(2016,4,05,09,00)", 0,
         "(Less than 1 day's data available)", "Chart for 0 day"},
        {"newest record older than the period: only that one",
         HighChartRig::records(now - 10 * 86400, 3600, 24), 1, 1, "Date.UTC(2016,3,26,14,00)", 0,
         "(Less than 1 day's data available)", "Chart for 0 day"},
        {"23 hours between first and last", HighChartRig::records(now - 23 * 3600, 3600, 24), 1, 24,
         "Date.UTC(2016,4,04,16,00)", 0, "(Less than 1 day's data available)", "Chart for 0 day"},
        {"49 hours, period 7", HighChartRig::records(now - 49 * 3600, 3600, 50), 7, 50,
         "Date.UTC(2016,4,03,14,00)", 2, "(Data available for 2 days)", "Chart for 2 days"},
        {"49 hours, period 1: the period's records only",
         HighChartRig::records(now - 49 * 3600, 3600, 50), 1, 25, "Date.UTC(2016,4,04,15,00)", 2,
         "(Data available for 2 days)", "Chart for 1 day"},
        {"a record exactly at the period's start is on the page",
         HighChartRig::records(now - 86400 - 60, 60, 3), 1, 2, "Date.UTC(2016,4,04,15,00)", 0,
         "(Less than 1 day's data available)", "Chart for 0 day"},
    };
    // A new rig per case, so a page, setting or spy from one case cannot reach the next.
    for (Case &c : cases) {
        HighChartRig rig;
        rig.settings.set(Key::spHighChartDays, c.period);
        ASSERT_TRUE(test::writeAll(rig.dataFile(), c.file));
        // The spy checks that each run emits daysAvailableChanged exactly once, with the caption
        // as its second argument.
        QSignalSpy label66(&rig.generator, &PageGenerator::daysAvailableChanged);
        ASSERT_TRUE(rig.generator.CreateHighChart()) << c.what;
        const QByteArray page = rig.pageText();
        const QList<QByteArray> data = dataTexts(page);
        ASSERT_EQ(data.size(), 2) << c.what;
        EXPECT_EQ(data[0].count("Date.UTC"), c.points) << c.what;
        EXPECT_EQ(data[1].count("Date.UTC"), c.points) << c.what;
        // Worked example, "49 hours, period 1": hourly records from 14:00 on the 3rd up to 15:00
        // on the 5th; the one-day period starts at 15:00 on the 4th, so 25 records remain, and
        // DaysAvailable is 49 h / 24 = 2 whole days.
        EXPECT_TRUE(data[0].startsWith("[[" + c.first)) << c.what << " " << data[0].left(60).data();
        EXPECT_TRUE(data[0].endsWith("],],")) << c.what;
        // For the 23-hour case the span is short of a day, so DaysAvailable is 0 and the caption
        // changes to the "Less than 1 day's" text.
        EXPECT_EQ(rig.generator.DaysAvailable(), c.days) << c.what;
        ASSERT_EQ(label66.size(), 1);
        EXPECT_EQ(label66[0][1].toString(), QString::fromUtf8(c.label66)) << c.what;
        EXPECT_EQ(lineWith(page, "text: 'Chart for"), "text: '" + QByteArray(c.subtitle) + "',")
            << c.what;
    }
}

TEST(PageGenerator, TokenValuesOnTheBuiltInPage) {
    HighChartRig rig;
    // The "21,5" and "3,92" values check that a comma decimal in the data file reaches both series
    // with a point.
    ASSERT_TRUE(test::writeAll(rig.dataFile(),
                               HighChartRig::record(stampOf(2016, 5, 5, 14, 0), "21,5", "3,92")));
    rig.settings.set(Key::edLeftAxis, QStringLiteral("Temperature \u00b0C"));
    rig.settings.set(Key::edRightAxis, QStringLiteral("Volts \u00b0"));
    {
        // The RSSI and time texts come from the shared reading, so they are set under ReadingLock,
        // the lock a reading holds when it writes them.
        std::lock_guard lock(rig.shared.ReadingLock);
        rig.shared.reading.RssiText = QStringLiteral("-67");
        rig.shared.reading.TimeText = QStringLiteral("1234");
    }
    struct Case {
        const char *tick;
        const char *written;
    } ticks[] = {{"Auto", "null"}, {"0.5", "0.5"}, {"auto", "auto"}, {"1.0", "1.0"}};
    for (const Case &c : ticks) {
        rig.settings.set(Key::cbTickInterval, QString::fromUtf8(c.tick));
        ASSERT_TRUE(rig.generator.CreateHighChart());
        EXPECT_EQ(lineWith(rig.pageText(), "tickInterval: "),
                  "tickInterval: " + QByteArray(c.written) + ",")
            << c.tick;
    }
    // The page from the last tick case ("1.0"), which this and later checks read.
    const QByteArray page = rig.pageText();
    // The left legend's degree sign becomes a script escape in the axis title and the series
    // name; the right legend's stays as it is.
    EXPECT_EQ(page.count("'Temperature \\xB0C'"), 2);
    // The raw UTF-8 degree sign must be gone from the left legend, while the right legend keeps
    // its two UTF-8 bytes.
    EXPECT_FALSE(page.contains("Temperature \xC2\xB0"));
    EXPECT_EQ(page.count("'Volts \xC2\xB0'"), 2);
    EXPECT_TRUE(page.contains("min: 2.80,"));
    EXPECT_TRUE(page.contains("max: 4.25,"));
    EXPECT_TRUE(page.contains("gridLineWidth: 1,"));
    EXPECT_TRUE(page.contains("'(Time: 1234 ms)'"));
    EXPECT_TRUE(page.contains("'(RSSI: -67 dBm)'"));
    EXPECT_TRUE(page.contains("<title>ESP8266 Chart</title>"));
    EXPECT_EQ(dataTexts(page)[0], "[[Date.UTC(2016,4,05,14,00),21.5],],");
    EXPECT_EQ(dataTexts(page)[1], "[[Date.UTC(2016,4,05,14,00),3.92],],");
    // Every line ends in CR LF.
    EXPECT_EQ(page.count('\n'), page.count("\r\n"));
    EXPECT_TRUE(page.endsWith("</html>\r\n"));

    // Switching off the vertical grid writes a gridLineWidth of 0 in place of 1.
    rig.settings.set(Key::cbVGrid, false);
    rig.settings.set(Key::RightMin, 2.875);
    rig.settings.set(Key::RightMax, 12.34);
    ASSERT_TRUE(rig.generator.CreateHighChart());
    EXPECT_TRUE(rig.pageText().contains("gridLineWidth: 0,\r\n            gridLineColor"));
    // 2.875 is shown as 2.88, but 12.34 as 12.30, so the max is not written with plain two-place
    // rounding.
    EXPECT_TRUE(rig.pageText().contains("min: 2.88,"));
    EXPECT_TRUE(rig.pageText().contains("max: 12.30,"));
}

// rig.signalLost stands for the lost-signal indicator; the text goes into both the shared
// NoDataText and the page.
TEST(PageGenerator, NoDataTextFollowsTheSignalLostIndicator) {
    HighChartRig rig;
    ASSERT_TRUE(test::writeAll(rig.dataFile(), HighChartRig::record(stampOf(2016, 5, 5, 14, 0))));
    // This User template holds only %%NODATA%%, so the whole page is that text plus a CR LF.
    test::writeAll(rig.generator.templatePath(), "<p>%%NODATA%%</p>\n");
    rig.signalLost = true;
    ASSERT_TRUE(rig.generator.CreateHighChart());
    EXPECT_EQ(rig.shared.NoDataText, "No data is being received from the ESP8266 Sender");
    EXPECT_EQ(rig.pageText(), "<p>No data is being received from the ESP8266 Sender</p>\r\n");
    rig.signalLost = false;
    ASSERT_TRUE(rig.generator.CreateHighChart());
    // Once the indicator clears, the next run empties NoDataText, and the token fills with
    // nothing.
    EXPECT_TRUE(rig.shared.NoDataText.isEmpty());
    EXPECT_EQ(rig.pageText(), "<p></p>\r\n");
}

// Every token gets a value distinct from the others, so each output line shows which value went
// where.
TEST(FillTemplate, TokensInOrderRepeatsAndCase) {
    PageValues v;
    v.title = "T";
    v.verticalGrid = "1";
    v.tickInterval = "null";
    v.noData = "";
    v.days = "Chart for 1 day";
    v.rssi = "-60";
    v.time = "99";
    v.leftAxis = "L";
    v.rightAxis = "R";
    v.rightMin = "2.80";
    v.rightMax = "4.25";
    v.leftData = "[],";
    v.rightData = "[],";
    struct Case {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"no token here \t \xB0 \r\n", "no token here \t \xB0 \r\n"},
        {"%%TITLE%% and %%TITLE%%\n", "T and T\r\n"},
        {"%%title%% %%Title%% %TITLE%\r\n", "%%title%% %%Title%% %TITLE%\r\n"},
        {"%%VGRID%%|%%TICKINTERVAL%%|%%NODATA%%|%%DAYS%%|%%RSSI%%|%%TIME%%\n",
         "1|null||Chart for 1 day|-60|99\r\n"},
        {"%%LEFTAXIS%%%%RIGHTAXIS%%%%RIGHTMIN%%%%RIGHTMAX%%%%LEFTDATA%%%%RIGHTDATA%%\n",
         "LR2.804.25[],[],\r\n"},
        // Line ends: CR LF, LF or CR each end a line; the last line gets one too.
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
        {"%% lone %%\n", "%% lone %%\r\n"},
    };
    // Worked example for the line-end case: "a\rb\nc\r\nd" becomes four lines, each closed with CR
    // LF, and the unterminated "d" gets one as well.
    for (const Case &c : cases)
        EXPECT_EQ(fillTemplate(c.in, v), c.out) << c.in.data();

    // A value holding a later token is filled again; one holding an earlier token is not.
    v.title = "%%DAYS%%";
    // Tokens are replaced one after another over the whole text: %%TITLE%% first gives "%%DAYS%% /
    // %%DAYS%%", then %%DAYS%% turns both into "%%TITLE%%", and no later pass fills TITLE again.
    v.days = "%%TITLE%%";
    EXPECT_EQ(fillTemplate("%%TITLE%% / %%DAYS%%\n", v), "%%TITLE%% / %%TITLE%%\r\n");
}

TEST(PageGenerator, UserTemplateTakesOverAndBuiltInHasEveryToken) {
    const QByteArray builtIn = builtInTemplate();
    for (const char *token : {"%%TITLE%%", "%%VGRID%%", "%%TICKINTERVAL%%", "%%DAYS%%", "%%RSSI%%",
                              "%%TIME%%", "%%LEFTAXIS%%", "%%RIGHTAXIS%%", "%%RIGHTMIN%%",
                              "%%RIGHTMAX%%", "%%LEFTDATA%%", "%%RIGHTDATA%%"})
        EXPECT_TRUE(builtIn.contains(token)) << token;
    // jquery must come before highstock on the page, since the second script needs the first.
    EXPECT_TRUE(builtIn.contains("src=\"js/jquery.min.js\""));
    EXPECT_LT(builtIn.indexOf("js/jquery.min.js"), builtIn.indexOf("js/highstock.js"));
    EXPECT_EQ(builtIn.count('\n'), builtIn.count("\r\n"));

    HighChartRig rig;
    ASSERT_TRUE(test::writeAll(rig.dataFile(), HighChartRig::record(stampOf(2016, 5, 5, 14, 0))));
    // Once a User template is in the Web folder it takes the place of the built-in page, and its
    // title still gets the default "ESP8266 Chart".
    ASSERT_TRUE(test::writeAll(rig.generator.templatePath(),
                               "<h1>%%TITLE%%</h1>\n<script>var d = %%LEFTDATA%%</script>\n"));
    ASSERT_TRUE(rig.generator.CreateHighChart());
    EXPECT_EQ(rig.pageText(), "<h1>ESP8266 Chart</h1>\r\n"
                              "<script>var d = [[Date.UTC(2016,4,05,14,00),21.5],],</script>\r\n");

    // "Template" writes the Built-in one, which then is the User template.
    ASSERT_TRUE(rig.generator.writeBuiltInTemplate());
    // The written file is the built-in template byte for byte, CR LF endings included.
    EXPECT_EQ(test::readAll(rig.generator.templatePath()), builtIn);
}

// The first four cases stop quietly and return false; the rest throw std::runtime_error; in either
// case the earlier page file must stay.
TEST(PageGenerator, QuietStopsAndFailuresKeepThePreviousPage) {
    const QByteArray good = HighChartRig::record(stampOf(2016, 5, 5, 14, 0));
    const QByteArray previous = "previous page";
    struct Case {
        const char *what;
        std::function<void(HighChartRig &)> arrange;
        bool throws;
    } cases[] = {
        {"no data file", [](HighChartRig &r) { QFile::remove(r.dataFile()); }, false},
        {"empty data file", [](HighChartRig &r) { test::writeAll(r.dataFile(), ""); }, false},
        {"page name of four characters",
         [](HighChartRig &r) { r.settings.set(Key::edHighChartName, QStringLiteral("a.ht")); },
         false},
        {"page name of the template, in other case",
         [](HighChartRig &r) {
             // The page name is compared with the template's name regardless of case, so a page
             // cannot overwrite its own template.
             r.settings.set(Key::edHighChartName, QStringLiteral("HighChart-Template.HTM"));
         },
         false},
        {"a record with two fields in the period",
         [&good](HighChartRig &r) {
             // A record of only two fields, stamp and left value, inside the period ends the run
             // with an exception.
             test::writeAll(r.dataFile(), good + QByteArray::number(stampOf(2016, 5, 5, 14, 5)) +
                                              "\x01"
                                              "21.5\r\n");
         },
         true},
        {"an empty line in the period",
         [&good](HighChartRig &r) { test::writeAll(r.dataFile(), good + "\r\n" + good); }, true},
        {"a User template that cannot be read",
         [](HighChartRig &r) { QDir().mkpath(r.generator.templatePath()); }, true},
        {"a page that cannot be written",
         [](HighChartRig &r) {
             // A folder holding a file stands where the page should go, so the page cannot be
             // written there.
             r.settings.set(Key::edHighChartName, QStringLiteral("folder.htm"));
             QDir().mkpath(r.generator.pagePath() + "/x");
         },
         true},
    };
    for (const Case &c : cases) {
        HighChartRig rig;
        ASSERT_TRUE(test::writeAll(rig.dataFile(), good));
        c.arrange(rig);
        // When the case has turned the page path into a folder, no previous page can be placed
        // there, so that check is skipped.
        const bool pageIsFolder = QFileInfo(rig.page()).isDir();
        if (!pageIsFolder) {
            ASSERT_TRUE(test::writeAll(rig.page(), previous));
        }
        if (c.throws) {
            EXPECT_THROW(rig.generator.CreateHighChart(), std::runtime_error) << c.what;
        } else {
            EXPECT_FALSE(rig.generator.CreateHighChart()) << c.what;
        }
        if (!pageIsFolder) {
            EXPECT_EQ(rig.pageText(), previous) << c.what;
        }
        // No temporary file is left behind.
        EXPECT_EQ(
            QDir(rig.generator.webFolder()).entryList(QDir::Files | QDir::Hidden).filter(".htm."),
            QStringList())
            << c.what;
    }
}

TEST(PageGenerator, RecordsBeforeThePeriodAreReadOnlyForTheirTimeStamp) {
    // A short or empty line before the period does not stop the page.
    HighChartRig rig;
    const qint64 now = stampOf(2016, 5, 5, 15, 0);
    // The second line is empty and the third has only two fields, yet both come before the one-day
    // period, so only their stamps are used and the run still succeeds.
    ASSERT_TRUE(test::writeAll(rig.dataFile(), HighChartRig::record(now - 5 * 86400) + "\r\n" +
                                                   "12345\x01"
                                                   "1\r\n" +
                                                   HighChartRig::record(now - 3600)));
    ASSERT_TRUE(rig.generator.CreateHighChart());
    EXPECT_EQ(dataTexts(rig.pageText())[0], "[[Date.UTC(2016,4,05,14,00),21.5],],");
    // Worked example: the first stamp is 5 days before now and the last is 1 hour before, a span
    // of 119 h; 119 / 24 gives 4 whole days.
    EXPECT_EQ(rig.generator.DaysAvailable(), 4);
}
