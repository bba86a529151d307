// Settings file: defaults, load rules, round trips on "." and "," systems, scrambling and the
// write failure report.
#include "core/Settings.h"
#include "core/LocaleFormat.h"

#include <QDir>
#include <QFile>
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
    QStringList sectionsInFile() const {
        QStringList sections;
        for (const QByteArray &line : readIni().split('\n'))
            if (line.startsWith('['))
                sections << QString::fromLatin1(line.trimmed());
        return sections;
    }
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
    EXPECT_EQ(Settings::EnDeCrypt("abc"), QByteArray("\x9E\x9D\x9C"));
    EXPECT_EQ(Settings::EnDeCrypt("\x9E\x9D\x9C"), QByteArray("abc"));
    EXPECT_TRUE(Settings::EnDeCrypt(QByteArray()).isEmpty());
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
    EXPECT_EQ(s.edDataFile(), dir.path()) << "no Data folder yet: the Program folder";
    EXPECT_EQ(s.TrimBackupPath(), dir.filePath("Data/DataBackup.txt"));
    EXPECT_EQ(s.TrimTime(), QTime(9, 30, 15));
    EXPECT_EQ(s.AlarmTimeOn(), QTime(7, 0));
    EXPECT_EQ(s.AlarmTimeOff(), QTime(23, 0));
    EXPECT_EQ(s.cbRes(), 1);
    EXPECT_TRUE(s.rbSaveData());
    EXPECT_DOUBLE_EQ(s.LeftMax(), 25.0);
    EXPECT_DOUBLE_EQ(s.RightMin(), 2.8);
    EXPECT_FALSE(s.load(iniPath(), env(), dot)) << "loads only once";

    s.set(Key::edRouterPassword, QStringLiteral("abc"));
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
    EXPECT_EQ(rawValue("Chart", "LeftTitle"), QByteArray("Temperature (\xB0"
                                                         "c)"));
    EXPECT_EQ(rawValue("Chart", "LeftMax"), QByteArray("25.00"));
    EXPECT_EQ(rawValue("Chart", "RightMax"), QByteArray("4.25"));
    EXPECT_EQ(rawValue("Chart", "RangeMin"), QByteArray("-50"));
    EXPECT_EQ(rawValue("Alarm", "AlarmTimeOn"), QByteArray("7:00:00 AM")) << "the long time format";
    EXPECT_EQ(QFile::permissions(iniPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(SettingsFixture, HandEditedFileLoadsAsTheUserMeantIt) {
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
    EXPECT_EQ(keysOf("Chart").mid(0, 3), QStringList({"CHARTTAB", "leftmax", "RightMax"}))
        << "keys already present keep their place and spelling";
    EXPECT_EQ(rawValue("Email", "MailPort"), QByteArray("465"));
    EXPECT_EQ(rawValue("PushSafer", "URL"), QByteArray("https://www.pushsafer.com/api"));
    EXPECT_EQ(sectionsInFile().first(), "[chart]");
}

TEST_F(SettingsFixture, LockedAddressIgnoresTheStoredOne) {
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
            s.set(Key::LeftMax, 2.875);
            s.set(Key::AlarmTimeOff, QTime(22, 15, 30));
            ASSERT_EQ(s.save(c.locale), QString());
            EXPECT_EQ(rawValue("Chart", "RightMax"), c.rightMax);
            EXPECT_EQ(rawValue("Alarm", "BattDiff"), c.battDiff);
            s.set(Key::LeftMax, 25.0);
            ASSERT_EQ(s.save(c.locale), QString());
            EXPECT_EQ(rawValue("Chart", "LeftMax"), c.leftMax);
            s.set(Key::LeftMax, 2.875);
            ASSERT_EQ(s.save(c.locale), QString());
        }
        Settings again;
        again.load(iniPath(), env(), c.locale);
        EXPECT_DOUBLE_EQ(again.LeftMax(), 2.88);
        EXPECT_DOUBLE_EQ(again.RightMax(), 4.25);
        EXPECT_DOUBLE_EQ(again.BattDiff(), 0.75);
        EXPECT_EQ(again.AlarmTimeOff(), QTime(22, 15, 30));
    }
}

TEST_F(SettingsFixture, ApplyingALoadedValueRunsItsChangeHandlerOnlyWhenTheStateChanges) {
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
