// Data file retention: what the daily trim keeps, its copy, its failures, the daily timer, a
// reading that arrives during a trim, and the retention choices.
#include "store/Retention.h"
#include "pipeline/PipelineRig.h"
#include "store/TrimRule.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace kelvora;
using namespace kelvora::store;
using core::Key;

namespace {

// T is the wall time RetentionRig's clock starts at, so ages in these tests are measured from the
// rig's present.
constexpr qint64 T = 1718461800; // 2024-06-15 14:30 on the wall clock

// An unreadable or missing file reads as empty bytes, so a test can compare contents without
// checking existence first.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray fixture(const char *name) {
    return readAll(QStringLiteral(KELVORA_FIXTURES "/store/") + QLatin1String(name));
}

// Builds one whole data line: the stamp, the given value in the second field, four fixed fields
// and CR LF; the value lets tests tell their lines apart.
QByteArray record(qint64 stamp, const char *value) {
    return QByteArray::number(stamp) + "\x01" + value + "\x01" +
           "3.9\x01"
           "20.0\x01"
           "3.5\x01"
           "3.00\r\n";
}

// The application's retention with a pipeline rig, the copy in the rig's folder.
struct RetentionRig : test::PipelineRig {
    // The clock starts at T's wall time; the copy goes into the rig's folder, files keep 30 days,
    // and the daily trim is set for 23:30.
    RetentionRig() : test::PipelineRig(us(), QDateTime(QDate(2024, 6, 15), QTime(14, 30))) {
        settings.set(Key::TrimBackupPath, dir.filePath("DataBackup.txt"));
        settings.set(Key::spTrimDays, 30);
        settings.set(Key::TrimTime, QTime(23, 30));
    }
    static QLocale us() { return QLocale(QLocale::English, QLocale::UnitedStates); }
    QString backup() const { return dir.filePath("DataBackup.txt"); }
    // Runs one asynchronous trim to its end.
    TrimReport trim() {
        // The spy exists before the trim starts, so a trimFinished emitted before TrimDataFile
        // returns is still caught.
        QSignalSpy done(&retention, &Retention::trimFinished);
        // A refused start returns an empty report at once instead of waiting 10 s for a signal
        // that will not come.
        if (!retention.TrimDataFile())
            return {};
        done.wait(10000);
        // A trim that does not finish within 10 s also gives an empty report.
        return done.isEmpty() ? TrimReport{} : done.at(0).at(0).value<TrimReport>();
    }
    // Declared in the derived struct, so settings, recorder, restorer, model, clock and locale of
    // the base exist when retention is built from them.
    Retention retention{settings, recorder, restorer, model, clock, locale};
};

} // namespace

TEST(TrimRule, KeepsWhatItCannotReadAndTheLastTrimDaysPlusOne) {
    const QByteArray text = fixture("trim_mixed.txt");
    ASSERT_FALSE(text.isEmpty());
    // limitFor turns 30 days into the oldest stamp kept; the first kept line, 1715783400, is T −
    // 2678400, exactly 31 days old.
    const TrimRule rule(T, TrimRule::limitFor(T, 30));
    qint64 kept = 0, removed = 0;
    const QByteArray out =
        rule.apply(std::string_view(text.constData(), text.size()), &kept, &removed);
    // Lines without a readable stamp stay whatever they hold, the empty line and the
    // fourteen-character first field among them, and each kept line comes out ending in CR LF,
    // including those whose text says they had only LF or no line end.
    EXPECT_EQ(out, "1715783400\x01"
                   "31 days\x01"
                   "3.9\x01"
                   "20.0\x01"
                   "3.5\x01"
                   "3.00\r\n"
                   "no separator at all\r\n"
                   "\x01separator first\r\n"
                   "12345678901234\x01"
                   "fourteen-character first field\r\n"
                   "abc\x01not a number\r\n"
                   "\r\n"
                   "1718461800\x01LF only\r\n"
                   "1718461799\x01no line end\r\n");
    // Eight lines kept, matching the eight lines of the expected output.
    EXPECT_EQ(kept, 8);
    EXPECT_EQ(removed, 3); // 31 days and a second, a 13-character stamp of 1, a negative stamp
}

