// SendNotification: the two form encodings, the reply split, and posts to a local HTTP
// endpoint standing in for the push service (plain and https with a throw-away CA).
#include "alarms/PushNotifier.h"
#include "alarms/AlertFormat.h"
#include "alarms/CurlSession.h"
#include "alarms/PushRequest.h"
#include "alarms/TestLocales.h"
#include "alarms/TestPeers.h"
#include "core/Settings.h"
#include "support/SignalRecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::alarms;
using core::Key;

namespace {

const QLocale &kEnglish = test::english;
const QLocale &kGerman = test::german;
// 20 characters is accepted; AKeyOf19CharactersSendsNothing uses the first 19.
const QString kKey = QStringLiteral("abcdefghij0123456789"); // 20 characters

TEST(PushRequest, Encodings) {
    struct Case {
        const char *input;
        const char *value;
        const char *text;
    };
    // In these cases valueEncode keeps letters and digits, turns a space into '+' and escapes
    // everything else as UTF-8 bytes in upper-case hex. textEncode uses lower-case hex and also
    // keeps the characters @!$'()*-._ unchanged.
    const Case cases[] = {
        {"Test", "Test", "Test"},
        {"a b", "a+b", "a+b"},
        {"14:30", "14%3A30", "14%3a30"},
        {"Kelvora.", "Kelvora%2E", "Kelvora."},
        {"@!$'()*-._", "%40%21%24%27%28%29%2A%2D%2E%5F", "@!$'()*-._"},
        {"&=+%,/", "%26%3D%2B%25%2C%2F", "%26%3d%2b%25%2c%2f"},
        {"25\u00b0", "25%C2%B0", "25%c2%b0"}, // UTF-8 bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(PushRequest::valueEncode(input), QByteArray(c.value));
        EXPECT_EQ(PushRequest::textEncode(input), QString::fromLatin1(c.text));
    }
}

TEST(PushRequest, BodyEncodesTitleAndMessageTwiceAndEndsWithAnAmpersand) {
    PushRequest::Fields f;
    f.device = QStringLiteral("12 3:4");
    f.title = QStringLiteral("Kelvora. 05 May 14:30");
    f.message = QStringLiteral("Alarm: 1 2");
    f.key = QStringLiteral("k y:");
    f.icon = QStringLiteral("15");
    // Device and key go through valueEncode once, while title and message go through textEncode
    // and then valueEncode. So "14:30" becomes "14%3a30" and then "14%253a30", and each space
    // becomes '+' and then "%2B". Every field, including the last, ends with '&'.
    EXPECT_EQ(PushRequest::body(f),
              QByteArray("d=12+3%3A4&t=Kelvora%2E%2B05%2BMay%2B14%253a30&m=Alarm%253a%2B1%2B2&"
                         "k=k+y%3A&i=15&"));
}

TEST(PushRequest, TitleInBothLanguages) {
    const QDateTime at(QDate(2026, 5, 5), QTime(14, 30, 59));
    // The seconds are dropped without rounding: 14:30:59 shows as 14:30.
    EXPECT_EQ(AlertFormat::pushTitle(at, kEnglish), "Kelvora. 05 May 14:30");
    EXPECT_EQ(AlertFormat::pushTitle(at, kGerman), "Kelvora. 05 Mai 14:30");
}

TEST(PushRequest, ReplySplit) {
    struct Case {
        const char *reply;
        QStringList parts;
    };
    // The outer braces are removed, commas inside double or single quotes do not split, CRLF
    // splits like a comma and empty parts are dropped. A reply without braces, like "x", gives no
    // parts.
    const Case cases[] = {
        {R"({"a":1,"b":"x,y","c":3,"d":4})", {R"("a":1)", R"("b":"x,y")", R"("c":3)", R"("d":4)"}},
        {"{'a,b',c,,d\r\ne}", {"'a,b'", "c", "d", "e"}},
        {"{}", {}},
        {"x", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(PushRequest::splitReply(QString::fromUtf8(c.reply)), c.parts);
    }
    // Only the "available" key is turned into the remaining sentence; any other key just loses its
    // quotes, so "left":"7" becomes left:7.
    EXPECT_EQ(PushRequest::remainingText(QStringLiteral("\"available\":982")),
              "Notifications remaining: 982");
    EXPECT_EQ(PushRequest::remainingText(QStringLiteral("\"left\":\"7\"")), "left:7");
}

// One HTTP peer serves the suite. It takes its replies from the fixture file and listens on the
// PORT and TLS ports; each test picks a reply through the last segment of the URL.
class PushEndpointTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_suite = new test::SuitePeer;
        s_suite->start(QStringLiteral("json"), QStringLiteral(KELVORA_TEST_DIR "/push_peer.py"),
                       {QStringLiteral(KELVORA_FIXTURES "/alarms/push_replies.json"),
                        QStringLiteral("--cert"), QStringLiteral("{cert}"), QStringLiteral("--key"),
                        QStringLiteral("{key}")},
                       {QStringLiteral("PORT"), QStringLiteral("TLS")});
        s_peer = &s_suite->process;
        s_certs = &s_suite->certs;
    }
    static void TearDownTestSuite() { delete s_suite; }

