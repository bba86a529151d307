// The data file: the Record bytes, the file name rule with its week of the month, the file-size
// text, recording failures and recording during a trim.
#include "pipeline/PipelineRig.h"
#include "store/DataFileName.h"
#include "store/FileSize.h"
#include "store/RecordFormat.h"
#include "support/DiskFull.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <thread>

using namespace kelvora;
using namespace kelvora::store;
using core::Key;

namespace {
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale de(QLocale::German, QLocale::Germany);

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `f` with the process in the time zone `tz`.
template <typename F> void inTimeZone(const char *tz, F f) {
    // Sets TZ and calls tzset so the C time functions use the new zone; the old value is restored
    // afterwards, and an empty one becomes unset.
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
} // namespace

TEST(RecordFormat, OneLineWithSohSeparatorsAndCrLfOnAnyTimeZone) {
    // Timestamp, temperature and volts from the reading, then three more fields that reading() is
    // not given. Fields are separated by \x01 and the line ends with CRLF.
    const QByteArray expected("1718461800\x01"
                              "21.5\x01"
                              "3.92\x01"
                              "20.0\x01"
                              "3.5\x01"
                              "3.00\r\n");
    // The rig's clock is set to the same wall time in each zone, and the stored stamp must be
    // 1718461800 every time, so recording does not depend on the process time zone.
    for (const char *tz : {"UTC", "America/New_York", "Asia/Kolkata", "Pacific/Auckland"}) {
        inTimeZone(tz, [&] {
            test::PipelineRig rig(us, QDateTime(QDate(2024, 6, 15), QTime(14, 30)));
            rig.reading("21.5", "3.92");
            EXPECT_EQ(readAll(rig.dataFile()), expected) << tz;
        });
    }
    // Building the record directly gives the same bytes the pipeline wrote.
    EXPECT_EQ(formatRecord(1718461800, "21.5", "3.92", "20.0", "3.5", "3.00"), expected);
}

TEST(RecordFormat, CommaSystemStoresTheCommaAndAppends) {
    test::PipelineRig rig(de, QDateTime(QDate(2024, 6, 15), QTime(14, 30)));
    rig.reading("21,5", "3,92");
    // The second reading comes 300 s later and is appended with stamp 1718462100; the comma texts
    // are stored as given, not converted.
    rig.clock.advanceSecs(300);
    rig.reading("21,6", "3,91");
    EXPECT_EQ(readAll(rig.dataFile()), QByteArray("1718461800\x01"
                                                  "21,5\x01"
                                                  "3,92\x01"
                                                  "20,0\x01"
                                                  "3,5\x01"
                                                  "3,00\r\n"
                                                  "1718462100\x01"
                                                  "21,6\x01"
                                                  "3,91\x01"
                                                  "20,0\x01"
                                                  "3,5\x01"
                                                  "3,00\r\n"));
}

TEST(RecordFormat, TimeStampRoundsToTheNearestSecond) {
    struct Case {
        int ms;
        qint64 stamp;
    };
    // 499 ms rounds down and 501 ms rounds up. Exactly 500 ms stays on the lower second, so the
    // case at .500 expects 1718461800.
    for (const Case c : {Case{499, 1718461800}, Case{501, 1718461801}, Case{500, 1718461800}}) {
        test::PipelineRig rig(us, QDateTime(QDate(2024, 6, 15), QTime(14, 30, 0, c.ms)));
        rig.reading("1", "2");
        EXPECT_TRUE(readAll(rig.dataFile()).startsWith(QByteArray::number(c.stamp))) << c.ms;
    }
}

TEST(RecordFormat, ReadingRuleDropsEmptyPiecesAndKeepsQuotedSeparators) {
    std::string_view f[6];
    // Returns the number of pieces. An empty piece between two separators is dropped, so
    // "1,,3,4,5,6" gives 5 pieces and f[1] is "3".
    EXPECT_EQ(splitRecordLine("1\x01"
                              "2\x01"
                              "3",
                              f, 6),
              3);
    EXPECT_EQ(splitRecordLine("1\x01\x01"
                              "3\x01"
                              "4\x01"
                              "5\x01"
                              "6",
                              f, 6),
              5);
    EXPECT_EQ(f[1], "3");
    // A separator inside double quotes does not split. The piece keeps its quotes and the \x01
    // inside them.
    EXPECT_EQ(splitRecordLine("1\x01"
                              "\"a\x01"
                              "b\"\x01"
                              "3",
                              f, 6),
              3);
    EXPECT_EQ(f[1], "\"a\x01"
                    "b\"");
    EXPECT_EQ(splitRecordLine("", f, 6), 0);
    EXPECT_EQ(readStamp("1718461800"), 1718461800);
    // Text with a non-digit tail reads as 0. The 11-digit stamp shows that the value is held in 64
    // bits.
    EXPECT_EQ(readStamp("17x"), 0);
    EXPECT_EQ(readStamp("99999999999"), 99999999999) << "64-bit";
}

TEST(RecordFormat, NumberReaderAgreesWithTheLocale) {
    struct Case {
        const char *text;
        std::optional<double> us, de;
    };
    // Only the locale's own decimal mark is accepted: "21.5" fails on the German reader and "21,5"
    // on the US one. An exponent is read on both, and an empty or non-numeric text gives no value.
    const Case cases[] = {
        {"21.5", 21.5, std::nullopt},     {"21,5", std::nullopt, 21.5},        {"-12", -12, -12},
        {"", std::nullopt, std::nullopt}, {"abc", std::nullopt, std::nullopt}, {"1e3", 1000, 1000},
        {"-0.125", -0.125, std::nullopt}};
    const NumberReader usReader(us), deReader(de);
    for (const Case &c : cases) {
        EXPECT_EQ(usReader.read(c.text), c.us) << c.text;
        EXPECT_EQ(deReader.read(c.text), c.de) << c.text;
    }
}

// The reader carries texts and values from line to line to skip work on repeats; every line
// must still read exactly as it reads alone.
TEST(RecordFormat, ALineReadsAsItReadsAlone) {
    // A fixture of repeats as prefixes, with junk behind, torn lines between them, and a mix of
    // well-formed and broken lines made from a few pieces.
    QFile fixture(QStringLiteral(KELVORA_FIXTURES "/store/repeats.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray fixtureBytes = fixture.readAll();
    // The added CRLF ends the fixture's unterminated last line, so the first generated line does
    // not join onto it.
    std::string text = fixtureBytes.toStdString() + "\r\n";
    // Some stamps contain letters or are out of the usual range, and some pieces are malformed, so
    // rejected lines come in between the good ones.
    const char *stamps[] = {"1718452800", "1718453100", "17184531OO", "5", "-1", "171845310O"};
    const char *pieces[] = {
        "20.0", "20.05", "20",       "3.5",     "3.5x",    "-3.5",
        "21,5", "2.0",   "\"a\"",    "1e3",     "3.50",    "",
        "-",    "5.",    ".5",       "-.5",     "1234567", "12345678",
        ".",    "-0.0",  "123456.7", "1.23456", "1.2.3",   "0.0000000000000001"};
    // Line ends include a doubled CR and a trailing separator, to test how line-end handling
    // interacts with the carried state.
    const char *ends[] = {"\r\n", "\n", "\r\r\n", "\x01\r\n"};
    // A fixed seed of 7 makes the 20000 generated lines the same on every run, so a failing line
    // can be reproduced.
    std::mt19937 random(7);
    const auto pick = [&](const auto &table) { return table[random() % std::size(table)]; };
    // A plain number of any short shape: sign, up to five digits, a separator, up to five more.
    const auto number = [&] {
        std::string n = random() % 4 == 0 ? "-" : "";
        for (int d = random() % 6; d > 0; --d)
            n += char('0' + random() % 10);
        if (random() % 3 != 0)
            n += random() % 4 == 0 ? ',' : '.';
        for (int d = random() % 6; d > 0; --d)
            n += char('0' + random() % 10);
        return n;
    };
    for (int i = 0; i < 20000; ++i) {
        text += pick(stamps);
        // One line in eight gets 1 to 7 fields; the rest get the usual 6.
        const int fields = random() % 8 == 0 ? 1 + static_cast<int>(random() % 7) : 6;
        for (int f = 1; f < fields; ++f) {
            text += '\x01';
            // From field 3 on, three times in four the text is "20.0", which gives the repeats the
            // carried state is meant to reuse.
            if (f >= 3 && random() % 4 != 0)
                text += "20.0";
            else
                text += random() % 2 == 0 ? number() : std::string(pick(pieces));
        }
        text += pick(ends);
    }

    for (const QLocale &locale : {us, de}) {
        const RecordReader reader(locale);
        const NumberReader numbers(locale);
        RecordLine carried;
        int whole = 0, lines = 0;
        // Each step reads one line with the state carried from earlier lines. It then cuts out
        // exactly the bytes that read consumed and reads them again with a fresh RecordLine.
        // Acceptance, field count, stamp, and every text and value must match, and each value must
        // equal what NumberReader gives for its text alone. Index 0 is the stamp, so the field
        // loop starts at 1.
        for (std::size_t pos = 0; pos < text.size(); ++lines) {
            const std::size_t start = pos;
            const bool ok = reader.next(text, pos, carried);
            const std::string line = text.substr(start, pos - start);
            RecordLine fresh;
            std::size_t alonePos = 0;
            ASSERT_EQ(reader.next(line, alonePos, fresh), ok) << lines << ": " << line;
            if (!ok)
                continue;
            ++whole;
            ASSERT_EQ(carried.fields, fresh.fields) << line;
            ASSERT_EQ(carried.stamp, fresh.stamp) << line;
            for (int f = 1; f < fresh.fields; ++f) {
                ASSERT_EQ(carried.text[f], fresh.text[f]) << line;
                ASSERT_EQ(carried.value[f], fresh.value[f]) << f << ": " << line;
                ASSERT_EQ(carried.value[f], numbers.read(carried.text[f])) << f << ": " << line;
            }
        }
        if (locale == us) {
            // The fixture alone: six of its ten lines are whole, the last one without its end.
            RecordLine r;
            const std::string_view bytes(fixtureBytes.constData(), fixtureBytes.size());
            std::vector<qint64> accepted;
            for (std::size_t pos = 0; pos < bytes.size();)
                if (reader.next(bytes, pos, r))
                    accepted.push_back(r.stamp);
            EXPECT_EQ(accepted, (std::vector<qint64>{1718452800, 1718453400, 1718453700, 1718454800,
                                                     1718454900, 1718455200}));
            // r holds what the last call on the fixture left in it, and its fifth value must be
            // read exactly as 3.005.
            EXPECT_EQ(r.value[5], 3.005);
        }
        // Guards against a random mix that rejects almost every line and so checks too little.
        EXPECT_GT(whole, 1000) << "the mix must hold enough whole Records";
    }
}

TEST(DataFileName, WeekOfTheMonthAndNames) {
    struct Case {
        QDate date;
        const char *weekName;
    };
    // The third part of the name depends on the date: June 1 and 2, 2024 get week 05 like May 31,
    // while June 3 gets 01. September 2 and 30 both give 01.
    const Case cases[] = {
        {{2024, 5, 31}, "2024-05-05-data.txt"}, {{2024, 6, 1}, "2024-06-05-data.txt"},
        {{2024, 6, 2}, "2024-06-05-data.txt"},  {{2024, 6, 3}, "2024-06-01-data.txt"},
        {{2024, 9, 30}, "2024-09-01-data.txt"}, {{2024, 10, 1}, "2024-10-01-data.txt"},
        {{2024, 9, 2}, "2024-09-01-data.txt"},  {{2024, 12, 31}, "2024-12-01-data.txt"}};
    for (const Case &c : cases)
        EXPECT_EQ(dataFileName(RetentionMode::NewFile, false, c.date), c.weekName)
            << c.date.toString();
    // With the monthly flag set, the day does not matter and the name is "yyyy-MM-data.txt".
    for (int day : {1, 15, 31})
        EXPECT_EQ(dataFileName(RetentionMode::NewFile, true, QDate(2024, 7, day)),
                  "2024-07-data.txt");
    // In Retain and DontTrim modes the file is always "data.txt". The folder is joined with "/"
    // even when it already ends in one, so "/logs/" gives "/logs//data.txt".
    for (auto mode : {RetentionMode::Retain, RetentionMode::DontTrim})
        EXPECT_EQ(dataFilePath(mode, false, "/logs", QDate(2024, 7, 4)), "/logs/data.txt");
    EXPECT_EQ(dataFilePath(RetentionMode::Retain, true, "/logs/", QDate(2024, 7, 4)),
              "/logs//data.txt");
}

TEST(DataFileName, NewPeriodStartsANewFileByItself) {
    test::PipelineRig rig(us, QDateTime(QDate(2024, 6, 30), QTime(23, 55)));
    // rbNewData selects one file per month. A reading at 23:55 on June 30 and one at midnight on
    // July 1 go to two different files without any other step.
    rig.settings.set(Key::rbNewData, true);
    rig.reading("20", "3.9");
    rig.clock.set(QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    rig.reading("21", "3.9");
    const QDir d(rig.dir.path());
    EXPECT_EQ(readAll(d.filePath("2024-06-data.txt")).count('\n'), 1);
    EXPECT_EQ(readAll(d.filePath("2024-07-data.txt")).count('\n'), 1);
}

TEST(FileSize, FormatTable) {
    struct Case {
        qint64 size;
        const char *text;
    };
    // Up to and including 1024 bytes the size is shown in bytes, so 1025 is the first "1 KB".
    // 123456789 / 1048576 = 117.737... and is shown as 117.74 MB. 4294967297 is above 32 bits and
    // still gives "4 GB".
    const Case cases[] = {{0, "0 Bytes"},       {1023, "1023 Bytes"},     {1024, "1024 Bytes"},
                          {1025, "1 KB"},       {1536, "1.5 KB"},         {1048576, "1024 KB"},
                          {1048577, "1 MB"},    {123456789, "117.74 MB"}, {5368709120, "5 GB"},
                          {4294967297, "4 GB"}, {4724464025, "4.4 GB"}};
    for (const Case &c : cases) {
        EXPECT_EQ(FormatFileSize(c.size, us), c.text) << c.size;
        // The German text is the same with the decimal point replaced by a comma.
        EXPECT_EQ(FormatFileSize(c.size, de), QString(c.text).replace('.', ',')) << c.size;
    }
}

TEST(Recording, MissingFolderWritesNothingAndShowsTheFailureInRed) {
    test::PipelineRig rig;
    rig.settings.set(Key::edDataFile, rig.dir.filePath("missing"));
    QSignalSpy status(&rig.recorder, &Recorder::recordingStatus);
    QSignalSpy size(&rig.recorder, &Recorder::fileSizeTextChanged);
    // The failed write throws, which the pipeline reports back to the Sender as an error. The
    // folder is not created, and the reading still reaches the chart.
    EXPECT_THROW(rig.reading("20", "3.9"), std::runtime_error) << "the Sender gets an error";
    EXPECT_FALSE(QDir(rig.dir.filePath("missing")).exists());
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status.at(0).at(0).toString().contains("missing/data.txt"));
    EXPECT_EQ(status.at(0).at(1).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(size.takeLast().at(0).toString(), "(File size: 0 Bytes)");
    EXPECT_EQ(rig.model.count(chart::SeriesId::Temperature), 1) << "the reading stays on the chart";

    // Once the folder is there again the red text is cleared.
    QDir(rig.dir.path()).mkdir("missing");
    rig.reading("20", "3.9");
    ASSERT_EQ(status.count(), 2);
    EXPECT_TRUE(status.at(1).at(0).toString().isEmpty());
    // One record of 33 bytes: a 10-digit stamp, "20", "3.9", "20.0", "3.5" and "3.00", five \x01
    // separators and CRLF.
    EXPECT_EQ(size.takeLast().at(0).toString(), "(File size: 33 Bytes)");
}

TEST(Recording, AReadingDuringATrimIsAppendedAfterIt) {
    test::PipelineRig rig;
    rig.reading("20", "3.9");
    // While this object lives, recording is paused. Destroying it with reset() below resumes
    // recording and lets the waiting append go ahead.
    auto trim = std::make_unique<RecordingPause>(rig.recorder);
    EXPECT_TRUE(rig.recorder.RecordingPaused());
    std::thread http([&] { rig.reading("21", "3.8"); });
    // Busy-waits until the reading on the other thread is blocked by the pause, so the rewrite
    // surely happens before the append.
    while (rig.recorder.pendingAppends() == 0)
        std::this_thread::yield();
    // The trim rewrites the file while the reading waits for it.
    {
        QFile f(rig.dataFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("trimmed\r\n");
    }
    trim.reset();
    http.join();
    EXPECT_FALSE(rig.recorder.RecordingPaused());
    const QList<QByteArray> lines = readAll(rig.dataFile()).split('\n');
    // Three elements: the trimmed line, the new record, and the empty text after its final '\n'.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "trimmed\r");
    EXPECT_TRUE(lines[1].contains("\x01"
                                  "21\x01"
                                  "3.8\x01"))
        << lines[1].constData();
}

TEST(Recording, ARecordNeverGluesOntoATornLine) {
    // A crash or a failed write left the file without its line end.
    struct Case {
        const char *name;
        QByteArray before;
        QByteArray kept; // what stays in front of the new Record
    } cases[] = {
        {"torn last line",
         "1718452800\x01"
         "21.5\x01"
         "3.9",
         "1718452800\x01"
         "21.5\x01"
         "3.9\r\n"},
        {"line end present",
         "1718452800\x01"
         "21.5\x01"
         "3.9\r\n",
         "1718452800\x01"
         "21.5\x01"
         "3.9\r\n"},
        {"bare LF", "x\n", "x\n"},
        {"empty file", "", ""},
    };
    // A torn last line gets CRLF added before the new record. A line already ending in CRLF or in
    // a bare LF is left as it is, and an empty file gets nothing in front.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::PipelineRig rig;
        {
            QFile f(rig.dataFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        rig.reading("20", "3.9");
        const QByteArray after = readAll(rig.dataFile());
        ASSERT_TRUE(after.startsWith(c.kept)) << after.constData();
        EXPECT_EQ(after.mid(c.kept.size()),
                  formatRecord(1718452800, "20", "3.9", "20.0", "3.5", "3.00"));
    }
}

TEST(Recording, AFullDiskIsAnErrorForTheSenderAndLeavesNoHalfRecord) {
    test::PipelineRig rig;
    rig.reading("20", "3.9");
    const QByteArray before = readAll(rig.dataFile());
    QSignalSpy status(&rig.recorder, &Recorder::recordingStatus);
    QSignalSpy log(&rig.recorder, &Recorder::failureReport);
    // No room at all, room for part of the Record, room for all but its line end; then a disk
    // that takes the bytes but fails to flush them.
    for (long long room : {0LL, 12LL, 31LL, 1000LL}) {
        SCOPED_TRACE(room);
        test::DiskFull full(rig.dir.path(), room);
        try {
            rig.reading("21", "3.8");
            ADD_FAILURE() << "a Record that is not on disk was answered as received";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "Reading not recorded in " + rig.dataFile() + ": No space left on device");
        }
        // After every failure the file is cut back to its bytes from before, so no partial record
        // remains.
        EXPECT_EQ(readAll(rig.dataFile()), before) << "cut back to the last whole Record";
        // Four failures 20 s apart happen at 0, 20, 40 and 60 s. That is why the log sees two
        // reports, while the status changes four times.
        rig.clock.advanceSecs(20);
    }
    // One earlier reading plus four failed ones: all five stay on the chart.
    EXPECT_EQ(rig.model.count(chart::SeriesId::Temperature), 5) << "kept on the chart";
    EXPECT_EQ(status.count(), 4);
    EXPECT_EQ(status.at(0).at(1).value<QColor>(), QColor(Qt::red));
    // The log hears of it once a minute at most: at 0 s and at 60 s.
    EXPECT_EQ(log.count(), 2);

    rig.reading("22", "3.7");
    // The first write after the disk frees up is appended right after the old content, and the red
    // status text is cleared.
    EXPECT_TRUE(readAll(rig.dataFile()).startsWith(before));
    EXPECT_TRUE(readAll(rig.dataFile())
                    .endsWith("\x01"
                              "22\x01"
                              "3.7\x01"
                              "20.0\x01"
                              "3.5\x01"
                              "3.00\r\n"));
    EXPECT_TRUE(status.last().at(0).toString().isEmpty()) << "the red text is cleared";
}

TEST(Recording, ACommaSystemRecordsWithTheBuiltInSetPointTexts) {
    // "25.0", "0.0" and "3.15" are the defaults: a first start on a "," system must record.
    test::PipelineRig rig(de);
    // The set points are stored with "." even though this is a German locale, and recording must
    // still succeed with them.
    rig.settings.set(Key::edHigh, "25.0");
    rig.settings.set(Key::edLow, "0.0");
    rig.settings.set(Key::edBattVolts, "3.15");
    EXPECT_NO_THROW(rig.reading("21,5", "3,9"));
    EXPECT_TRUE(readAll(rig.dataFile())
                    .contains("\x01"
                              "21,5\x01"
                              "3,9\x01"));
}
