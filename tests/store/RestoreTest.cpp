// Rebuilding the chart from a data file: the reading rule, skipped lines, the days available,
// labels of the replay, the window afterwards and the carried state between replays.
#include "chart/LabelRules.h"
#include "pipeline/PipelineRig.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kelvora;
using chart::SeriesId;
using core::Key;

namespace {
// Both locales run through the parsing tests: us reads "." as the decimal point and de reads ",",
// so the same file can parse differently under the two.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale de(QLocale::German, QLocale::Germany);

// KELVORA_FIXTURES is a string literal joined at compile time with "/store/", so name is a file
// name inside that store folder.
QString fixture(const char *name) {
    return QStringLiteral(KELVORA_FIXTURES "/store/") + name;
}

// Reads the series point by point through count and value, so a test can compare a whole series,
// in index order, in one EXPECT_EQ.
std::vector<double> values(const chart::ChartModel &m, SeriesId id) {
    std::vector<double> v;
    for (qint64 i = 0; i < m.count(id); ++i)
        v.push_back(m.value(id, i));
    return v;
}

// Labels belong to points, not to a series; the battery set point series only supplies how many
// points to read.
std::vector<QString> labels(const chart::ChartModel &m) {
    std::vector<QString> l;
    for (qint64 i = 0; i < m.count(SeriesId::BatterySetPoint); ++i)
        l.push_back(m.pointLabel(i));
    return l;
}

// A data file of `n` records five minutes apart from 15 June 2024 00:00, in a temporary folder.
QString generated(const QTemporaryDir &dir, int n, int startHour = 0) {
    const QString path = dir.filePath("gen.txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Record i is stamped base + startHour × 3600 + i × 300, and every record carries the same
    // values, with temperature 20 on each point; with startHour 1, record 12 falls at 02:00 and
    // record 144 at 13:00.
    for (int i = 0; i < n; ++i)
        f.write(QByteArray::number(1718409600 + startHour * 3600 + i * 300) + "\x01"
                                                                              "20\x01"
                                                                              "3.9\x01"
                                                                              "20.0\x01"
                                                                              "3.5\x01"
                                                                              "3.00\r\n");
    return path;
}
} // namespace

TEST(Restore, ThreeFieldRecordsUseTheCurrentSetPointsAndBatteryZero) {
    test::PipelineRig rig;
    rig.settings.set(Key::edHigh, "24.0");
    rig.settings.set(Key::edLow, "2.5");
    const auto r = rig.restorer.RestoreData(fixture("three_fields.txt"));
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(r.skipped, 0);
    // The f suffix makes each expected value a float widened to double, matching the float
    // precision the model's values come back with; a plain 21.7 would differ in its last bits.
    EXPECT_EQ(values(rig.model, SeriesId::Temperature), (std::vector<double>{21.5f, 21.7f, 22.0f}));
    EXPECT_EQ(values(rig.model, SeriesId::Battery), (std::vector<double>{3.92f, 3.91f, 3.90f}));
    // The high and low series repeat the edit boxes set above, 24 and 2.5, on every point.
    EXPECT_EQ(values(rig.model, SeriesId::HighSetPoint), (std::vector<double>{24, 24, 24}));
    EXPECT_EQ(values(rig.model, SeriesId::LowSetPoint), (std::vector<double>{2.5, 2.5, 2.5}));
    EXPECT_EQ(values(rig.model, SeriesId::BatterySetPoint), (std::vector<double>{0, 0, 0}));
    // A blank "\r " label marks a point inside the hour of an earlier label; the third record has
    // reached the next hour, so it gets "14:00".
    EXPECT_EQ(labels(rig.model), (std::vector<QString>{"\r13:00 ", "\r ", "\r14:00 "}));
    // LatestReading holds the last record.
    EXPECT_EQ(rig.shared.reading.LeftText, "22.0");
    EXPECT_EQ(rig.shared.reading.RightText, "3.90");
    EXPECT_FLOAT_EQ(rig.shared.reading.LeftValue, 22.0f);
}

TEST(Restore, MalformedLinesAreSkippedAndCounted) {
    test::PipelineRig rig;
    QSignalSpy skipped(&rig.restorer, &store::Restorer::linesSkipped);
    QSignalSpy finished(&rig.restorer, &store::Restorer::replayFinished);
    const auto r = rig.restorer.RestoreData(fixture("malformed.txt"));
    // The empty left value, the two-field line and the empty line are left out.
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(values(rig.model, SeriesId::Temperature), (std::vector<double>{21.5f, 21.9f, 22.3f}));
    // Full records carry their own set points, so the high series follows the file, 20, 20, 21,
    // instead of an edit box.
    EXPECT_EQ(values(rig.model, SeriesId::HighSetPoint), (std::vector<double>{20, 20, 21}));
    // linesSkipped fires once per replay with the total, here 3, not once per bad line.
    ASSERT_EQ(skipped.count(), 1);
    EXPECT_EQ(skipped.at(0).at(0).toLongLong(), 3);
    EXPECT_EQ(finished.count(), 1) << "a replay with skipped lines still completes";
}

TEST(Restore, DaysAvailableText) {
    struct Case {
        const char *file;
        qint64 days;
        const char *text;
    };
    // Days count whole days of span and drop the rest: 23 h gives 0 and 47 h gives 1, not 2. A
    // missing file also gives 0, but with its own text.
    const Case cases[] = {{"span_23h.txt", 0, "(Less than 1 day's data available)"},
                          {"span_47h.txt", 1, "(Data available for 1 days)"},
                          {"missing.txt", 0, "(There is no chart data available.)"}};
    for (const Case &c : cases) {
        test::PipelineRig rig;
        QSignalSpy label66(&rig.restorer, &store::Restorer::daysAvailableTextChanged);
        rig.restorer.RestoreData(fixture(c.file));
        EXPECT_EQ(rig.restorer.DaysAvailable(), c.days) << c.file;
        // Exactly one text change per replay, also when the file is missing.
        ASSERT_EQ(label66.count(), 1);
        EXPECT_EQ(label66.at(0).at(0).toString(), c.text);
    }
}

TEST(Restore, MissingFileLeavesTheChartAsItWas) {
    test::PipelineRig rig;
    rig.reading("20", "3.9");
    QSignalSpy finished(&rig.restorer, &store::Restorer::replayFinished);
    const auto r = rig.restorer.RestoreData(fixture("missing.txt"));
    EXPECT_FALSE(r.fileFound);
    // The single point is the live reading from above; a missing file leaves the chart uncleared,
    // unlike the empty-file and bad set point cases below, where the chart is emptied before the
    // throw.
    EXPECT_EQ(rig.model.count(SeriesId::Temperature), 1);
    EXPECT_EQ(finished.count(), 0);
}

TEST(Restore, DayAndMonthLabelsAndCarriedSetPoints) {
    for (const QLocale &loc : {us, de}) {
        test::PipelineRig rig(loc);
        rig.settings.set(Key::edHigh, "20");
        rig.settings.set(Key::edLow, "3");
        rig.restorer.RestoreData(fixture("months.txt"));
        const QString jun = loc.monthName(6, QLocale::ShortFormat);
        const QString jul = loc.monthName(7, QLocale::ShortFormat);
        // Qt numbers weekdays from Monday as 1, so 7 is Sunday, the weekday of 16 June 2024.
        const QString sun = loc.dayName(7, QLocale::ShortFormat);
        // Where the date changes, a date label replaces the hour: the change to the 15th and the
        // change of month show the short month name and day, the change to the 16th shows the
        // weekday and day.
        EXPECT_EQ(labels(rig.model),
                  (std::vector<QString>{"\r23:00 ", "\r" + jun + " 15 ", "\r ", "\r01:00 ",
                                        "\r" + sun + " 16 ", "\r23:00 ", "\r" + jul + " 01 "}));
        // Set points change on the fourth line and carry into the three-field fifth. On a ","
        // system the file's "22.0" is no number and the edit boxes stand in.
        const bool dot = loc.decimalPoint() == QLatin1String(".");
        EXPECT_EQ(values(rig.model, SeriesId::HighSetPoint),
                  dot ? (std::vector<double>{20, 20, 20, 22, 22, 22, 22})
                      : std::vector<double>(7, 20.0));
        EXPECT_EQ(values(rig.model, SeriesId::BatterySetPoint),
                  dot ? (std::vector<double>{3, 3, 3, 3.2, 3.2, 3.2, 3.2})
                      : std::vector<double>(7, 3.0));
        // Both month texts follow the last record, July, not the June the file starts in.
        EXPECT_EQ(rig.model.LastMonthText(), jul);
        EXPECT_EQ(rig.model.MonthText(), jul);
        // read hands the callback the chart data and a quint64; only the bottom margin is checked,
        // and the 0 returned plays no part in the test.
        rig.model.read([](const chart::ChartData &d, quint64) {
            EXPECT_EQ(d.bottomMarginPercent, 2);
            return 0;
        });
    }
}

TEST(Restore, HourThinningOfTheReplay) {
    struct Case {
        int chartDays;
        std::vector<int> hours;
    };
    // Kept hours are multiples of the step, not counted from the first label: at 3 chart days hour
    // 1 is dropped and 2, 4 … 12 stay; at 10 days only 12 remains of 1 to 13.
    const Case cases[] = {{2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
                          {3, {2, 4, 6, 8, 10, 12}},
                          {5, {4, 8, 12}},
                          {10, {12}}}; // the live plot would keep 8 here
    QTemporaryDir dir;
    // 12 × 12 + 1 = 145 records, indices 0 to 144, so both the first and the last record fall on a
    // whole hour.
    const QString path = generated(dir, 12 * 12 + 1, 1); // 01:00 .. 13:00
    for (const Case &c : cases) {
        test::PipelineRig rig;
        rig.settings.set(Key::spChartDays, c.chartDays);
        rig.restorer.RestoreData(path);
        std::vector<int> hours;
        const auto l = labels(rig.model);
        // Twelve five-minute records make an hour, so index i lies in hour 1 + i / 12; index 36,
        // for example, is 04:00.
        for (std::size_t i = 0; i < l.size(); ++i)
            if (l[i] != "\r ")
                hours.push_back(1 + static_cast<int>(i) / 12);
        EXPECT_EQ(hours, c.hours) << c.chartDays;
    }
}

TEST(Restore, WindowAfterTheReplay) {
    struct Case {
        int records;
        chart::AxisRange window;
        chart::PanMode pan;
    };
    // The window ends at the last index and spans 288 points, clamped at 0: 1000 records give 999
    // − 288 = 711, 290 give 1, while 289 and 100 start at 0. From 289 records, more than the
    // 288-point page, panning goes both ways; with 100 it is vertical only.
    const Case cases[] = {{100, {0, 288}, chart::PanMode::Vertical},
                          {289, {0, 288}, chart::PanMode::Both},
                          {290, {1, 289}, chart::PanMode::Both},
                          {1000, {711, 999}, chart::PanMode::Both}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        test::PipelineRig rig;
        // A window far from where the replay puts it shows that the replay resets the axis rather
        // than keeping the old one.
        rig.model.setBottomAxis({50, 60}); // wherever the user left it
        rig.restorer.RestoreData(generated(dir, c.records));
        EXPECT_EQ(rig.model.bottomAxis(), c.window) << c.records;
        EXPECT_EQ(rig.model.panMode(), c.pan) << c.records;
        EXPECT_EQ(rig.model.pagePoints(), 288);
    }
}

TEST(Restore, ASecondReplayCarriesTheLastLabelledHour) {
    QTemporaryDir dir;
    test::PipelineRig rig;
    const QString path = generated(dir, 6, 13); // 13:00 .. 13:25
    rig.restorer.RestoreData(path);
    EXPECT_EQ(rig.model.pointLabel(0), "\r13:00 ");
    // RestoreLastHour keeps the hour of the replay's last label, 13 here since all six records lie
    // within 13:00 to 13:25.
    EXPECT_EQ(rig.restorer.RestoreLastHour(), 13);
    rig.restorer.RestoreData(path);
    EXPECT_EQ(rig.model.pointLabel(0), "\r ") << "same hour as the last replay's last label";
    // The second replay rebuilds rather than appends: still 6 points, and only the first label
    // differs.
    EXPECT_EQ(rig.model.count(SeriesId::Temperature), 6);
}

TEST(Restore, ValuesWithAnotherSeparatorRepeatThePreviousValue) {
    test::PipelineRig usRig(us);
    usRig.restorer.RestoreData(fixture("comma.txt"));
    // Under us the commas make neither value a number, and with no earlier value to repeat both
    // points are 0.
    EXPECT_EQ(values(usRig.model, SeriesId::Temperature), (std::vector<double>{0, 0}));
    EXPECT_EQ(values(usRig.model, SeriesId::HighSetPoint), (std::vector<double>{20, 20}))
        << "set points fall back to the edit box";
    test::PipelineRig deRig(de);
    deRig.restorer.RestoreData(fixture("comma.txt"));
    EXPECT_EQ(values(deRig.model, SeriesId::Temperature), (std::vector<double>{21.5f, -2.25f}));
    // The expected minimum, -2.475, is 1.1 × -2.25, below the lowest reading of the de replay.
    EXPECT_NEAR(deRig.model.leftAxis().min, -2.475, 1e-6);
}

TEST(Restore, ErrorsEndTheReplay) {
    {
        test::PipelineRig rig;
        rig.reading("20", "3.9");
        // Three-field records take their set points from the edit boxes, so a non-number there
        // makes the replay throw.
        rig.settings.set(Key::edHigh, "abc");
        EXPECT_THROW(rig.restorer.RestoreData(fixture("three_fields.txt")), std::runtime_error);
        EXPECT_EQ(rig.model.count(SeriesId::Temperature), 0) << "cleared before the error";
    }
    {
        QTemporaryDir dir;
        QFile(dir.filePath("empty.txt")).open(QIODevice::WriteOnly);
        test::PipelineRig rig;
        QSignalSpy finished(&rig.restorer, &store::Restorer::replayFinished);
        // An empty file is an error too, not a replay of zero records, and no replayFinished
        // follows.
        EXPECT_THROW(rig.restorer.RestoreData(dir.filePath("empty.txt")), std::runtime_error);
        EXPECT_EQ(finished.count(), 0);
    }
}

TEST(Restore, ChartAfterARestartShowsTheSamePoints) {
    test::PipelineRig live;
    // The temperatures include a negative value, quarter fractions and a bare "0"; replaying the
    // live rig's own data file must reproduce each series and the left axis exactly.
    const char *temps[] = {"21.5", "-3.25", "19.0", "0", "22.75"};
    for (const char *t : temps) {
        live.reading(t, "3.91");
        live.clock.advanceSecs(300);
    }
    test::PipelineRig restarted;
    restarted.restorer.RestoreData(live.dataFile());
    for (SeriesId id : {SeriesId::Temperature, SeriesId::Battery, SeriesId::LowSetPoint,
                        SeriesId::HighSetPoint, SeriesId::BatterySetPoint})
        EXPECT_EQ(values(restarted.model, id), values(live.model, id));
    EXPECT_EQ(restarted.model.leftAxis(), live.model.leftAxis());
    EXPECT_EQ(restarted.shared.reading.LeftText, "22.75");
}

TEST(Restore, QuotedPieceKeepsItsSeparatorsAndIsNoNumber) {
    test::PipelineRig rig;
    const auto r = rig.restorer.RestoreData(fixture("quoted.txt"));
    EXPECT_EQ(r.records, 0) << "the quoted piece reads as one field that is not a number";
    EXPECT_EQ(r.skipped, 1);
}

TEST(Restore, OnlyWholeRecordsAreReplayed) {
    // Torn lines glued to the next Record, stamps and values that are not plain numbers, and a
    // torn last line: only the well-formed lines are replayed.
    test::PipelineRig rig;
    QSignalSpy skipped(&rig.restorer, &store::Restorer::linesSkipped);
    const auto r = rig.restorer.RestoreData(fixture("torn.txt"));
    EXPECT_EQ(r.records, 4);
    EXPECT_EQ(r.skipped, 10);
    EXPECT_EQ(values(rig.model, SeriesId::Temperature),
              (std::vector<double>{21.5f, 21.9f, 21.9f, 22.1f}))
        << "a value with the other separator repeats the previous one";
    EXPECT_EQ(values(rig.model, SeriesId::Battery), (std::vector<double>{3.9f, 3.8f, 3.7f, 3.6f}));
    EXPECT_EQ(values(rig.model, SeriesId::HighSetPoint), (std::vector<double>{20, 20, 21, 21}));
    EXPECT_EQ(rig.shared.reading.LeftText, "22.1");
    EXPECT_EQ(r.daysAvailable, 0);
    ASSERT_EQ(skipped.count(), 1);
    EXPECT_EQ(skipped.at(0).at(0).toLongLong(), 10);
    // The second argument is the message text, which names the count and the file name without its
    // folder.
    EXPECT_EQ(skipped.at(0).at(1).toString(), "10 malformed lines skipped in torn.txt");

    // A clean file clears the count.
    rig.restorer.RestoreData(fixture("three_fields.txt"));
    // A replay with nothing skipped still emits, with 0 and an empty text, which replaces the
    // earlier count.
    ASSERT_EQ(skipped.count(), 2);
    EXPECT_EQ(skipped.at(1).at(0).toLongLong(), 0);
    EXPECT_TRUE(skipped.at(1).at(1).toString().isEmpty());
}

TEST(Restore, ALiveReadingIsPlottedBeforeOrAfterTheReplayNeverInside) {
    QTemporaryDir dir;
    const QString path = generated(dir, 20000);
    test::PipelineRig rig;
    rig.recorder.setSyncToDisk(false);
    std::atomic<bool> go{false}, replayStarted{false}, doneAfterStart{false};
    QObject::connect(&rig.restorer, &store::Restorer::daysAvailableTextChanged,
                     [&] { replayStarted = true; }); // emitted inside the replay
    std::thread http([&] {
        while (!go)
            std::this_thread::yield();
        rig.reading("-40", "3.9");
        // doneAfterStart is true only if the replay had begun when the reading returned; then the
        // reading must sit after all 20000 replayed points.
        doneAfterStart = replayStarted.load();
    });
    go = true;
    rig.restorer.RestoreData(path);
    http.join();
    const qint64 n = rig.model.count(SeriesId::Temperature);
    // 20000 is allowed when the reading was plotted before the replay, which then rebuilds the
    // chart from gen.txt alone.
    ASSERT_TRUE(n == 20000 || n == 20001) << n;
    if (doneAfterStart) {
        EXPECT_EQ(n, 20001) << "a reading finished after the replay began must come after it";
    }
    // ASSERT stops at the first index that is not 20, so the message names where the live point
    // broke into the replay.
    for (qint64 i = 0; i < 20000; ++i)
        ASSERT_FLOAT_EQ(rig.model.value(SeriesId::Temperature, i), 20.0f) << "interleaved at " << i;
    if (n == 20001) {
        EXPECT_FLOAT_EQ(rig.model.value(SeriesId::Temperature, 20000), -40.0f);
    }
    // Each other series must hold the same number of points, so the live reading reached all
    // series or none.
    for (SeriesId id : {SeriesId::Battery, SeriesId::LowSetPoint, SeriesId::HighSetPoint,
                        SeriesId::BatterySetPoint})
        EXPECT_EQ(rig.model.count(id), n);
}