TEST(TrimRule, Boundaries) {
    struct Case {
        int days;
        qint64 age;
        bool kept;
    };
    // 2678400 is 31 × 86400: trim days plus one, with the last second inclusive and one second
    // more removed; the same holds at 1 and 1825 days. A stamp a day in the future, age −86400, is
    // kept.
    const Case cases[] = {
        {30, 2678400, true},       {30, 2678401, false},         {1, 2 * 86400, true},
        {1, 2 * 86400 + 1, false}, {1825, 1826LL * 86400, true}, {1825, 1826LL * 86400 + 1, false},
        {30, -86400, true}};
    for (const Case &c : cases) {
        const TrimRule rule(T, TrimRule::limitFor(T, c.days));
        // The line needs nothing after the separator to be judged; only its stamp counts.
        const QByteArray line = QByteArray::number(T - c.age) + "\x01x";
        EXPECT_EQ(rule.keeps(std::string_view(line.constData(), line.size())), c.kept)
            << c.days << " days, age " << c.age;
    }
}

TEST(TrimFile, CopyFirstThenTheTrimmedFileAndLaterRecordsMissTheCopy) {
    RetentionRig rig;
    const QByteArray before = fixture("trim_mixed.txt");
    writeAll(rig.dataFile(), before);
    // trimFile runs on the calling thread and returns its report, so the files can be checked
    // right after.
    const TrimReport r = Retention::trimFile(rig.dataFile(), rig.backup(), T, 30, rig.recorder);
    ASSERT_EQ(r.status, TrimReport::Status::Trimmed) << r.error;
    EXPECT_EQ(readAll(rig.backup()), before) << "the copy holds the file as it was";
    // Only the line older than the limit is gone; the last line, kept, now ends in CR LF.
    EXPECT_FALSE(readAll(rig.dataFile()).contains("31 days and 1 s"));
    EXPECT_TRUE(readAll(rig.dataFile()).endsWith("no line end\r\n"));

    // The copy is a snapshot: a reading after the trim goes to the data file alone.
    rig.reading("22", "3.9");
    EXPECT_EQ(readAll(rig.backup()), before);
    EXPECT_TRUE(readAll(rig.dataFile())
                    .endsWith("\x01"
                              "22\x01"
                              "3.9\x01"
                              "20.0\x01"
                              "3.5\x01"
                              "3.00\r\n"));
    // The trim leaves no working files behind under either name pattern.
    EXPECT_TRUE(QDir(rig.dir.path()).entryList({"*.trim-new", "*.tmp"}).isEmpty());

    // A second trim replaces the copy with the file as the first trim left it.
    const QByteArray second = readAll(rig.dataFile());
    // The copy holds the file as it stood before the latest trim, so a second trim overwrites the
    // first copy.
    ASSERT_EQ(Retention::trimFile(rig.dataFile(), rig.backup(), T, 30, rig.recorder).status,
              TrimReport::Status::Trimmed);
    EXPECT_EQ(readAll(rig.backup()), second);
}

TEST(TrimFile, NothingToTrimStillTakesACopyThatStaysASnapshot) {
    RetentionRig rig;
    const QByteArray before = record(T - 60, "20") + record(T, "21");
    writeAll(rig.dataFile(), before);
    // Trimmed is reported even when no line is old enough, and the data file comes out byte for
    // byte the same.
    ASSERT_EQ(Retention::trimFile(rig.dataFile(), rig.backup(), T, 30, rig.recorder).status,
              TrimReport::Status::Trimmed);
    EXPECT_EQ(readAll(rig.backup()), before);
    EXPECT_EQ(readAll(rig.dataFile()), before);
    rig.reading("22", "3.9");
    // The reading after the trim reaches only the data file; the copy keeps the bytes of the trim.
    EXPECT_EQ(readAll(rig.backup()), before);
}

TEST(TrimFile, FailuresLeaveTheDataFileAsItWasAndRecordingResumes) {
    RetentionRig rig;
    // One record 40 days old and one at T, so a trim that got past the copy would have removed a
    // line.
    const QByteArray before = record(T - 40 * 86400, "old") + record(T, "new");
    writeAll(rig.dataFile(), before);
    // The copy cannot be written: its folder is missing.
    const TrimReport r =
        Retention::trimFile(rig.dataFile(), rig.dir.filePath("gone/copy.txt"), T, 30, rig.recorder);
    EXPECT_EQ(r.status, TrimReport::Status::Failed);
    EXPECT_TRUE(r.error.contains("gone/copy.txt")) << r.error;
    EXPECT_EQ(readAll(rig.dataFile()), before);
    // A failed trim leaves recording unpaused, so later readings are still written.
    EXPECT_FALSE(rig.recorder.RecordingPaused());
    rig.reading("22", "3.9");
    // Two lines from before plus the new reading make three line ends.
    EXPECT_EQ(readAll(rig.dataFile()).count('\n'), 3) << "recording goes on after a failure";

    // No data file: nothing happens, no copy.
    EXPECT_EQ(
        Retention::trimFile(rig.dir.filePath("none.txt"), rig.backup(), T, 30, rig.recorder).status,
        TrimReport::Status::NoFile);
    // With no data file the copy is not made either.
    EXPECT_FALSE(QFile::exists(rig.backup()));
}

