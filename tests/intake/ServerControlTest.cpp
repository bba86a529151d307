// Starting and stopping the server, the texts the window shows for it, and the server
// password's "Show" box.
#include "intake/ServerControl.h"
#include "core/Settings.h"
#include "intake/HttpReply.h"
#include "intake/HttpRequest.h"
#include "intake/HttpServer.h"

#include <HttpClient.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using kelvora::core::Key;
using kelvora::intake::HttpReply;
using kelvora::intake::HttpRequest;
using kelvora::intake::HttpServer;
using kelvora::intake::ServerControl;

namespace {

class ServerControlFixture : public ::testing::Test {
protected:
    ServerControlFixture()
        : server([](const HttpRequest &, HttpReply &reply) { reply.body = "up"; }),
          control(settings, server, dir.path()) {
        control.setAddressSource([] { return QStringLiteral("127.0.0.1"); });
    }
    QTemporaryDir dir;
    kelvora::core::Settings settings;
    HttpServer server;
    ServerControl control;
};

TEST_F(ServerControlFixture, StartAndStopSetTheTextsAndTheStateShown) {
    const QString port = QString::number(kelvora::sender::freeLoopbackPort());
    settings.set(Key::edServerPort, port);
    QSignalSpy active(&control, &ServerControl::serverActiveChanged);
    QSignalSpy status(&control, &ServerControl::statusTextChanged);
    QSignalSpy sendDisabled(&control, &ServerControl::sendButtonDisabled);
    QSignalSpy label6(&control, &ServerControl::localIpWarningCleared);
    QSignalSpy errors(&control, &ServerControl::errorMessage);

    control.btnServerClick();
    ASSERT_TRUE(control.isActive()) << errors.value(0).value(0).toString().toStdString();
    EXPECT_EQ(control.btnServerCaption(), "Stop Server");
    EXPECT_EQ(control.statusText(), "  Server Listening on 127.0.0.1:" + port);
    EXPECT_EQ(control.ServerAddress(), "127.0.0.1:" + port);
    EXPECT_EQ(settings.edComputerIP(), "127.0.0.1");
    ASSERT_EQ(active.count(), 1);
    EXPECT_TRUE(active.at(0).at(0).toBool());
    EXPECT_EQ(label6.count(), 1);
    EXPECT_EQ(sendDisabled.count(), 0);
    const auto reply = kelvora::sender::httpRequest("http://127.0.0.1:" + port.toStdString() + "/");
    EXPECT_EQ(reply.body, "up");

    control.btnServerClick();
    EXPECT_FALSE(control.isActive());
    EXPECT_EQ(control.btnServerCaption(), "Start Server");
    EXPECT_EQ(control.statusText(), "Server Stopped");
    EXPECT_EQ(sendDisabled.count(), 1);
    ASSERT_EQ(active.count(), 2);
    EXPECT_FALSE(active.at(1).at(0).toBool());
    EXPECT_EQ(errors.count(), 0);
    EXPECT_FALSE(kelvora::sender::httpRequest("http://127.0.0.1:" + port.toStdString() + "/").ok);
}

TEST_F(ServerControlFixture, AutomaticStartHappensAtTheFirstShowingOnly) {
    settings.set(Key::edServerPort, QString::number(kelvora::sender::freeLoopbackPort()));
    control.startAutomatically(); // cbAuto unchecked
    EXPECT_FALSE(control.isActive());

    ServerControl second(settings, server, dir.path());
    second.setAddressSource([] { return QStringLiteral("127.0.0.1"); });
    settings.set(Key::cbAuto, true);
    second.startAutomatically();
    EXPECT_TRUE(second.isActive());
    second.btnServerClick();     // the user stops it
    second.startAutomatically(); // the window is shown again, from the tray
    EXPECT_FALSE(second.isActive());
}

TEST_F(ServerControlFixture, PortThatIsNotANumberChangesNothing) {
    settings.set(Key::edServerPort, QStringLiteral("8o8o"));
    QSignalSpy errors(&control, &ServerControl::errorMessage);
    QSignalSpy active(&control, &ServerControl::serverActiveChanged);
    QSignalSpy caption(&control, &ServerControl::btnServerCaptionChanged);
    QSignalSpy status(&control, &ServerControl::statusTextChanged);
    control.btnServerClick();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "'8o8o' is not a valid integer value");
    EXPECT_FALSE(control.isActive());
    EXPECT_EQ(active.count() + caption.count() + status.count(), 0);
    EXPECT_EQ(control.btnServerCaption(), "Start Server");
}

