// PostEmail against a real SMTP server on 127.0.0.1 (aiosmtpd): plain, AUTH LOGIN, implicit
// TLS trusted through a throw-away CA, an untrusted certificate, a silent host, and the alarm
// engine driving the real mailer.
#include "alarms/Mailer.h"
#include "alarms/AlarmEngine.h"
#include "alarms/CurlSession.h"
#include "alarms/FakeChannels.h"
#include "alarms/TestLocales.h"
#include "alarms/TestPeers.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "support/SignalRecorder.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace kelvora;
using namespace kelvora::alarms;
using core::Key;

namespace {

const QLocale &kEnglish = test::english;
const QLocale &kGerman = test::german;
const QString kSmtpScript = QStringLiteral(KELVORA_TEST_DIR "/smtp_peer.py");

// One SMTP peer serves the whole suite. Each test resets the settings to plain SMTP with no login,
// so a test that switches to TLS or login affects only itself.
class MailerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_suite = new test::SuitePeer;
        // The peer listens on two named ports, PLAIN and TLS, which port() looks up later. Its
        // user and password match the ones that AuthLoginOnlyWhenTheHostRequiresLogin sets.
        s_suite->start(QStringLiteral("aiosmtpd"), kSmtpScript,
                       {QStringLiteral("--cert"), QStringLiteral("{cert}"), QStringLiteral("--key"),
                        QStringLiteral("{key}"), QStringLiteral("--user"), QStringLiteral("sensor"),
                        QStringLiteral("--password"), QStringLiteral("s3cret")},
                       {QStringLiteral("PLAIN"), QStringLiteral("TLS")});
        // Both pointers lead into s_suite and are only valid until TearDownTestSuite deletes it.
        s_peer = &s_suite->process;
        s_certs = &s_suite->certs;
    }
    static void TearDownTestSuite() { delete s_suite; }

    void SetUp() override {
        // If the suite peer failed to start, it keeps its error text, and every test stops here
        // with that text instead of talking to a server that is not there.
        ASSERT_EQ(s_suite->error, "");
        settings.set(Key::edMailServer, QStringLiteral("127.0.0.1"));
        // The port is stored as text and only parsed by the mailer at send time;
        // APortThatIsNotAWholeNumberFailsBeforeConnecting relies on this.
        settings.set(Key::edMailPort, QString::number(s_peer->port(QStringLiteral("PLAIN"))));
        settings.set(Key::edMailFrom, QStringLiteral("Kelvora <alarm@kelvora.test>"));
        // The list mixes a quoted display name that contains a comma, an address with a trailing
        // comment in brackets, and a bare address. The first test expects exactly three envelope
        // recipients, so the comma inside the quotes must not split an address.
        settings.set(Key::edMailTo,
                     QStringLiteral("\"Smith, John\" <john@example.test>, jane@example.test "
                                    "(Jane), ops@example.test"));
        settings.set(Key::edMailSubject, QStringLiteral("Kelvora Message"));
        settings.set(Key::cbUseSSL, false);
        settings.set(Key::cbLogin, false);
    }

    // Implicit TLS means switching both the flag and the port; the TLS port has no plain SMTP
    // greeting to upgrade from.
    void useTls() {
        settings.set(Key::cbUseSSL, true);
        settings.set(Key::edMailPort, QString::number(s_peer->port(QStringLiteral("TLS"))));
    }

    // Keeps only the first argument of each statusChanged emission, the text. The second argument,
    // read elsewhere through at(1), is the error flag.
    static QStringList statuses(const QList<QVariantList> &spy) {
        QStringList out;
        for (const auto &args : spy)
            out << args.at(0).toString();
        return out;
    }

    static inline test::SuitePeer *s_suite = nullptr;
    static inline test::TestCertificates *s_certs = nullptr;
    static inline test::PeerProcess *s_peer = nullptr;

    core::Settings settings;
    AlarmLatches latches;
    // A fixed time makes the Date header and the first line of the body predictable.
    // TheHeaderBlockReadsCleanlyWithTheRealZoneOffset moves it for each case.
    core::FixedClock clock{QDateTime(QDate(2016, 5, 5), QTime(14, 30, 5))};
};

