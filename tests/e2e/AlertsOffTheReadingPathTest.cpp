// The whole program without a window, while an alarm holds: a mail host that accepts the
// connection and never answers and a push endpoint that never answers must not delay the
// Sender's reply or any recording, and once the hosts answer again each alarm episode brings
// exactly one e-mail and one push.
#include "app/Application.h"

#include "HttpClient.h"
#include "Sender.h"
#include "alarms/TestPeers.h"
#include "support/FileLines.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using namespace kelvora;
using core::Key;
using namespace kelvora::sender;

namespace {

// A host on 127.0.0.1 whose kernel completes every connection while the program behind it
// never accepts, reads or answers.
class SilentHost {
public:
    SilentHost() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            ::listen(m_fd, 16) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~SilentHost() { ::close(m_fd); }
    int port() const { return m_port; }
    // Connections made to it so far (taken off its queue now).
    int connectionsSoFar() {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        int n = 0;
        for (int c; (c = ::accept(m_fd, nullptr, nullptr)) >= 0; ++n)
            ::close(c);
        return n;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

class AlertsOffTheReadingPath : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_smtp = new alarms::test::SuitePeer;
        s_smtp->start(QStringLiteral("aiosmtpd"),
                      QStringLiteral(KELVORA_ALARM_TESTS "/smtp_peer.py"), {},
                      {QStringLiteral("PLAIN")});
        s_push = new alarms::test::SuitePeer;
        s_push->start(QStringLiteral("json"), QStringLiteral(KELVORA_ALARM_TESTS "/push_peer.py"),
                      {QStringLiteral(KELVORA_FIXTURES "/alarms/push_replies.json")},
                      {QStringLiteral("PORT")});
    }
    static void TearDownTestSuite() {
        delete s_smtp;
        delete s_push;
    }

    void SetUp() override {
        ASSERT_EQ(s_smtp->error, "");
        ASSERT_EQ(s_push->error, "");
        app.start();
        core::Settings &s = app.settings();
        s.set(Key::edESPid, QStringLiteral("Fridge"));
        s.set(Key::edServerPort, QString::number(port));
        s.set(Key::cbHigh, true);
        s.set(Key::edHigh, QStringLiteral("20.0"));
        s.set(Key::edHysteresis, QStringLiteral("2.0"));
        s.set(Key::rbPercent, false);
        s.set(Key::cbSoundAlarm, false);
        s.set(Key::cbSendMail, true);
        s.set(Key::edMailServer, QStringLiteral("127.0.0.1"));
        s.set(Key::edMailFrom, QStringLiteral("alarm@kelvora.test"));
        s.set(Key::edMailTo, QStringLiteral("ops@example.test"));
        s.set(Key::cbNotification, true);
        s.set(Key::edUserKey, QStringLiteral("abcdefghijklmnopqrstuvwx"));
        s.set(Key::edDeviceID, QStringLiteral("1234"));
        // Short limits, so that the silent hosts' sends fail within a few seconds.
        app.alarms().mailer.setLimits({1000, 2, 2000});
        app.alarms().push.setLimits(1000, 2000);
        app.serverControl().btnServerClick();
        ASSERT_TRUE(app.server().isActive());
    }
    void TearDown() override { app.close(); }

    void useHosts(int mailPort, const QString &pushUrl) {
        app.settings().set(Key::edMailPort, QString::number(mailPort));
        app.settings().set(Key::PushUrl, pushUrl);
    }
    // One data request; its reply must come at once.
    void reading(const char *temperature) {
        const auto began = std::chrono::steady_clock::now();
        const HttpResult r = sender.sendData({temperature, "3.90", "-67", ""});
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ASSERT_EQ(r.status, 200) << r.error;
        EXPECT_EQ(r.body, expectedReply("Fridge", temperature, "3.90"));
        EXPECT_LT(waited, 0.5) << "the reply waited for a mail host or a push server";
        ++recorded;
        EXPECT_EQ(fileLines(dataFile()).size(), recorded) << "every reading is recorded";
    }
    QString dataFile() const { return app.paths().dataFolder() + QStringLiteral("/data.txt"); }
    // Records the peers received after the queued sends have ended.
    static int take(alarms::test::PeerProcess &peer, QStringList *texts = nullptr) {
        int n = 0;
        for (QJsonObject record; !(record = peer.nextRecord(300)).isEmpty(); ++n)
            if (texts)
                *texts << record.value(QStringLiteral("content")).toString() +
                              record.value(QStringLiteral("body")).toString();
        return n;
    }

    static inline alarms::test::SuitePeer *s_smtp = nullptr;
    static inline alarms::test::SuitePeer *s_push = nullptr;

    QTemporaryDir dir;
    core::SystemClock clock;
    app::Application app{core::Paths::forExecutable(dir.filePath(QStringLiteral("kelvora"))), clock,
                         QLocale(QLocale::English, QLocale::UnitedStates)};
    const int port = freeLoopbackPort();
    Sender sender{Target{"127.0.0.1", port, {}}, "Fridge"};
    qsizetype recorded = 0;
};

TEST_F(AlertsOffTheReadingPath, SilentHostsNeverDelayTheReplyAndEachEpisodeMailsOnce) {
    SilentHost mailHost, pushHost;
    useHosts(mailHost.port(), QStringLiteral("http://127.0.0.1:%1/ok").arg(pushHost.port()));
    for (const char *t : {"25.0", "25.5", "26.0"})
        reading(t);
    app.alarms().engine.waitForAlertSends(); // both sends run into their time limits
    EXPECT_EQ(mailHost.connectionsSoFar(), 1) << "one send per episode while one is out";
    EXPECT_EQ(pushHost.connectionsSoFar(), 1);
    EXPECT_FALSE(app.alarms().latches.HighMailSent || app.alarms().latches.HighPushSent);

    // The hosts answer again: the next alarming reading sends, once.
    alarms::test::PeerProcess &smtp = s_smtp->process;
    alarms::test::PeerProcess &push = s_push->process;
    useHosts(smtp.port(QStringLiteral("PLAIN")),
             QStringLiteral("http://127.0.0.1:%1/ok").arg(push.port(QStringLiteral("PORT"))));
    reading("26.5");
    reading("27.0");
    app.alarms().engine.waitForAlertSends();
    reading("27.5");
    app.alarms().engine.waitForAlertSends();
    QStringList mails;
    EXPECT_EQ(take(smtp, &mails), 1);
    ASSERT_FALSE(mails.isEmpty());
    EXPECT_TRUE(mails[0].contains(QStringLiteral("High Temperature: 26.5 (Fridge)")))
        << mails[0].toStdString();
    EXPECT_EQ(take(push), 1);
    EXPECT_TRUE(app.alarms().latches.HighMailSent && app.alarms().latches.HighPushSent);

    // Below the reset threshold the episode ends; the next one sends again, once.
    reading("17.0");
    reading("25.0");
    reading("25.0");
    app.alarms().engine.waitForAlertSends();
    EXPECT_EQ(take(smtp), 1);
    EXPECT_EQ(take(push), 1);
    EXPECT_EQ(mailHost.connectionsSoFar() + pushHost.connectionsSoFar(), 0);
}

} // namespace