    void SetUp() override {
        ASSERT_EQ(s_suite->error, "");
        settings.set(Key::edUserKey, kKey);
        settings.set(Key::edDeviceID, QStringLiteral("1234"));
        useReply("ok");
    }
    void useReply(const char *name, bool https = false) {
        settings.set(Key::PushUrl, QStringLiteral("%1://127.0.0.1:%2/api/%3")
                                       .arg(https ? "https" : "http")
                                       .arg(s_peer->port(https ? "TLS" : "PORT"))
                                       .arg(QString::fromLatin1(name)));
    }

    static inline test::SuitePeer *s_suite = nullptr;
    static inline test::TestCertificates *s_certs = nullptr;
    static inline test::PeerProcess *s_peer = nullptr;

    core::Settings settings;
    core::FixedClock clock{QDateTime(QDate(2026, 5, 5), QTime(14, 30, 12))};
    // Declared after settings and clock, which it holds references to.
    PushNotifier push{settings, clock, kEnglish};
};

TEST_F(PushEndpointTest, PostsTheExactFormAndFillsTheLabelsFromTheReply) {
    QSignalSpy remaining(&push, &PushNotifier::remainingChanged);
    push.SendNotification(QStringLiteral("High Temp.25.6c Fridge: now"), QStringLiteral("62"));

    const QJsonObject got = s_peer->nextRecord();
    EXPECT_EQ(got[QStringLiteral("version")].toString(), "HTTP/1.0");
    EXPECT_EQ(got[QStringLiteral("path")].toString(), "/api/ok");
    EXPECT_EQ(got[QStringLiteral("content_type")].toString(), "application/x-www-form-urlencoded");
    // The device 1234 and the key need no escaping. The title comes from the clock (14:30:12 gives
    // "05 May 14:30"), and the title and message are both encoded twice.
    EXPECT_EQ(got[QStringLiteral("body")].toString(),
              QStringLiteral("d=1234&t=Kelvora%2E%2B05%2BMay%2B14%253a30&"
                             "m=High%2BTemp%2E25%2E6c%2BFridge%253a%2Bnow&k=") +
                  kKey + QStringLiteral("&i=62&"));

    // The four labels are the reply's parts, in order.
    EXPECT_EQ(push.replyLabels(),
              (QStringList{QStringLiteral("\"status\":1"),
                           QStringLiteral("\"success\":\"message transmitted\""),
                           QStringLiteral("\"available\":982"),
                           QStringLiteral("\"message_ids\":\"18265430:34,18265431:35\"")}));
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_EQ(remaining[0][0].toString(), "Notifications remaining: 982");
    // The text persists through its setting, written on the notifier's own thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.PushRemaining() == remaining[0][0]; }, 5000));

    push.clearReply();
    // clearReply leaves four empty labels and does not touch the stored remaining text.
    EXPECT_EQ(push.replyLabels(), QStringList(4));
    EXPECT_EQ(settings.PushRemaining(), "Notifications remaining: 982");
}

TEST_F(PushEndpointTest, ReplyWithLineBreaksAndSingleQuotes) {
    useReply("lines");
    QSignalSpy remaining(&push, &PushNotifier::remainingChanged);
    push.SendNotification(QStringLiteral("x"), QStringLiteral("1"));
    s_peer->nextRecord();
    EXPECT_EQ(
        push.replyLabels(),
        (QStringList{QStringLiteral("\"status\":1"), QStringLiteral("\"success\":'sent, twice'"),
                     QStringLiteral("\"left\":7"), QStringLiteral("\"message_ids\":\"1:2\"")}));
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_EQ(remaining[0][0].toString(), "left:7"); // no "available:": only the quotes go
}