TEST_F(MailerTest, PlainSmtpCarriesSenderRecipientsSubjectAndBody) {
    struct Case {
        QLocale locale;
        const char *firstLine;
    };
    // The first line of the body is the clock's time in the mailer's locale followed by " - ": 5
    // May 2016 14:30:05 reads "Thu 05 May 2016" in English and "Do. 05 Mai 2016" in German.
    const Case cases[] = {{kEnglish, "Thu 05 May 2016 - 14:30:05 - "},
                          {kGerman, "Do. 05 Mai 2016 - 14:30:05 - "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstLine);
        Mailer mailer(settings, latches, clock, c.locale);
        QSignalSpy status(&mailer, &Mailer::statusChanged);
        mailer.PostEmail(QStringLiteral("High Temperature: 25.6 (Fridge)"));
        EXPECT_EQ(statuses(status),
                  (QStringList{QStringLiteral("Sending email..."), QStringLiteral("Email sent.")}));
        // The final status carries false as its error flag.
        EXPECT_FALSE(status.last().at(1).toBool());

        // The peer's JSON record of the next message it received. Every test drains the records it
        // causes, or a later test would read them.
        const QJsonObject got = s_peer->nextRecord();
        EXPECT_EQ(got[QStringLiteral("mail_from")].toString(), "alarm@kelvora.test");
        EXPECT_EQ(
            got[QStringLiteral("rcpt_tos")].toArray().toVariantList(),
            (QVariantList{QStringLiteral("john@example.test"), QStringLiteral("jane@example.test"),
                          QStringLiteral("ops@example.test")}));
        // The login field is null when the client did not authenticate.
        EXPECT_TRUE(got[QStringLiteral("login")].isNull()); // no AUTH without the box
        const QString content = got[QStringLiteral("content")].toString();
        // The From header holds the bare address without the display name, while To below is kept
        // word for word, including the quotes and the comment.
        EXPECT_TRUE(content.contains(QStringLiteral("\r\nFrom: alarm@kelvora.test\r\n")))
            << content.toStdString();
        EXPECT_TRUE(content.contains(
            QStringLiteral("\r\nTo: \"Smith, John\" <john@example.test>, jane@example.test "
                           "(Jane), ops@example.test\r\n")));
        EXPECT_TRUE(content.contains(QStringLiteral("\r\nSubject: Kelvora Message\r\n")));
        EXPECT_TRUE(content.endsWith(QString::fromLatin1(c.firstLine) +
                                     QStringLiteral("\r\nHigh Temperature: 25.6 (Fridge)\r\n")))
            << content.toStdString();
        EXPECT_TRUE(latches.HighMailSent);
        EXPECT_FALSE(latches.LowMailSent || latches.BattMailSent);
        // Both cases share the fixture's latches, so the second case must start with the high
        // latch cleared.
        latches.HighMailSent = false;
    }
}

