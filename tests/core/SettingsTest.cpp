// Settings file: defaults, load rules, round trips on "." and "," systems, scrambling and the
// write failure report.
#include "core/Settings.h"
#include "core/LocaleFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/DiskFull.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelvora::core;

namespace {

struct SettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    QString iniPath() const { return dir.filePath(QStringLiteral("kelvora.ini")); }
    // A fixed environment makes the defaults predictable. The program folder and Data folder come
    // from the temporary directory, `now` becomes the default TrimTime, and the address becomes
    // the default ComputerIP.
    SettingsEnvironment env() const {
        SettingsEnvironment e;
        e.programFolder = dir.path();
        e.dataFolder = dir.filePath(QStringLiteral("Data"));
        e.localIPv4 = QStringLiteral("127.0.0.1");
        e.now = QTime(9, 30, 15);
        return e;
    }
    void writeIni(const QByteArray &text) const {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray readIni() const {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Header lines are returned in file order, so the tests can check the section order that
    // `save` writes.
    QStringList sectionsInFile() const {
        QStringList sections;
        for (const QByteArray &line : readIni().split('\n'))
            if (line.startsWith('['))
                sections << QString::fromLatin1(line.trimmed());
        return sections;
    }
    // Sections are matched without regard to case, and key names are returned in their written
    // order and spelling, without their values.
    QStringList keysOf(const QString &section) const {
        QStringList keys;
        bool in = false;
        for (const QByteArray &raw : readIni().split('\n')) {
            const QString line = QString::fromLatin1(raw.trimmed());
            if (line.startsWith(QLatin1Char('['))) {
                in = line.compare(QLatin1Char('[') + section + QLatin1Char(']'),
                                  Qt::CaseInsensitive) == 0;
                continue;
            }
            if (in && line.contains(QLatin1Char('=')))
                keys << line.section(QLatin1Char('='), 0, 0);
        }
        return keys;
    }
    // Returns the value's raw bytes, so scrambled and UTF-8 values compare byte for byte. A
    // trailing CR is dropped, and the key must match exactly. "<missing>" tells an absent key
    // apart from an empty value.
    QByteArray rawValue(const QString &section, const QString &key) const {
        bool in = false;
        for (const QByteArray &raw : readIni().split('\n')) {
            const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
            if (line.startsWith('[')) {
                in = QString::fromLatin1(line).compare(
                         QLatin1Char('[') + section + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
                continue;
            }
            if (in && line.startsWith(key.toLatin1() + '='))
                return line.mid(key.size() + 1);
        }
        return "<missing>";
    }
};

const QLocale dot(QLocale::English, QLocale::UnitedStates);
const QLocale comma(QLocale::German, QLocale::Germany);

} // namespace

TEST(EnDeCrypt, ComplementsEveryByteAndIsItsOwnInverse) {
    // Complementing 'a' (0x61) gives 0x9E. Applying the same function again restores the text.
    EXPECT_EQ(Settings::EnDeCrypt("abc"), QByteArray("\x9E\x9D\x9C"));
    EXPECT_EQ(Settings::EnDeCrypt("\x9E\x9D\x9C"), QByteArray("abc"));
    EXPECT_TRUE(Settings::EnDeCrypt(QByteArray()).isEmpty());
    // Printable bytes 0x20..0x7E complement to 0xDF..0x81, so the scrambled text never contains a
    // printable character.
    const QByteArray printable = " ~Az09";
    for (char c : Settings::EnDeCrypt(printable)) {
        EXPECT_GE(static_cast<unsigned char>(c), 0x81);
        EXPECT_LE(static_cast<unsigned char>(c), 0xDF);
    }
}

TEST_F(SettingsFixture, NoFileGivesDefaultsAndCloseWritesEverySectionInOrder) {
    Settings s;
    ASSERT_TRUE(s.load(iniPath(), env(), dot));
    EXPECT_EQ(s.edESPid(), "(ESP ID)");
    EXPECT_EQ(s.edServerPort(), "80");
    EXPECT_EQ(s.edLeftAxis(), QString::fromUtf8("Temperature (\u00b0c)"));
    EXPECT_EQ(s.edComputerIP(), "127.0.0.1");
    // The Data folder has not been created yet, so the data-file default falls back to the program
    // folder.
    EXPECT_EQ(s.edDataFile(), dir.path()) << "no Data folder yet: the Program folder";
    EXPECT_EQ(s.TrimBackupPath(), dir.filePath("Data/DataBackup.txt"));
    EXPECT_EQ(s.TrimTime(), QTime(9, 30, 15));
    EXPECT_EQ(s.AlarmTimeOn(), QTime(7, 0));
    EXPECT_EQ(s.AlarmTimeOff(), QTime(23, 0));
    EXPECT_EQ(s.cbRes(), 1);
    EXPECT_TRUE(s.rbSaveData());
    EXPECT_DOUBLE_EQ(s.LeftMax(), 25.0);
    EXPECT_DOUBLE_EQ(s.RightMin(), 2.8);
    // A second load on the same object returns false.
    EXPECT_FALSE(s.load(iniPath(), env(), dot)) << "loads only once";

    s.set(Key::edRouterPassword, QStringLiteral("abc"));
    // `save` returns an empty string on success and an error text otherwise.
    ASSERT_EQ(s.save(dot), QString());
    EXPECT_EQ(sectionsInFile(), QStringList({"[ComPort1]", "[ESPConfig]", "[Server]", "[Chart]",
                                             "[Kelvora]", "[Alarm]", "[Email]", "[PushSafer]"}));
    EXPECT_EQ(keysOf("ESPConfig"), QStringList({"SSID", "ESPPass", "ESPid", "SampleInterval",
                                                "Show", "Timeout", "LocalIPLocked", "ComputerIP"}));
    EXPECT_EQ(keysOf("ComPort1"),
              QStringList({"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"}))
        << "CustomBaudRate only while BaudRate is Custom";
    EXPECT_EQ(rawValue("ESPConfig", "ESPPass"), QByteArray("\x9E\x9D\x9C"));
    EXPECT_EQ(rawValue("Email", "Password"), QByteArray()) << "empty secret stays empty";
    EXPECT_EQ(rawValue("Chart", "LeftTitle"), QByteArray("Temperature (\xC2\xB0"
                                                         "c)"))
        << "written as UTF-8";
    // LeftMax and RightMax are written in the fixed two-decimal form, while RangeMin is written in
    // the general form as "-50".
    EXPECT_EQ(rawValue("Chart", "LeftMax"), QByteArray("25.00"));
    EXPECT_EQ(rawValue("Chart", "RightMax"), QByteArray("4.25"));
    EXPECT_EQ(rawValue("Chart", "RangeMin"), QByteArray("-50"));
    EXPECT_EQ(rawValue("Alarm", "AlarmTimeOn"), QByteArray("7:00:00 AM")) << "the long time format";
    // The settings file is readable and writable by its owner only.
    EXPECT_EQ(QFile::permissions(iniPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(SettingsFixture, HandEditedFileLoadsAsTheUserMeantIt) {
    // Sections and keys are matched without regard to case. Both SaveData and NewData are set, and
    // NewData wins. Month=0 selects the week option. "$1F" is read as hex 31. Values that are out
    // of range or cannot be read fall back: 9999 baud becomes 9600 and "ten" becomes 5.
    writeIni("[chart]\nCHARTTAB=7\nleftmax=abc\nRightMax=4.5\n"
             "[EMAIL]\nMailPort=587\nUseSSL=1\n"
             "[Kelvora]\nSaveData=1\nNewData=1\nMonth=0\nTrimDays=$1F\n"
             "[ESPConfig]\nLocalIPLocked=0\nComputerIP=192.168.1\nSampleInterval=ten\n"
             "[Server]\nServerPass=  Secret Pass  \n"
             "[ComPort1]\nBaudRate=9999\nparity=even\nFlowControl=bogus\nPort=/dev/ttyUSB3\n"
             "[PushSafer]\nURL=http://127.0.0.1:9/push\nShowKey=0\n");
    Settings s;
    ASSERT_TRUE(s.load(iniPath(), env(), dot));
    EXPECT_EQ(s.ChartTab(), 7);
    EXPECT_DOUBLE_EQ(s.LeftMax(), 25.0) << "a value that does not parse gives the default";
    EXPECT_DOUBLE_EQ(s.RightMax(), 4.5);
    EXPECT_EQ(s.cbRes(), 1) << "missing TempRes selects \"10\"";
    // The stored 587 is replaced by 465 here, with UseSSL=1 in the file.
    EXPECT_EQ(s.edMailPort(), "465");
    EXPECT_TRUE(s.rbNewData());
    EXPECT_FALSE(s.rbSaveData());
    EXPECT_FALSE(s.rbDontTrim());
    EXPECT_TRUE(s.rbWeek());
    EXPECT_EQ(s.spTrimDays(), 31);
    EXPECT_EQ(s.edComputerIP(), "192.168.1") << "unlocked: the stored address is used";
    EXPECT_EQ(s.spSample(), 5);
    EXPECT_EQ(s.edServerPass(), "Secret Pass") << "blanks around a value are dropped";
    EXPECT_EQ(s.ComBaudRate(), "9600");
    EXPECT_EQ(s.ComParity(), "Even");
    EXPECT_EQ(s.ComFlowControl(), "Custom");
    EXPECT_EQ(s.ComPort(), "/dev/ttyUSB3");
    EXPECT_EQ(s.PushUrl(), "http://127.0.0.1:9/push");
    EXPECT_FALSE(s.cbShowNotekey());

    ASSERT_EQ(s.save(dot), QString());
    // A rewrite keeps existing keys where they were, with their case, so a hand-edited file stays
    // recognisable.
    EXPECT_EQ(keysOf("Chart").mid(0, 3), QStringList({"CHARTTAB", "leftmax", "RightMax"}))
        << "keys already present keep their place and spelling";
    EXPECT_EQ(rawValue("Email", "MailPort"), QByteArray("465"));
    // The PushSafer URL is written back as the service's address, not the URL that was loaded.
    EXPECT_EQ(rawValue("PushSafer", "URL"), QByteArray("https://www.pushsafer.com/api"));
    EXPECT_EQ(sectionsInFile().first(), "[chart]");
}

TEST_F(SettingsFixture, LockedAddressIgnoresTheStoredOne) {
    // With the lock on, the stored address is ignored and the address from the environment is
    // used.
    writeIni("[ESPConfig]\nLocalIPLocked=1\nComputerIP=10.1.2.3\n");
    Settings s;
    ASSERT_TRUE(s.load(iniPath(), env(), dot));
    EXPECT_EQ(s.edComputerIP(), "127.0.0.1");
}

TEST_F(SettingsFixture, RoundTripKeepsNumbersOnBothDecimalSystems) {
    struct Case {
        QLocale locale;
        QByteArray leftMax, rightMax, battDiff;
    };
    for (const Case &c :
         {Case{dot, "25.00", "4.25", "0.75"}, Case{comma, "25,00", "4,25", "0,75"}}) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QFile::remove(iniPath());
        {
            Settings s;
            s.load(iniPath(), env(), c.locale);
            // 2.875 is written in the fixed form as 2.88, so the value read back is 2.88, not
            // 2.875.
            s.set(Key::LeftMax, 2.875);
            s.set(Key::AlarmTimeOff, QTime(22, 15, 30));
            ASSERT_EQ(s.save(c.locale), QString());
            EXPECT_EQ(rawValue("Chart", "RightMax"), c.rightMax);
            EXPECT_EQ(rawValue("Alarm", "BattDiff"), c.battDiff);
            // Writing 25.0 shows the two-decimal form with each locale's separator.
            s.set(Key::LeftMax, 25.0);
            ASSERT_EQ(s.save(c.locale), QString());
            EXPECT_EQ(rawValue("Chart", "LeftMax"), c.leftMax);
            s.set(Key::LeftMax, 2.875);
            ASSERT_EQ(s.save(c.locale), QString());
        }
        Settings again;
        // The reload uses the same locale that saved the file, so every number and the time with
        // seconds must come back.
        again.load(iniPath(), env(), c.locale);
        EXPECT_DOUBLE_EQ(again.LeftMax(), 2.88);
        EXPECT_DOUBLE_EQ(again.RightMax(), 4.25);
        EXPECT_DOUBLE_EQ(again.BattDiff(), 0.75);
        EXPECT_EQ(again.AlarmTimeOff(), QTime(22, 15, 30));
    }
}

TEST_F(SettingsFixture, ApplyingALoadedValueRunsItsChangeHandlerOnlyWhenTheStateChanges) {
    // edLow=3.5 matches the text it already holds, and ChartDays=1 matches its default, so neither
    // may signal. cbHigh=1 changes the state. edTitle is expected to signal even though it is
    // absent from the file.
    writeIni("[Alarm]\nedLow=3.5\ncbHigh=1\n[Chart]\nChartDays=1\n");
    Settings s;
    QSignalSpy spy(&s, &Settings::changed);
    s.load(iniPath(), env(), dot);
    QList<Key> changed;
    for (const auto &args : spy)
        changed << args.at(0).value<Key>();
    EXPECT_FALSE(changed.contains(Key::edLow)) << "3.5 is the design-time text";
    EXPECT_FALSE(changed.contains(Key::spChartDays));
    EXPECT_TRUE(changed.contains(Key::cbHigh));
    EXPECT_TRUE(changed.contains(Key::edTitle));
}

TEST_F(SettingsFixture, UnwritableFileIsReportedWithItsPath) {
    // The folder does not exist, so `save` reports the path it could not write.
    const QString path = dir.filePath(QStringLiteral("missing-folder/kelvora.ini"));
    Settings s;
    s.load(path, env(), dot);
    EXPECT_EQ(s.save(dot), QStringLiteral("Unable to write to %1").arg(path));
}

TEST_F(SettingsFixture, AFullDiskAtCloseKeepsTheOldFileAndReportsIt) {
    writeIni("[ESPConfig]\nESPid=Fridge\n[Server]\nAuto=1\n");
    const QByteArray before = readIni();
    Settings s;
    s.load(iniPath(), env(), dot);
    // 0 bytes of room fail at once, and 100 bytes fail partway. Both times the old file must stay
    // byte for byte.
    for (long long room : {0LL, 100LL}) {
        kelvora::test::DiskFull full(dir.path(), room);
        EXPECT_EQ(s.save(dot), QStringLiteral("Unable to write to %1").arg(iniPath()));
    }
    EXPECT_EQ(readIni(), before);
    Settings again;
    again.load(iniPath(), env(), dot);
    EXPECT_EQ(again.edESPid(), "Fridge");
    EXPECT_TRUE(again.cbAuto());
}

TEST_F(SettingsFixture, DamagedFilesAreReadLineByLineCopiedAsideAndReported) {
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"NUL byte",
         QByteArray("[ESPConfig]\nSSID=Home\0junk\nESPid=Fridge\n[Server]\nAuto=1\n", 56)},
        {"binary junk", "[ESPConfig]\n\x01\x02\xff\xfe\x03\nESPid=Fridge\n[Server]\nAuto=1\n"},
        {"UTF-16",
         QByteArray("\xFF\xFE") +
             [] {
                 // The text is stored as raw UTF-16 code units after the FF FE byte-order mark.
                 const QString t =
                     QStringLiteral("[ESPConfig]\r\nESPid=Fridge\r\n[Server]\r\nAuto=1\r\n");
                 return QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
             }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case, so a damaged copy left by an earlier case does not
        // count.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeIni(c.bytes);
        Settings s;
        s.load(iniPath(), env(), dot);
        EXPECT_EQ(s.edESPid(), "Fridge") << "the lines after the damage are read";
        EXPECT_TRUE(s.cbAuto());
        const QStringList copies =
            QDir(dir.path()).entryList({QStringLiteral("kelvora.ini.damaged-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        QFile copy(dir.filePath(copies.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The copy must be the file exactly as it was, and the first report line must name it.
        EXPECT_EQ(copy.readAll(), c.bytes) << "the copy holds the file as it was";
        ASSERT_FALSE(s.loadReport().isEmpty());
        EXPECT_TRUE(s.loadReport().first().contains(copies.first()));
        // After saving, the file is clean, so a second load reports nothing.
        ASSERT_EQ(s.save(dot), QString());
        Settings again;
        again.load(iniPath(), env(), dot);
        EXPECT_EQ(again.edESPid(), "Fridge");
        EXPECT_TRUE(again.loadReport().isEmpty()) << again.loadReport().join('\n').toStdString();
    }
}

TEST_F(SettingsFixture, AFolderInPlaceOfTheFileIsReportedAndLeftAlone) {
    // A folder with the settings file's name cannot be read. Defaults are used, one report is
    // given, and `save` leaves the folder alone while still reporting success.
    QDir(dir.path()).mkdir(QStringLiteral("kelvora.ini"));
    Settings s;
    s.load(iniPath(), env(), dot);
    EXPECT_EQ(s.edESPid(), "(ESP ID)");
    ASSERT_EQ(s.loadReport().size(), 1);
    EXPECT_TRUE(s.loadReport().first().contains("cannot be read"));
    EXPECT_EQ(s.save(dot), QString());
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
}

TEST_F(SettingsFixture, TextsAreUtf8OrLatin1AndSecretsKeepEveryByte) {
    // A push key ending in "z" and a mail password ending in "_" scramble to 0x85 and 0xA0,
    // which a Unicode trim would cut off.
    writeIni("[ESPConfig]\nESPid=K\xC3\xBC"
             "che\n"
             "[Chart]\nLeftTitle=Temperature (\xB0"
             "c)\n"
             "[PushSafer]\nKey=" +
             Settings::EnDeCrypt("abcz") +
             "\n"
             "[Email]\nPassword=" +
             Settings::EnDeCrypt("pass_") + "  \n");
    {
        Settings s;
        s.load(iniPath(), env(), dot);
        EXPECT_EQ(s.edESPid(), QString::fromUtf8("K\xC3\xBC"
                                                 "che"));
        // A lone B0 byte is not valid UTF-8, so this line is read as Latin-1.
        EXPECT_EQ(s.edLeftAxis(), QString::fromUtf8("Temperature (\u00b0c)")) << "Latin-1";
        EXPECT_EQ(s.edUserKey(), "abcz");
        // The two blanks after the password are trimmed, but the scrambled 0xA0 byte before them
        // is kept.
        EXPECT_EQ(s.edMailPassword(), "pass_");
        s.set(Key::edRouterPassword, QString::fromUtf8("W\xC3\xA4rme"));
        ASSERT_EQ(s.save(dot), QString());
    }
    // The non-ASCII password is scrambled after UTF-8 encoding, so its two-byte character becomes
    // two scrambled bytes.
    EXPECT_EQ(rawValue("ESPConfig", "ESPPass"), Settings::EnDeCrypt("W\xC3\xA4rme"))
        << "scrambled on the UTF-8 bytes";
    Settings again;
    again.load(iniPath(), env(), dot);
    EXPECT_EQ(again.edESPid(), QString::fromUtf8("K\xC3\xBC"
                                                 "che"));
    EXPECT_EQ(again.edLeftAxis(), QString::fromUtf8("Temperature (\u00b0c)"));
    EXPECT_EQ(again.edUserKey(), "abcz");
    EXPECT_EQ(again.edMailPassword(), "pass_");
    EXPECT_EQ(again.edRouterPassword(), QString::fromUtf8("W\xC3\xA4rme"));
}

TEST_F(SettingsFixture, BadNumbersGiveDefaultsOnceAndRangesAreClamped) {
    // Each bad value either falls back to its default or is clamped to its range. LostSamples 0
    // becomes 1, SampleInterval 40000 becomes 60, TempRes 9 selects 3 and ChartDays 365 becomes 7.
    writeIni("[Alarm]\nedHigh=abc\nHysteresis=2..0\nLostSamples=0\n"
             "[ESPConfig]\nSampleInterval=40000\nTimeout=x\n"
             "[Chart]\nRangeMax=nan\nTempRes=9\nChartDays=365\n");
    Settings s;
    s.load(iniPath(), env(), dot);
    EXPECT_EQ(s.edHigh(), "25.0");
    EXPECT_EQ(s.edHysteresis(), "2.0");
    EXPECT_EQ(s.spLostSamples(), 1);
    EXPECT_EQ(s.spSample(), 60);
    EXPECT_EQ(s.spTimeout(), 5);
    EXPECT_DOUBLE_EQ(s.RangeMax(), 50.0) << "NaN is no number";
    EXPECT_EQ(s.cbRes(), 3);
    EXPECT_EQ(s.spChartDays(), 7) << "the chart shows a week at most";
    const QString report = s.loadReport().join('\n');
    // Each bad line must appear in the load report exactly once.
    for (const char *key :
         {"edHigh=abc", "Hysteresis=2..0", "LostSamples=0", "SampleInterval=40000", "Timeout=x",
          "RangeMax=nan", "TempRes=9", "ChartDays=365"})
        EXPECT_EQ(report.count(QLatin1String(key)), 1) << key;
}

TEST_F(SettingsFixture, NumberTextsReadWithEitherSeparatorOnEitherSystem) {
    // No file on a "," system: the defaults "25.0", "0.0", "3.15" must be numbers there.
    {
        Settings s;
        // With no file on the comma system, default number texts are shown with "," and still
        // parse, and no problem is reported.
        s.load(iniPath(), env(), comma);
        EXPECT_EQ(s.edHigh(), "25,0");
        EXPECT_EQ(s.edBattVolts(), "3,15");
        EXPECT_DOUBLE_EQ(numberOrThrow(s.edHysteresis(), comma), 2.0);
        EXPECT_TRUE(s.loadReport().isEmpty());
        ASSERT_EQ(s.save(comma), QString());
    }
    // Written on a "," system, read on a "." one, and back.
    Settings onDot;
    // A file written on the comma system loads on the dot system with no report, and its texts
    // switch to ".".
    onDot.load(iniPath(), env(), dot);
    EXPECT_EQ(onDot.edHigh(), "25.0");
    EXPECT_EQ(onDot.edBattVolts(), "3.15");
    EXPECT_DOUBLE_EQ(onDot.RightMax(), 4.25);
    EXPECT_DOUBLE_EQ(onDot.BattDiff(), 0.75);
    EXPECT_TRUE(onDot.loadReport().isEmpty());
    // `numberOrThrow` accepts either separator, but a text with both a group and a decimal
    // separator throws.
    EXPECT_DOUBLE_EQ(numberOrThrow("3,5", dot), 3.5);
    EXPECT_THROW(numberOrThrow("1,234.5", dot), std::runtime_error);
}
