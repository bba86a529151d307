// Start and close sequences: folders, the files the program carries, the Settings file written
// at every regular close (including SIGTERM on the real executable).
#include "app/Application.h"
#include "chart/widgets/ChartPage.h"
#include "core/EmbeddedFiles.h"
#include "core/LocaleFormat.h"
#include "store/widgets/CsvPanel.h"
#include "ui/TForm1.h"
#include "ui_CsvPanel.h"
#include "ui_TForm1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <HttpClient.h>
#include <Sender.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;

namespace {

// An unreadable file gives an empty array, so a check on its content fails rather than stopping
// the test.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the program started in `dir` as a headless run: no display and no platform plugin
// chosen, only 127.0.0.1.
bool startHeadless(QProcess &proc, const QTemporaryDir &dir) {
    // Copying the executable, with its permissions so it can still run, makes the temporary folder
    // the program's folder. A true result only means the process launched; callers then wait for
    // its first output line.
    const QString exe = dir.filePath(QStringLiteral("kelvora"));
    if (!QFile::copy(QStringLiteral(KELVORA_EXECUTABLE), exe))
        return false;
    QFile::setPermissions(exe, QFile::permissions(QStringLiteral(KELVORA_EXECUTABLE)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("KELVORA_LOCAL_IP"), QStringLiteral("127.0.0.1"));
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(dir.path());
    proc.start(exe, {});
    return proc.waitForStarted();
}

// paths() is rebuilt from the temporary folder on each call; sections() lists the Settings file's
// section headers in file order, and none if the file cannot be read.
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
        // This Application lives in its own scope, so it is destroyed before the files are edited
        // and the second start finds them as a user would leave them.
        kelvora::app::Application app(paths(), clock,
                                      QLocale(QLocale::English, QLocale::UnitedStates));
        app.start();
        for (const QString &folder :
             {paths().dataFolder(), paths().webFolder(), paths().jsFolder()})
            EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
        // The size floors show that whole scripts were written, not an empty or cut-off file.
        EXPECT_TRUE(readAll(paths().helpFile()).contains("<html"));
        EXPECT_GT(readAll(paths().jsFolder() + "/highstock.js").size(), 100000);
        EXPECT_GT(readAll(paths().jsFolder() + "/jquery.min.js").size(), 50000);
        // The US English locale gives a comma; the German start below gets a semicolon.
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
    // A symbolic link to a path that does not exist sits where jquery.min.js must be written, so
    // creating that file fails.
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
        // ChartTab=7 names no tab of the six, yet the window opens page 0. This hand-made file
        // also puts [Chart] first, which the order check below relies on.
        f.write("[Chart]\nChartTab=7\n");
    }
    kelvora::app::Application app(paths(), clock, QLocale(QLocale::English, QLocale::UnitedStates));
    ui::TForm1 window(app, true);
    window.FormCreate();
    EXPECT_EQ(window.form()->PageControl1->currentIndex(), 0);
    EXPECT_EQ(window.csvPanel()->form()->Label94->text(), "[ , ]");
    EXPECT_FALSE(window.form()->PageControl1->isTabVisible(1)) << "Highchart tab off by default";
    EXPECT_EQ(window.form()->PageControl1->tabText(2), "Configure Chart && Alarms");
    // Emptying the days box before the close makes the close store ChartDays=1.
    window.chartPage()->daysBox()->clear();
    window.close();
    // The hand-made section keeps its place; the others follow in their own order.
    EXPECT_EQ(sections(), QStringList({"[Chart]", "[ComPort1]", "[ESPConfig]", "[Server]",
                                       "[Kelvora]", "[Alarm]", "[Email]", "[PushSafer]"}));
    EXPECT_TRUE(readAll(paths().settingsFile()).contains("ChartDays=1"));
}

