// Reading only the tail of the data file gives the page a full read gives, while the file
// grows, is rewritten, or is out of time order; and the page runs leave the reading path.
#include "HighChartRig.h"

#include "highchart/PageWorker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

using namespace kelvora;
using namespace kelvora::highchart;
using core::Key;
using test::HighChartRig;
using test::stampOf;

namespace {

// Two generators over the same files: one reads the tail, one the whole file.
struct TwinRig {
    TwinRig() {
        full.settings.set(Key::edHighChartName, QStringLiteral("full.htm"));
        full.generator.setDataFilePath([this] { return tail.dataFile(); });
        full.generator.setTailReading(false);
        // Both see the same Web folder's User template (none) and the same clock.
    }
    void setPeriod(int days) {
        tail.settings.set(Key::spHighChartDays, days);
        full.settings.set(Key::spHighChartDays, days);
    }
    void setNow(const QDateTime &at) {
        tail.clock.set(at);
        full.clock.set(at);
    }
    // Runs both and compares the pages; returns the bytes the tail run read.
    qint64 runAndCompare(const char *what) {
        const bool a = tail.generator.CreateHighChart();
        const bool b = full.generator.CreateHighChart();
        EXPECT_EQ(a, b) << what;
        EXPECT_EQ(tail.pageText(), full.pageText()) << what;
        EXPECT_EQ(tail.generator.DaysAvailable(), full.generator.DaysAvailable()) << what;
        return tail.generator.tail().bytesReadLastRun();
    }
    HighChartRig tail;
    HighChartRig full;
};

const QDateTime kNow(QDate(2016, 5, 5), QTime(15, 0, 0));

} // namespace

TEST(TailReading, SamePageAsAFullReadWhileTheFileGrows) {
    TwinRig rig;
    rig.setNow(kNow);
    const qint64 now = stampOf(2016, 5, 5, 15, 0);
    // 60 days at 5 minutes: about 17,000 records, 1 MB.
    const qint64 first = now - 60 * 86400;
    const QByteArray history = HighChartRig::records(first, 300, 60 * 288);
    ASSERT_TRUE(test::writeAll(rig.tail.dataFile(), history));
    const qint64 size = history.size();

    for (int period : {1, 7, 60, 2}) {
        rig.setPeriod(period);
        rig.runAndCompare("first runs");
    }
    // A one-day page needs about 1/60 of the file, plus up to one step between remembered line
    // starts and the few bytes that check the file is the same.
    const qint64 oneDay = size / 60 + 2 * DataFileTail::CheckpointSpacing;
    rig.setPeriod(1);
    EXPECT_LT(rig.runAndCompare("steady"), oneDay);

    // Readings arrive and the clock moves on; each run reads about the period's share.
    qint64 stamp = first + 60 * 288 * 300;
    for (int i = 0; i < 20; ++i, stamp += 300) {
        ASSERT_TRUE(test::writeAll(rig.tail.dataFile(), HighChartRig::record(stamp), true));
        rig.setNow(kNow.addSecs((i + 1) * 300));
        EXPECT_LT(rig.runAndCompare("after an append"), oneDay);
    }
    // A record still without its line end (being written) is the newest line in both reads.
    ASSERT_TRUE(test::writeAll(rig.tail.dataFile(),
                               "1462467000\x01"
                               "22\x01"
                               "3",
                               true));
    rig.runAndCompare("unterminated last line");
    ASSERT_TRUE(test::writeAll(rig.tail.dataFile(),
                               ".9\x01"
                               "1\r\n",
                               true));
    rig.runAndCompare("completed last line");
}

