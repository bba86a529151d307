// Start and close sequences: folders, the files the program carries, the Settings file written
// at every regular close (including SIGTERM on the real executable).
#include "app/Application.h"
#include "chart/widgets/ChartPage.h"
#include "core/EmbeddedFiles.h"
#include "core/LocaleFormat.h"
#include "ui/TForm1.h"
#include "ui_TForm1.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct StartFixture : ::testing::Test {
    QTemporaryDir dir;
    core::FixedClock clock{QDateTime(QDate(2024, 6, 15), QTime(14, 30))};
    core::Paths paths() const {
        return core::Paths::forExecutable(dir.filePath(QStringLiteral("kelvora")));
    }
    QStringList sections() const {
        QStringList out;
        for (const QByteArray &line : readAll(paths().settingsFile()).split('\n'))
            if (line.startsWith('['))
                out << QString::fromLatin1(line.trimmed());
        return out;
    }
};

} // namespace

TEST_F(StartFixture, FirstStartCreatesFoldersAndFilesSecondKeepsEditedScripts) {
    {
        kelvora::app::Application app(paths(), clock,
                                      QLocale(QLocale::English, QLocale::UnitedStates));
        app.start();
        for (const QString &folder :
             {paths().dataFolder(), paths().webFolder(), paths().jsFolder()})
            EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
        EXPECT_TRUE(readAll(paths().helpFile()).contains("<html"));
        EXPECT_GT(readAll(paths().jsFolder() + "/highstock.js").size(), 100000);
        EXPECT_GT(readAll(paths().jsFolder() + "/jquery.min.js").size(), 50000);
        EXPECT_EQ(app.CsvDelimiter(), ",");
        EXPECT_EQ(app.serverControl().ServerAddress(), "127.0.0.1:80");
    }
    const QString edited = paths().jsFolder() + "/highstock.js";
    {
        QFile f(edited);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("// my own highstock\n");
        QFile h(paths().helpFile());
        ASSERT_TRUE(h.open(QIODevice::WriteOnly));
        h.write("stale");
    }
    kelvora::app::Application again(paths(), clock, QLocale(QLocale::German, QLocale::Germany));
    again.start();
    EXPECT_EQ(readAll(edited), QByteArray("// my own highstock\n"));
    EXPECT_TRUE(readAll(paths().helpFile()).contains("<html")) << "help is rewritten every start";
    EXPECT_EQ(again.CsvDelimiter(), ";");
}

TEST_F(StartFixture, UnwritableScriptEndsTheStartWithTheFileError) {
    QDir().mkpath(paths().jsFolder());
    QFile::link("/nonexistent/target", paths().jsFolder() + "/jquery.min.js"); // dangling link
    kelvora::app::Application app(paths(), clock, QLocale::c());
    try {
        app.start();
        FAIL() << "expected a file-creation error";
    } catch (const core::FileCreateError &e) {
        EXPECT_NE(std::string(e.what()).find("jquery.min.js"), std::string::npos);
    }
    EXPECT_FALSE(app.started()) << "the restore is not reached";
}

TEST_F(StartFixture, WindowCloseWritesEverySectionAndHonoursStoredChartTab) {
    {
        QFile f(paths().settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Chart]\nChartTab=7\n");
    }
    kelvora::app::Application app(paths(), clock, QLocale(QLocale::English, QLocale::UnitedStates));
    ui::TForm1 window(app, true);
    window.FormCreate();
    EXPECT_EQ(window.form()->PageControl1->currentIndex(), 0);
    EXPECT_EQ(window.form()->Label94->text(), "[ , ]");
    EXPECT_FALSE(window.form()->PageControl1->isTabVisible(1)) << "Highchart tab off by default";
    EXPECT_EQ(window.form()->PageControl1->tabText(2), "Configure Chart && Alarms");
    window.chartPage()->daysBox()->clear();
    window.close();
    // The hand-made section keeps its place; the others follow in their own order.
    EXPECT_EQ(sections(), QStringList({"[Chart]", "[ComPort1]", "[ESPConfig]", "[Server]",
                                       "[Kelvora]", "[Alarm]", "[Email]", "[PushSafer]"}));
    EXPECT_TRUE(readAll(paths().settingsFile()).contains("ChartDays=1"));
}

TEST(ProgramProcess, SigtermClosesThroughTheCloseSequence) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("kelvora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVORA_EXECUTABLE), exe));
    QFile::setPermissions(exe, QFile::permissions(QStringLiteral(KELVORA_EXECUTABLE)));

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("KELVORA_LOCAL_IP"), QStringLiteral("127.0.0.1"));
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(dir.path());
    proc.start(exe, {});
    ASSERT_TRUE(proc.waitForStarted());
    ASSERT_TRUE(proc.waitForReadyRead(20000));
    const QString notice = QString::fromLocal8Bit(proc.readLine());
    EXPECT_TRUE(notice.contains("without a window")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(dir.filePath("kelvora.ini"))) << notice.toStdString();
    proc.terminate(); // SIGTERM
    ASSERT_TRUE(proc.waitForFinished(20000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    const QFileInfo ini(dir.filePath(QStringLiteral("kelvora.ini")));
    ASSERT_TRUE(ini.exists());
    EXPECT_EQ(ini.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(QDir(dir.filePath("Web/js")).exists());
}