TEST_F(ServerControlFixture, PortInUseGivesOneMessageAndTheButtonStillReadsStart) {
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(taken, reinterpret_cast<sockaddr *>(&a), &len);
    settings.set(Key::edServerPort, QString::number(ntohs(a.sin_port)));

    QSignalSpy errors(&control, &ServerControl::errorMessage);
    QSignalSpy active(&control, &ServerControl::serverActiveChanged);
    QSignalSpy status(&control, &ServerControl::statusTextChanged);
    control.btnServerClick();
    ::close(taken);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains(QStringLiteral("Address already in use")))
        << errors.at(0).at(0).toString().toStdString();
    EXPECT_FALSE(control.isActive());
    EXPECT_EQ(control.btnServerCaption(), "Start Server");
    EXPECT_EQ(active.count(), 0); // Label37 still shows
    EXPECT_EQ(status.count(), 0);
}

TEST(ServerStartFailure, APortBelow1024RefusedForRightsSaysWhatToDo) {
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    const QString inUse = QString::fromLocal8Bit(std::strerror(EADDRINUSE));
    struct Case {
        int port;
        int error;
        QString libraryMessage;
        bool hint;
    };
    const Case cases[] = {
        {80, EACCES, QString(), true},
        {80, 0, QStringLiteral("Failed to bind to port 80: ") + denied, true},
        {1023, EACCES, QString(), true},
        {1024, EACCES, QString(), false}, // not a privileged port
        {8080, 0, QStringLiteral("Failed to bind to port 8080: ") + inUse, false},
        {80, EADDRINUSE, QString(), false}, // taken, not forbidden
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        const QString text = HttpServer::startFailureText(QStringLiteral("127.0.0.1"), c.port,
                                                          c.error, c.libraryMessage);
        if (!c.libraryMessage.isEmpty())
            EXPECT_TRUE(text.startsWith(c.libraryMessage)) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(c.error))));
        EXPECT_EQ(text.contains(QStringLiteral("ports below 1024 need extra rights")), c.hint)
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("such as 8080")), c.hint);
    }
}

TEST_F(ServerControlFixture, ShowPasswordAsksForItWhileTheWindowIsVisible) {
    struct Case {
        const char *name;
        bool visible;
        std::optional<QString> answer;
        bool checkedAfter;
        bool maskedAfter;
        int prompts;
    } cases[] = {
        {"right answer", true, QStringLiteral("s3cret"), true, false, 1},
        {"wrong answer", true, QStringLiteral("S3cret"), false, true, 1},
        {"cancelled", true, std::nullopt, false, true, 1},
        {"while loading", false, QStringLiteral("s3cret"), true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.set(Key::cbServerShow, false);
        settings.set(Key::edServerPass, QStringLiteral("s3cret"));
        int prompts = 0;
        control.setPrompt([&](const QString &title, const QString &prompt, const QString &def) {
            ++prompts;
            EXPECT_EQ(title, "Show Password");
            EXPECT_EQ(prompt, "Enter Password");
            EXPECT_EQ(def, "");
            return c.answer;
        });
        control.setMainWindowVisible(c.visible);
        settings.set(Key::cbServerShow, true);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(settings.cbServerShow(), c.checkedAfter);
        EXPECT_EQ(control.serverPasswordMasked(), c.maskedAfter);
    }
    control.setMainWindowVisible(true);
    control.applyServerPasswordMask(); // the page shown with "Show" still checked
    EXPECT_FALSE(control.serverPasswordMasked());
    settings.set(Key::cbServerShow, false);
    EXPECT_TRUE(control.serverPasswordMasked());
}

TEST_F(ServerControlFixture, LeavingThePortRebuildsTheAddressAndTheSamplePage) {
    settings.set(Key::edComputerIP, QStringLiteral("192.168.1.20"));
    settings.set(Key::edServerPort, QStringLiteral("8080"));
    settings.set(Key::edChartName, QStringLiteral("chart1.jpg"));
    QSignalSpy address(&control, &ServerControl::ServerAddressChanged);
    control.edServerPortExit();
    EXPECT_EQ(control.ServerAddress(), "192.168.1.20:8080");
    EXPECT_EQ(address.count(), 1);
    QFile page(dir.path() + "/sample.htm");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("src=\"http://192.168.1.20:8080/chart1.jpg\""));
    page.close();

    settings.set(Key::cbSampleWeb, true);
    settings.set(Key::edServerPort, QStringLiteral("81"));
    control.edServerPortExit();
    EXPECT_EQ(control.ServerAddress(), "192.168.1.20:81");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("192.168.1.20:8080")); // not rewritten
    EXPECT_FALSE(control.isActive()); // the port takes effect at the next start only
}

} // namespace
