// The page in the running program: made after each recorded reading without holding up the
// Sender's reply, and again when the watchdog declares the signal lost.
#include "HighChartRig.h"

#include "alarms/AlarmSubsystem.h"
#include "app/Application.h"

#include "HttpClient.h"
#include "Sender.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;
using namespace kelvora::sender;
using core::Key;

namespace {

struct Program {
    explicit Program(bool highChart) {
        port = freeLoopbackPort();
        QFile ini(dir.filePath(QStringLiteral("kelvora.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[ESPConfig]\nESPid=Fridge\n[Server]\nPort=%1\n"
                                 "[Chart]\nHighChart=%2\n[Alarm]\nLostSignal=1\nLostSamples=1\n")
                      .arg(port)
                      .arg(highChart ? 1 : 0)
                      .toLatin1());
        ini.close();
        app.start();
        app.serverControl().btnServerClick();
    }
    ~Program() { app.close(); }
    QString page() { return app.pageGenerator().pagePath(); }
    QString userTemplate() { return app.pageGenerator().templatePath(); }
    HttpResult send(const char *left) {
        return Sender({"127.0.0.1", port, {}}, "Fridge").sendData({left, "3.92", "-67", "456"});
    }

    QTemporaryDir dir;
    int port = 0;
    core::SystemClock clock;
    app::Application app{core::Paths::forExecutable(dir.filePath(QStringLiteral("kelvora"))), clock,
                         QLocale(QLocale::English, QLocale::UnitedStates)};
};

} // namespace

TEST(HighChartWiring, TheReplyDoesNotWaitForThePage) {
    Program p(true);
    ASSERT_TRUE(p.app.server().isActive());
    // A User template that is a pipe: the page run blocks reading it until we write to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(p.userTemplate()).constData(), 0600), 0);

    const HttpResult reply = p.send("21.50");
    ASSERT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("received"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(p.page())) << "the reply left before the page was made";

    // A second reading is answered while the first page run still waits.
    EXPECT_EQ(p.send("21.60").status, 200);

    const int fd = ::open(QFile::encodeName(p.userTemplate()).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Later runs find a plain file with the same text.
    const QByteArray text = "%%LEFTDATA%%|%%RSSI%%|%%TIME%%\n";
    ASSERT_TRUE(test::writeAll(p.userTemplate() + ".new", text));
    ASSERT_EQ(::rename(QFile::encodeName(p.userTemplate() + ".new").constData(),
                       QFile::encodeName(p.userTemplate()).constData()),
              0);
    ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
    ::close(fd);
    p.app.pageWorker().waitIdle();
    const QByteArray page = test::readAll(p.page());
    EXPECT_TRUE(page.endsWith(",21.60],],|-67|456\r\n")) << page.toStdString();
}

TEST(HighChartWiring, OnlyWithTheOptionAndAgainWhenTheSignalIsLost) {
    {
        Program p(false);
        ASSERT_EQ(p.send("21.50").status, 200);
        p.app.pageWorker().waitIdle();
        EXPECT_FALSE(QFileInfo::exists(p.page()));
    }
    Program p(true);
    ASSERT_TRUE(test::writeAll(p.userTemplate(), "[%%NODATA%%] %%LEFTDATA%%\n"));
    ASSERT_EQ(p.send("21.50").status, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(p.page()); }, 10000));
    p.app.pageWorker().waitIdle();
    EXPECT_TRUE(test::readAll(p.page()).startsWith("[] [[Date.UTC("));

    // One missed sample is a lost signal here: the page says so.
    alarms::AlarmEngine &engine = p.app.alarms().engine;
    engine.tmrWatchdogTimer();
    ASSERT_TRUE(engine.animationVisible());
    p.app.pageWorker().waitIdle();
    EXPECT_TRUE(test::readAll(p.page()).startsWith(
        "[No data is being received from the ESP8266 Sender] [[Date.UTC("));
    {
        std::lock_guard lock(p.app.shared().ReadingLock);
        EXPECT_EQ(p.app.shared().NoDataText, "No data is being received from the ESP8266 Sender");
    }

    // A failed run that the watchdog asked for reaches the general error report.
    QSignalSpy errors(&p.app, &app::Application::generalError);
    QFile::remove(p.userTemplate());
    QDir().mkpath(p.userTemplate());
    engine.tmrWatchdogTimer();
    ASSERT_TRUE(errors.wait(10000));
    EXPECT_TRUE(errors[0][0].toString().contains("highchart-template.htm"));
}