TEST(TrimDataFile, StatusTextsAndTheFailureReport) {
    RetentionRig rig;
    QSignalSpy status(&rig.retention, &Retention::statusTextChanged);
    QSignalSpy failed(&rig.retention, &Retention::trimFailed);
    rig.reading("20", "3.9");
    // 10 s past the trim minute: the status below shows 23:30, hours and minutes only, after two
    // spaces.
    rig.clock.set(QDateTime(QDate(2024, 6, 15), QTime(23, 30, 10)));
    EXPECT_EQ(rig.trim().status, TrimReport::Status::Trimmed);
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status.at(0).at(0).toString(), "Trimming");
    // Two emissions per successful trim: "Trimming" as it starts, then the time it ended.
    EXPECT_EQ(status.at(1).at(0).toString(), "Last trimmed: Jun 15  23:30");
    EXPECT_TRUE(failed.isEmpty());

    status.clear();
    rig.settings.set(Key::TrimBackupPath, rig.dir.filePath("gone/DataBackup.txt"));
    EXPECT_EQ(rig.trim().status, TrimReport::Status::Failed);
    ASSERT_EQ(status.count(), 2);
    EXPECT_TRUE(status.at(1).at(0).toString().startsWith("Trim failed: "));
    // The second argument of statusTextChanged is the colour, red for a failure.
    EXPECT_EQ(status.at(1).at(1).value<QColor>(), QColor(Qt::red));
    ASSERT_EQ(failed.count(), 1);

    // A missing data file leaves "Trimming".
    status.clear();
    QFile::remove(rig.dataFile());
    EXPECT_EQ(rig.trim().status, TrimReport::Status::NoFile);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), "Trimming");
}

TEST(TrimDataFile, ReadingsDuringATrimAreRecordedOnceAndInOrder) {
    RetentionRig rig;
    QByteArray history;
    // 2000 lines of value "19" every 3000 s from 60 days before T, so each trim has old lines to
    // remove.
    for (int i = 0; i < 2000; ++i)
        history += record(T - 60 * 86400 + i * 3000, "19");
    writeAll(rig.dataFile(), history);
    for (int round = 0; round < 20; ++round) {
        // Each round moves the clock a minute on, so the twenty trims run at different times.
        rig.clock.set(QDateTime(QDate(2024, 6, 15), QTime(14, 30)).addSecs(round * 60));
        ASSERT_TRUE(rig.retention.TrimDataFile());
        std::thread http([&] {
            // Arrive while the trim holds the file, when the timing allows (the trim may also
            // be over already, or not begun: every order must record the reading once).
            for (int spin = 0; spin < 100000 && !rig.recorder.RecordingPaused(); ++spin)
                std::this_thread::yield();
            // The reading is sent whether or not the pause was seen; the loop only gives it the
            // best chance to arrive during the trim.
            rig.reading(QStringLiteral("r%1").arg(round), "3.9");
        });
        http.join();
        // waitForTrim lets the trim end before the next round, so two trims never overlap here.
        rig.retention.waitForTrim();
        QCoreApplication::processEvents();
    }
    const QList<QByteArray> lines = readAll(rig.dataFile()).split('\n');
    QList<QByteArray> readings;
    for (const QByteArray &l : lines)
        if (l.contains("\x01") && !l.contains("\x01"
                                              "19\x01"))
            readings << l.split('\x01').at(1);
    ASSERT_EQ(readings.size(), 20);
    // r0 to r19 in order: no reading lost, doubled or moved past a later one by a trim.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(readings[i], "r" + QByteArray::number(i));
    EXPECT_FALSE(rig.recorder.RecordingPaused());
}