TEST(ProgramProcess, SigtermClosesThroughTheCloseSequence) {
    QTemporaryDir dir;

    QProcess proc;
    ASSERT_TRUE(startHeadless(proc, dir));
    // The first output line is the headless notice, which names the Settings file in the copied
    // program's folder.
    ASSERT_TRUE(proc.waitForReadyRead(20000));
    const QString notice = QString::fromLocal8Bit(proc.readLine());
    EXPECT_TRUE(notice.contains("without a window")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(dir.filePath("kelvora.ini"))) << notice.toStdString();
    proc.terminate(); // SIGTERM
    ASSERT_TRUE(proc.waitForFinished(20000));
    // A normal exit with code 0 after SIGTERM shows the signal led to the regular close that wrote
    // the Settings file, which must carry no group or other read or write bits.
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    const QFileInfo ini(dir.filePath(QStringLiteral("kelvora.ini")));
    ASSERT_TRUE(ini.exists());
    EXPECT_EQ(ini.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(QDir(dir.filePath("Web/js")).exists());
}

TEST(ProgramProcess, SigtermClosesWithinSecondsWithRequestsInFlight) {
    QTemporaryDir dir;
    // A mail host that never answers, a FIFO in the Web folder, and an alarm that will hold.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding to port 0 lets the system choose a free loopback port, read back with getsockname.
    // The socket listens but never accepts or answers.
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof host;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&host), sizeof host), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&host), &len), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Web"))));
    // Opening a FIFO for reading blocks until a writer opens it, and none ever does here; the
    // request for it is expected to get 404.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("Web/pipe.htm"))), 0644), 0);
    const int port = kelvora::sender::freeLoopbackPort();
    {
        QFile ini(dir.filePath(QStringLiteral("kelvora.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Device name, the free server port with Auto=1, a high alarm at 20.0 with mail, and the
        // silent socket as mail host.
        ini.write(QStringLiteral("[ESPConfig]\nESPid=Fridge\n[Server]\nPort=%1\nAuto=1\n"
                                 "[Alarm]\ncbHigh=1\nedHigh=20.0\nSendMail=1\n"
                                 "[Email]\nHost=127.0.0.1\nMailPort=%2\nEmailTo=ops@example.test\n"
                                 "EmailFrom=alarm@kelvora.test\n")
                      .arg(port)
                      .arg(ntohs(host.sin_port))
                      .toLatin1());
    }
    QProcess proc;
    ASSERT_TRUE(startHeadless(proc, dir));
    ASSERT_TRUE(proc.waitForReadyRead(20000));

    // The reading raises the alarm: its e-mail now waits for the silent host.
    const kelvora::sender::Target target{"127.0.0.1", port, {}};
    kelvora::sender::Sender sender(target, "Fridge");
    kelvora::sender::HttpResult reply;
    // The server starts in the background, so sending is retried up to 100 times until a reply is
    // ok; 25.0 is above the 20.0 limit. The reply must come in under a second while the mail still
    // waits.
    for (int attempt = 0; attempt < 100 && !reply.ok; ++attempt)
        reply = sender.sendData({"25.0", "3.90", "-67", ""}); // until the server listens
    ASSERT_EQ(reply.status, 200) << reply.error;
    EXPECT_LT(reply.seconds, 1.0);
    // A request for the FIFO, and a client that never finishes its request.
    const kelvora::sender::HttpResult fifo =
        kelvora::sender::httpRequest("http://127.0.0.1:" + std::to_string(port) + "/pipe.htm");
    EXPECT_EQ(fifo.status, 404) << fifo.error;
    // Only a request line is sent, without the blank line that ends the headers, so the request
    // never completes; MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE here.
    const int slow = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr *>(&server), sizeof server), 0);
    ::send(slow, "GET /sample.htm HTTP/1.1\r\n", 26, MSG_NOSIGNAL);

    QElapsedTimer closing;
    closing.start();
    proc.terminate(); // SIGTERM
    ASSERT_TRUE(proc.waitForFinished(20000));
    // Six seconds covers the whole close with the mail, the FIFO request and the slow client all
    // pending.
    EXPECT_LT(closing.elapsed(), 6000) << "the close waited for the mail host or a request";
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("kelvora.ini"))).contains("edHigh=20.0"));
    ::close(slow);
    ::close(silent);
}

TEST(ProgramProcess, ChosenFolderFromTheCommandLineOrTheEnvironment) {
    struct Case {
        const char *what;
        bool viaArgument;
    };
    // Both ways name the same nested folder, which does not exist yet, so the program must create
    // it with its parents; the build tree's executable runs with --headless.
    for (const Case c : {Case{"--portable DIR", true}, Case{"KELVORA_HOME", false}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("state/kelvora"));
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_LOCAL_IP"), QStringLiteral("127.0.0.1"));
        if (!c.viaArgument)
            env.insert(QStringLiteral("KELVORA_HOME"), chosen);
        proc.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--headless")};
        if (c.viaArgument)
            args << QStringLiteral("--portable") << chosen;
        proc.start(QStringLiteral(KELVORA_EXECUTABLE), args);
        ASSERT_TRUE(proc.waitForStarted());
        ASSERT_TRUE(proc.waitForReadyRead(20000));
        const QString notice = QString::fromLocal8Bit(proc.readLine());
        EXPECT_TRUE(notice.contains("chosen folder " + chosen)) << notice.toStdString();
        proc.terminate();
        ASSERT_TRUE(proc.waitForFinished(20000));
        EXPECT_TRUE(QFileInfo::exists(chosen + "/kelvora.ini"));
        EXPECT_TRUE(QFileInfo::exists(chosen + "/Web/js/highstock.js"));
        EXPECT_TRUE(QDir(chosen + "/Data").exists());
    }
}