TEST(TailReading, SamePageWhenTheFileIsRewrittenOrOutOfOrder) {
    TwinRig rig;
    rig.setNow(kNow);
    const qint64 now = stampOf(2016, 5, 5, 15, 0);
    const QString path = rig.tail.dataFile();
    struct Step {
        const char *what;
        QByteArray file;
        int period;
    };
    const QByteArray days30 = HighChartRig::records(now - 30 * 86400, 300, 30 * 288);
    // A block of newer records early in the file: a full read starts there.
    QByteArray early = HighChartRig::records(now - 30 * 86400, 300, 2000);
    early += HighChartRig::records(now - 3600, 60, 5);
    early += HighChartRig::records(now - 20 * 86400, 300, 20 * 288);
    // Records going back in time at the end (a clock set back).
    QByteArray back = days30 + HighChartRig::records(now - 5 * 86400, 300, 10);
    std::mt19937 random(7);
    QByteArray shuffled;
    {
        std::vector<qint64> stamps;
        for (int i = 0; i < 3000; ++i)
            stamps.push_back(now - 10 * 86400 + i * 300);
        std::shuffle(stamps.begin(), stamps.end(), random);
        for (qint64 s : stamps)
            shuffled += HighChartRig::record(s);
    }
    const Step steps[] = {
        {"30 days", days30, 7},
        {"trimmed to 10 days (rewritten, shorter)",
         days30.right(10 * 288 * days30.size() / (30 * 288)), 7},
        {"another file of the same length",
         HighChartRig::records(now - 30 * 86400 + 60, 300, 30 * 288), 7},
        {"newer records early in the file", early, 1},
        {"time going back at the end", back, 1},
        {"shuffled", shuffled, 3},
        {"shuffled, period 1", shuffled, 1},
        {"lone line without line end",
         "1462460400\x01"
         "20\x01"
         "3.5",
         1},
        {"blank lines", "\r\n\r\n" + HighChartRig::record(now - 60) + "\r\n", 1},
        {"CR LF only", "\r\n", 1},
        {"empty", "", 1},
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(test::writeAll(path, s.file));
        rig.setPeriod(s.period);
        // A failing run must fail in both.
        bool tailThrew = false, fullThrew = false;
        try {
            rig.tail.generator.CreateHighChart();
        } catch (const std::runtime_error &) {
            tailThrew = true;
        }
        try {
            rig.full.generator.CreateHighChart();
        } catch (const std::runtime_error &) {
            fullThrew = true;
        }
        EXPECT_EQ(tailThrew, fullThrew) << s.what;
        EXPECT_EQ(rig.tail.pageText(), rig.full.pageText()) << s.what;
        EXPECT_EQ(rig.tail.generator.DaysAvailable(), rig.full.generator.DaysAvailable()) << s.what;
    }
}

TEST(PageWorker, MergesRequestsAndReportsOnlyTheWatchdogsFailures) {
    HighChartRig rig;
    ASSERT_TRUE(test::writeAll(rig.dataFile(), HighChartRig::record(stampOf(2016, 5, 5, 14, 0))));
    PageWorker worker(rig.generator);
    QSignalSpy finished(&worker, &PageWorker::pageFinished);
    QSignalSpy errors(&worker, &PageWorker::generationError);

    {
        // While a reading holds ReadingLock the run waits, and the requests made meanwhile
        // are merged into the next run.
        std::unique_lock reading(rig.shared.ReadingLock);
        worker.request(PageWorker::AfterReading);
        worker.request(PageWorker::AfterReading);
        worker.request(PageWorker::TabShown);
    }
    worker.waitIdle();
    ASSERT_GE(finished.size(), 1);
    ASSERT_LE(finished.size(), 3);
    unsigned served = 0;
    for (const auto &call : finished) {
        served |= call[0].toUInt();
        EXPECT_FALSE(call[1].toBool());
    }
    EXPECT_EQ(served, PageWorker::AfterReading | PageWorker::TabShown);
    EXPECT_TRUE(QFileInfo::exists(rig.page()));

    // A failing run: reported for the watchdog only.
    QDir().mkpath(rig.generator.templatePath()); // unreadable User template
    finished.clear();
    worker.request(PageWorker::AfterReading);
    worker.waitIdle();
    worker.request(PageWorker::Watchdog);
    worker.waitIdle();
    ASSERT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished[0][1].toBool());
    EXPECT_TRUE(finished[1][1].toBool());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0][0].toString().contains("highchart-template.htm"));
}