TEST(DailyTimer, TrimsOnceInTheTrimMinuteInRetainModeOnly) {
    RetentionRig rig;
    rig.reading("20", "3.9");
    // start reads the trim time once; changing TrimTime afterwards does not move it.
    rig.retention.start();
    EXPECT_EQ(rig.retention.trimTime(), QTime(23, 30));
    rig.settings.set(Key::TrimTime, QTime(8, 0)); // counts from the next start
    QSignalSpy status(&rig.retention, &Retention::statusTextChanged);
    auto tick = [&](QTime at) {
        rig.clock.set(QDateTime(QDate(2024, 6, 15), at));
        rig.retention.tmrDailyTimer();
        rig.retention.waitForTrim();
        QCoreApplication::processEvents();
    };
    // 08:00 matches the new setting, yet nothing runs, since the timer still uses 23:30.
    tick(QTime(8, 0));
    tick(QTime(23, 29, 59));
    EXPECT_EQ(status.count(), 0);
    tick(QTime(23, 30, 0));
    // Ticks at 23:30:00 and 23:30:59 fall in the same minute and trim only once.
    tick(QTime(23, 30, 59)); // the same minute again
    EXPECT_EQ(status.count(), 2) << "one trim: Trimming, Last trimmed";
    // 23:31 is past the trim minute.
    tick(QTime(23, 31));
    EXPECT_EQ(status.count(), 2);
    // In don't-trim and new-data modes the trim minute passes without a trim, even on the next
    // day.
    for (Key mode : {Key::rbDontTrim, Key::rbNewData}) {
        rig.settings.set(mode, true);
        rig.clock.set(QDateTime(QDate(2024, 6, 16), QTime(23, 30)));
        rig.retention.tmrDailyTimer();
        EXPECT_FALSE(rig.retention.trimRunning());
    }
    EXPECT_EQ(status.count(), 2);
    EXPECT_TRUE(rig.retention.dailyTimer().isActive());
    // The timer keeps running in every mode, checking every 60000 ms, one minute.
    EXPECT_EQ(rig.retention.dailyTimer().interval(), 60000);
}

TEST(RetentionChoice, SwitchingRebuildsFromTheFileOfTheNewChoice) {
    RetentionRig rig;
    bool visible = false;
    // The query decides whether a switch rebuilds the chart or only clears it.
    rig.retention.setWindowVisibleQuery([&] { return visible; });
    QSignalSpy shown(&rig.retention, &Retention::dataFilePathShown);
    // data.txt has two records and the monthly file one, so the point count tells which file was
    // replayed.
    writeAll(rig.dir.filePath("data.txt"), record(T - 120, "1") + record(T - 60, "2"));
    writeAll(rig.dir.filePath("2024-06-data.txt"), record(T, "3"));

    // While the window is not visible (settings being loaded) the chart is only cleared.
    rig.settings.set(Key::rbNewData, true);
    ASSERT_EQ(shown.count(), 1);
    // June 2024 gives the monthly name 2024-06-data.txt.
    EXPECT_EQ(shown.last().at(0).toString(), rig.dir.filePath("2024-06-data.txt"));
    // Not visible: cleared only, though the new file holds a record.
    EXPECT_EQ(rig.model.count(chart::SeriesId::Temperature), 0);

    visible = true;
    rig.settings.set(Key::rbSaveData, true);
    EXPECT_EQ(shown.count(), 2) << "one rebuild per click";
    EXPECT_EQ(rig.dataFile(), rig.dir.filePath("data.txt"));
    // Visible: the switch to rbSaveData replays data.txt, two points.
    EXPECT_EQ(rig.model.count(chart::SeriesId::Temperature), 2);

    rig.settings.set(Key::rbNewData, true);
    EXPECT_EQ(rig.model.count(chart::SeriesId::Temperature), 1);
    rig.settings.set(Key::rbMonth, false); // week: 2024-06-02 (week 2) has no file yet
    // A week file name; the chart is empty since that file does not exist.
    EXPECT_EQ(rig.dataFile(), rig.dir.filePath("2024-06-02-data.txt"));
    EXPECT_EQ(rig.model.count(chart::SeriesId::Temperature), 0);
}

TEST(RetentionChoice, CaptionsAndTheFolderBox) {
    // The caption is singular only for 1 day.
    EXPECT_EQ(Retention::trimDaysCaption(1), "day and trim daily at");
    EXPECT_EQ(Retention::trimDaysCaption(30), "days and trim daily at");
    // Exactly one trailing separator, "/" or "\", is dropped: "/data//" keeps one, and "/data" is
    // unchanged.
    EXPECT_EQ(Retention::withoutTrailingSeparator("/data/logs/"), "/data/logs");
    EXPECT_EQ(Retention::withoutTrailingSeparator("D:\\Logs\\"), "D:\\Logs");
    EXPECT_EQ(Retention::withoutTrailingSeparator("/data//"), "/data/");
    EXPECT_EQ(Retention::withoutTrailingSeparator("/data"), "/data");
}