TEST_F(MailerTest, TheHeaderBlockReadsCleanlyWithTheRealZoneOffset) {
    struct Case {
        const char *name;
        QDateTime at;
    };
    const QDate day(2026, 12, 15);
    const QTime time(6, 53, 8);
    // One case for each kind of offset. The first is +05:30, which is 5 * 3600 + 1800 = 19800
    // seconds; the second is -10800 seconds.
    const Case cases[] = {
        {"east of UTC, half hour", QDateTime(day, time, Qt::OffsetFromUTC, 5 * 3600 + 1800)},
        {"west of UTC", QDateTime(day, time, Qt::OffsetFromUTC, -3 * 3600)},
        {"UTC", QDateTime(day, time, Qt::UTC)},
        {"this machine's local time", QDateTime(day, time)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(c.at);
        Mailer mailer(settings, latches, clock, kEnglish);
        mailer.PostEmail(QStringLiteral("Test email from Ostrelin."));
        const QJsonObject got = s_peer->nextRecord();
        const QJsonObject parsed = got[QStringLiteral("parsed")].toObject();
        // The peer parses the message with its email parser; an empty defects list means the
        // header block was well formed.
        EXPECT_EQ(parsed[QStringLiteral("defects")].toArray().size(), 0)
            << QJsonDocument(parsed).toJson().toStdString();
        EXPECT_EQ(parsed[QStringLiteral("date")].toString(), "2026-12-15T06:53:08");
        // The offset is compared in seconds, for example 19800 in the first case. toInt(-1) makes
        // a missing field fail, even in the UTC case where the expected offset is 0.
        EXPECT_EQ(parsed[QStringLiteral("utcoffset")].toInt(-1), c.at.offsetFromUtc());
        EXPECT_EQ(parsed[QStringLiteral("from")].toArray().toVariantList(),
                  QVariantList{QStringLiteral("alarm@kelvora.test")});
        EXPECT_EQ(parsed[QStringLiteral("to")].toArray().size(), 3);
        EXPECT_EQ(parsed[QStringLiteral("subject")].toString(), "Kelvora Message");
        // Date must be the first header and use the RFC date form in English, whatever the
        // mailer's locale.
        EXPECT_TRUE(got[QStringLiteral("content")].toString().startsWith(
            QStringLiteral("Date: Tue, 15 Dec 2026 06:53:08 ")));
    }
}

// The latch is chosen from the text of the message: "Battery Low" sets the battery latch and "Low
// Temperature" sets the low latch. The battery latch is never cleared here, so it stays set after
// the second send.
TEST_F(MailerTest, LatchesFollowTheTextOfASuccessfulSend) {
    Mailer mailer(settings, latches, clock, kEnglish);
    mailer.PostEmail(QStringLiteral("Battery Low: 2.90v (Fridge)"));
    s_peer->nextRecord();
    EXPECT_TRUE(latches.BattMailSent);
    EXPECT_FALSE(latches.HighMailSent || latches.LowMailSent);
    mailer.PostEmail(QStringLiteral("Low Temperature: -3 (Fridge)"));
    s_peer->nextRecord();
    EXPECT_TRUE(latches.LowMailSent);
    EXPECT_FALSE(latches.HighMailSent);
}

TEST_F(MailerTest, AuthLoginOnlyWhenTheHostRequiresLogin) {
    settings.set(Key::cbLogin, true);
    settings.set(Key::edMailUsername, QStringLiteral("sensor"));
    settings.set(Key::edMailPassword, QStringLiteral("s3cret"));
    Mailer mailer(settings, latches, clock, kEnglish);
    mailer.PostEmail(QStringLiteral("High Temperature: 25.6 (Fridge)"));
    EXPECT_EQ(mailer.status(), "Email sent.");
    EXPECT_EQ(s_peer->nextRecord()[QStringLiteral("login")].toString(), "sensor");

    // Clearing the latch shows that the failing send below sets nothing.
    latches.HighMailSent = false;
    // The same mailer reads the password from the settings at send time, so changing it after
    // construction makes the next AUTH fail.
    settings.set(Key::edMailPassword, QStringLiteral("wrong"));
    QSignalSpy status(&mailer, &Mailer::statusChanged);
    mailer.PostEmail(QStringLiteral("High Temperature: 25.6 (Fridge)"));
    // true in the error flag marks the failure, and the status text that follows it is neither
    // empty nor the success text.
    EXPECT_TRUE(status.last().at(1).toBool());
    EXPECT_NE(mailer.status(), "Email sent.");
    EXPECT_FALSE(mailer.status().isEmpty());
    EXPECT_FALSE(latches.HighMailSent);
}

TEST_F(MailerTest, ImplicitTlsTrustsTheExtraAuthority) {
    // Points the environment variable named by extraCaVariable at the throw-away CA while ca
    // lives, so the peer's certificate chains to a known authority.
    test::ScopedEnv ca(CurlSession::extraCaVariable, s_certs->caFile);
    useTls();
    Mailer mailer(settings, latches, clock, kEnglish);
    mailer.PostEmail(QStringLiteral("No signal from ESP8266 (Fridge)"));
    EXPECT_EQ(mailer.status(), "Email sent.");
    const QJsonObject got = s_peer->nextRecord();
    EXPECT_TRUE(got[QStringLiteral("content")].toString().contains(
        QStringLiteral("No signal from ESP8266 (Fridge)")));
}

TEST_F(MailerTest, AnUntrustedCertificateFailsWithItsErrorAndNoLatch) {
    struct Case {
        const char *name;
        bool otherCa;
    };
    // The first case names a different authority; the second sets no variable, so only the
    // system's authorities apply. The peer's certificate must be rejected in both.
    for (const Case c : {Case{"other authority", true}, Case{"system authorities only", false}}) {
        SCOPED_TRACE(c.name);
        // std::optional lets the variable be set in the first case only, and it is restored at the
        // end of that iteration.
        std::optional<test::ScopedEnv> ca;
        if (c.otherCa)
            ca.emplace(CurlSession::extraCaVariable, s_certs->otherCaFile);
        useTls();
        Mailer mailer(settings, latches, clock, kEnglish);
        QSignalSpy status(&mailer, &Mailer::statusChanged);
        mailer.PostEmail(QStringLiteral("High Temperature: 25.6 (Fridge)"));
        // The status carries the TLS error text, which in both cases mentions the certificate.
        EXPECT_TRUE(mailer.status().contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
            << mailer.status().toStdString();
        EXPECT_TRUE(status.last().at(1).toBool());
        EXPECT_FALSE(latches.HighMailSent);
    }
}

TEST_F(MailerTest, ASilentHostFailsWithinTheTimeLimits) {
    // Listening but never answering: the kernel completes the connection, no greeting comes.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    settings.set(Key::edMailPort, QString::number(silent.serverPort()));
    Mailer mailer(settings, latches, clock, kEnglish);
    QElapsedTimer elapsed;
    elapsed.start();
    mailer.PostEmail(QStringLiteral("High Temperature: 25.6 (Fridge)"));
    // 20 s is far above a normal send, so this only catches a send that hangs.
    EXPECT_LT(elapsed.elapsed(), 20000); // bounded, not hanging on to ReadingLock
    // Either spelling of the timeout message is accepted.
    EXPECT_TRUE(mailer.status().contains(QStringLiteral("timed out"), Qt::CaseInsensitive) ||
                mailer.status().contains(QStringLiteral("timeout"), Qt::CaseInsensitive))
        << mailer.status().toStdString();
    EXPECT_FALSE(latches.HighMailSent);
}

TEST_F(MailerTest, AHostThatStopsAnsweringFailsAtTheReplyLimit) {
    // A second peer, started for this test only with --stall. Its PLAIN port replaces the suite
    // peer's port, so the suite's queue of records is left alone.
    test::PeerProcess stalling;
    ASSERT_TRUE(stalling.start(test::pythonWith(QStringLiteral("aiosmtpd")), kSmtpScript,
                               {QStringLiteral("--stall")}, {QStringLiteral("PLAIN")}))
        << stalling.errorText().toStdString();
    settings.set(Key::edMailPort, QString::number(stalling.port(QStringLiteral("PLAIN"))));
    Mailer mailer(settings, latches, clock, kEnglish);
    mailer.setLimits({5000, 1, 60000});
    mailer.PostEmail(QStringLiteral("High Temperature: 25.6 (Fridge)"));
    EXPECT_TRUE(mailer.status().contains(QStringLiteral("timeout"), Qt::CaseInsensitive))
        << mailer.status().toStdString();
    EXPECT_FALSE(latches.HighMailSent);
}

TEST_F(MailerTest, APortThatIsNotAWholeNumberFailsBeforeConnecting) {
    // Parsing "25a" fails before any connection is made, so the peer records nothing and there is
    // nothing to drain.
    settings.set(Key::edMailPort, QStringLiteral("25a"));
    Mailer mailer(settings, latches, clock, kEnglish);
    mailer.PostEmail(QStringLiteral("High Temperature: 25.6 (Fridge)"));
    EXPECT_EQ(mailer.status(), "'25a' is not a valid integer value");
    EXPECT_FALSE(latches.HighMailSent);
}

TEST_F(MailerTest, SendsAreSerialisedAndTheTestButtonRunsOffTheCallersThread) {
    // One send starts from the test button and one from a separate std::thread. Both must reach
    // the peer, and the statuses must pair up without interleaving.
    Mailer mailer(settings, latches, clock, kEnglish);
    // The statuses come from the mailer's thread and from `other`.
    SignalRecorder status(&mailer, &Mailer::statusChanged);
    SignalRecorder finished(&mailer, &Mailer::finished);
    mailer.btnTestMailClick();
    std::thread other([&] { mailer.PostEmail(QStringLiteral("High Temperature: 30 (Fridge)")); });
    other.join();
    // qWaitFor runs the event loop for up to 10 s until the mailer emits finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
    QStringList bodies;
    for (int i = 0; i < 2; ++i)
        bodies << s_peer->nextRecord()[QStringLiteral("content")].toString().section(u'\n', -2);
    // The order of the two sends is not fixed, so the bodies are compared after sorting.
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("High Temperature: 30 (Fridge)\r\n"),
                                   QStringLiteral("Test email from Ostrelin.\r\n")}));
    // Never two sends at once: every "Sending" is followed by its own result.
    EXPECT_EQ(statuses(status.calls()),
              (QStringList{QStringLiteral("Sending email..."), QStringLiteral("Email sent."),
                           QStringLiteral("Sending email..."), QStringLiteral("Email sent.")}));
    mailer.clearStatus();
    EXPECT_EQ(mailer.status(), "");
}