// An installed copy: the program folder is not writable for the user, so the files go to the
// user's XDG folders (their usual fallbacks under HOME). Root may write anywhere, so under root
// the program runs as the user "nobody".
TEST(ProgramProcess, ReadOnlyProgramFolderKeepsFilesInTheUsersFolders) {
    // The temporary folder and bin get read and execute for all and write for the owner; bin and
    // the executable then lose owner write, so the program's own folder is not writable.
    QTemporaryDir dir;
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const auto readOnly = open & ~QFile::Permissions(QFile::WriteOwner);
    QFile::setPermissions(dir.path(), open);
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(bin);
    QDir().mkpath(home);
    const QString exe = bin + QStringLiteral("/kelvora");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVORA_EXECUTABLE), exe));
    QFile::setPermissions(exe, readOnly);
    QFile::setPermissions(bin, readOnly);

    QString program = exe;
    QStringList args{QStringLiteral("--headless")};
    // Under root, home is opened for writing by everyone so the other user can create its folders,
    // and setpriv starts the program with the numeric user and group given and no supplementary
    // groups.
    if (::geteuid() == 0) {
        QFile::setPermissions(home, open | QFile::WriteGroup | QFile::WriteOther);
        args.prepend(exe);
        args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups")} +
               args;
        program = QStringLiteral("setpriv");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the XDG variables the fallbacks under HOME apply: .config for the Settings file,
    // .local/share for data and scripts. KELVORA_HOME is removed so no chosen folder overrides
    // them.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "KELVORA_HOME", "DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("KELVORA_LOCAL_IP"), QStringLiteral("127.0.0.1"));
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(program, args);
    ASSERT_TRUE(proc.waitForStarted());
    ASSERT_TRUE(proc.waitForReadyRead(20000)) << proc.readAllStandardError().toStdString();
    const QString notice = QString::fromLocal8Bit(proc.readLine());
    EXPECT_TRUE(notice.contains("per-user folders " + home + "/.config/kelvora"))
        << notice.toStdString();
    proc.terminate();
    ASSERT_TRUE(proc.waitForFinished(20000));
    EXPECT_EQ(proc.exitCode(), 0);
    // Write permission goes back to bin so the temporary folder can be removed afterwards; the
    // Settings file must not appear in bin.
    QFile::setPermissions(bin, open);
    EXPECT_TRUE(QFileInfo::exists(home + "/.config/kelvora/kelvora.ini"));
    EXPECT_TRUE(QDir(home + "/.local/share/kelvora/Data").exists());
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/kelvora/Web/js/highstock.js"));
    EXPECT_FALSE(QFileInfo::exists(bin + "/kelvora.ini"));
}

TEST(ProgramProcess, HelpAndVersionNeedNoDisplayAndMistakesFail) {
    struct Case {
        QStringList args;
        int exitCode;
        const char *says;
    };
    // Each case gives arguments, the expected exit code and a text that stdout or stderr must
    // contain; an unknown option exits with 2 and names the option.
    const Case cases[] = {
        {{"--version"}, 0, "Kelvora 1."},
        {{"--help"}, 0, "--portable <folder>"},
        {{"--no-such-option"}, 2, "no-such-option"},
    };
    for (const Case &c : cases) {
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without QT_QPA_PLATFORM a window system would be tried if the program opened one, and
        // the invalid DISPLAY makes that fail, so success shows these options need no display.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":none")); // would fail if opened
        proc.setProcessEnvironment(env);
        proc.start(QStringLiteral(KELVORA_EXECUTABLE), c.args);
        ASSERT_TRUE(proc.waitForFinished(20000));
        EXPECT_EQ(proc.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
        const QString out =
            QString::fromLocal8Bit(proc.readAllStandardOutput() + proc.readAllStandardError());
        EXPECT_TRUE(out.contains(QLatin1String(c.says))) << out.toStdString();
    }
}