TEST_F(PushEndpointTest, AKeyOf19CharactersSendsNothing) {
    // With a 19-character key nothing is posted and nothing is thrown, and the test button returns
    // false.
    settings.set(Key::edUserKey, kKey.left(19));
    push.SendNotification(QStringLiteral("High Temp.25.6c Fridge"), QStringLiteral("62"));
    EXPECT_FALSE(push.btnNotificationTestClick());
    EXPECT_EQ(push.replyLabels(), QStringList(4));
    // The next thing the endpoint sees is the send made with a valid key.
    settings.set(Key::edUserKey, kKey);
    push.SendNotification(QStringLiteral("marker"), QStringLiteral("1"));
    EXPECT_TRUE(s_peer->nextRecord()[QStringLiteral("body")].toString().contains(
        QStringLiteral("m=marker&")));
}

TEST_F(PushEndpointTest, FailuresAreErrorsToTheCaller) {
    push.SendNotification(QStringLiteral("first"), QStringLiteral("1"));
    s_peer->nextRecord();
    const QStringList before = push.replyLabels();

    useReply("refused");
    try {
        // A 403 raises an error that names the status, and the labels keep the earlier reply. The
        // request still reached the peer, so its record is drained.
        push.SendNotification(QStringLiteral("x"), QStringLiteral("1"));
        FAIL() << "an error status must raise";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("403"))) << e.what();
    }
    s_peer->nextRecord();
    EXPECT_EQ(push.replyLabels(), before);

    // A reply with two parts fills two labels, keeps the others and fails.
    useReply("short");
    EXPECT_THROW(push.SendNotification(QStringLiteral("x"), QStringLiteral("1")), std::exception);
    s_peer->nextRecord();
    EXPECT_EQ(push.replyLabels(),
              (QStringList{QStringLiteral("\"status\":0"),
                           QStringLiteral("\"error\":\"Invalid device\""), before[2], before[3]}));

    // Nothing listens on port 1, so the connection fails and throws. The peer never sees a
    // request, so there is nothing to drain.
    settings.set(Key::PushUrl, QStringLiteral("http://127.0.0.1:1/api"));
    EXPECT_THROW(push.SendNotification(QStringLiteral("x"), QStringLiteral("1")), std::exception);
}

TEST_F(PushEndpointTest, HttpsEndpointIsVerified) {
    useReply("ok", true);
    {
        test::ScopedEnv ca(CurlSession::extraCaVariable, s_certs->caFile);
        push.SendNotification(QStringLiteral("secure"), QStringLiteral("1"));
        EXPECT_TRUE(s_peer->nextRecord()[QStringLiteral("body")].toString().contains(
            QStringLiteral("m=secure&")));
    }
    test::ScopedEnv other(CurlSession::extraCaVariable, s_certs->otherCaFile);
    EXPECT_THROW(push.SendNotification(QStringLiteral("x"), QStringLiteral("1")), std::exception);
}

TEST_F(PushEndpointTest, TheTestButtonSendsOffTheGuiThreadAndReportsFailures) {
    // TestIcon becomes the i field of the test send, and its message is "Test message from
    // Kelvora.", encoded twice.
    settings.set(Key::TestIcon, QStringLiteral("15"));
    // Both come from the notifier's own thread.
    SignalRecorder finished(&push, &PushNotifier::finished);
    SignalRecorder failed(&push, &PushNotifier::failed);
    ASSERT_TRUE(push.btnNotificationTestClick());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(s_peer->nextRecord()[QStringLiteral("body")].toString().endsWith(
        QStringLiteral("&m=Test%2Bmessage%2Bfrom%2BKelvora%2E&k=") + kKey +
        QStringLiteral("&i=15&")));

    useReply("refused");
    ASSERT_TRUE(push.btnNotificationTestClick());
    // The failed send still emits finished, which makes a second emission, and failed carries the
    // 403 text once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 10000));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.calls()[0][0].toString().contains(QStringLiteral("403")));
}

} // namespace