TEST_F(MailerTest, TheAlarmEngineSendsThroughTheRealMailerOncePerEpisode) {
    settings.set(Key::edESPid, QStringLiteral("Fridge"));
    settings.set(Key::edHigh, QStringLiteral("25.0"));
    settings.set(Key::edLow, QStringLiteral("0.0"));
    settings.set(Key::edBattVolts, QStringLiteral("3.15"));
    settings.set(Key::edHysteresis, QStringLiteral("2.0"));
    settings.set(Key::rbPercent, false);
    settings.set(Key::cbHigh, true);
    // A high limit of 25.0 and a reading of 25.6 raise the high alarm, with both the high check
    // and the mail enabled.
    settings.set(Key::cbSendMail, true);
    core::SharedState shared;
    Mailer mailer(settings, latches, clock, kEnglish);
    test::RecordingPush push;
    test::CountingSiren siren;
    // The real mailer is the mail channel; push and siren are the recording doubles.
    AlarmEngine engine(settings, shared, latches, {mailer, push, siren}, clock, kEnglish);
    for (int i = 0; i < 2; ++i) {
        // The reading is written and evaluated while ReadingLock is held. Both passes see the same
        // high reading, so the second pass must not send a second mail.
        std::lock_guard lock(shared.ReadingLock);
        shared.reading.LeftText = QStringLiteral("25.6");
        shared.reading.LeftValue = 25.6f;
        shared.reading.RightValue = 4.0f;
        engine.evaluateAlarms();
    }
    engine.waitForAlertSends(); // the mail goes out after the reading, on the engine's worker
    const QJsonObject got = s_peer->nextRecord();
    EXPECT_TRUE(got[QStringLiteral("content")].toString().endsWith(
        QStringLiteral("\r\nHigh Temperature: 25.6 (Fridge)\r\n")));
    EXPECT_TRUE(latches.HighMailSent);
    // The second alarm found its mail under way: the next message is the one sent after it.
    mailer.PostEmail(QStringLiteral("marker"));
    EXPECT_TRUE(s_peer->nextRecord()[QStringLiteral("content")].toString().endsWith(
        QStringLiteral("\r\nmarker\r\n")));
}

} // namespace
