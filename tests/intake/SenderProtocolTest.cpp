// The Sender's side of the protocol through real HTTP on 127.0.0.1: the "/update" poll and
// the data request, on a "." system and on a "," system.
#include "intake/IntakeTestServer.h"

#include <Sender.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>

using kelvora::core::Key;
using kelvora::intake::RequestHandler;
using kelvora::intake::test::IntakeTestServer;
using kelvora::sender::expectedReply;

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Builds the query path for a reading, for example reading("Fridge", "21.50", "3.92") gives
// "/?id=Fridge&leftaxis=21.50&rightaxis=3.92&rssi=-67".
std::string reading(const std::string &id, const std::string &left, const std::string &right,
                    const std::string &rssi = "-67") {
    return "/?id=" + id + "&leftaxis=" + left + "&rightaxis=" + right + "&rssi=" + rssi;
}

// A pending update is answered as UPDATE, resolution, "!", sample minutes, "%", timeout; answering
// clears UpdatePending and emits updatePollAnswered once, so a second /update is a 404 with an
// empty body and no further signal.
TEST(UpdatePoll, PendingUpdateIsHandedOverOnceThenUpdateIsAMissingFile) {
    IntakeTestServer s;
    s.settings.set(Key::cbRes, 3); // "12"
    s.settings.set(Key::spSample, 5);
    s.settings.set(Key::spTimeout, 30);
    s.state.UpdatePending = true;
    QSignalSpy answered(&s.handler, &RequestHandler::updatePollAnswered);

    // The Sender polls this server while waking with a reading; cycle.poll holds the /update reply
    // and params() shows the values it adopted from it.
    kelvora::sender::Sender sender({"127.0.0.1", s.port(), ""}, "Fridge");
    const auto cycle = sender.wake({"21.50", "3.92", "-67", ""});
    EXPECT_EQ(cycle.poll.status, 200);
    EXPECT_EQ(cycle.poll.body, "UPDATE12!5%30");
    EXPECT_TRUE(cycle.updated);
    EXPECT_EQ(sender.params().resolution, 12);
    EXPECT_EQ(sender.params().sampleMinutes, 5);
    EXPECT_EQ(sender.params().timeoutSeconds, 30);
    EXPECT_FALSE(s.state.UpdatePending);
    EXPECT_EQ(answered.count(), 1);

    const auto again = s.get("/update");
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(answered.count(), 1);
    // ServerBusy is back at 0 once each handler has finished.
    EXPECT_EQ(s.state.ServerBusy, 0);
}

// While an update is pending, any query on /update is the poll, and the reading in it is not
// processed. With nothing pending, /update with a query is handled as a data request; without an
// id it matches no sender, so it gets an empty 200 reply and the watch hears nothing.
TEST(UpdatePoll, QueryOnUpdateIsThePollWhilePendingAndADataRequestOtherwise) {
    IntakeTestServer s;
    s.settings.set(Key::cbRes, 0);
    s.settings.set(Key::spSample, 10);
    s.settings.set(Key::spTimeout, 7);
    s.state.UpdatePending = true;
    EXPECT_EQ(s.get("/update?id=Fridge&leftaxis=1").body, "UPDATE9!10%7");
    EXPECT_EQ(s.processor.calls, 0);

    const auto plain = s.get("/update?x=1");
    EXPECT_EQ(plain.status, 200); // a data request with an empty id
    EXPECT_EQ(plain.body, "");
    EXPECT_EQ(s.watch.calls, 0);
}

// Only the exact lower-case /update is the poll, so /UPDATE is an unknown file and the update
// stays pending. With server login on, /update needs credentials when no update waits, but a
// pending poll is answered without them.
TEST(UpdatePoll, UpdateDocumentIsCaseSensitiveAndNeedsLoginWhenNotPending) {
    IntakeTestServer s;
    s.state.UpdatePending = true;
    EXPECT_EQ(s.get("/UPDATE").status, 404);
    EXPECT_TRUE(s.state.UpdatePending);
    s.state.UpdatePending = false;
    s.settings.set(Key::cbServerLogin, true);
    s.settings.set(Key::edServerUser, QStringLiteral("admin"));
    EXPECT_EQ(s.get("/update").status, 401);
    s.state.UpdatePending = true; // the Sender never logs in: the poll needs no login
    EXPECT_EQ(s.get("/update").status, 200);
    EXPECT_FALSE(s.state.UpdatePending);
}

// The reply puts each value right-aligned in seven columns after its comma, and expectedReply from
// the Sender library must give the same bytes; the time parameter is percent-decoded, so %3A
// becomes ":".
TEST(DataRequest, AcceptedReadingGetsTheExactReplyAndIsProcessedUnderTheLock) {
    IntakeTestServer s;
    const auto r = s.get(reading("Fridge", "21.50", "3.92") + "&time=12%3A05");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "\"Kelvora\" received: Fridge,  21.50,   3.92");
    EXPECT_EQ(r.body, expectedReply("Fridge", "21.50", "3.92"));
    EXPECT_EQ(r.headers.at("content-type"), "text/html");
    EXPECT_EQ(r.headers.at("connection"), "close");
    ASSERT_EQ(s.processor.calls, 1);
    // Still true only if no PlotAndSave call found ReadingLock free.
    EXPECT_TRUE(s.processor.lockWasHeld);
    const auto &seen = s.processor.seen.front();
    EXPECT_EQ(seen.LeftText, "21.50");
    EXPECT_EQ(seen.RightText, "3.92");
    EXPECT_FLOAT_EQ(seen.LeftValue, 21.5f);
    EXPECT_FLOAT_EQ(seen.RightValue, 3.92f);
    EXPECT_EQ(seen.RssiText, "-67");
    EXPECT_EQ(seen.TimeText, "12:05");
    EXPECT_EQ(s.watch.calls, 1);
    EXPECT_EQ(s.state.ServerBusy, 0);
}

// Id matching is case-sensitive: "fridge" is not the configured "Fridge", so the reading is
// dropped with an empty 200 reply, and the reading state keeps its initial "?" RSSI and empty left
// text.
TEST(DataRequest, WrongCaseIdChangesNothing) {
    IntakeTestServer s;
    s.state.NoDataText = QStringLiteral("No data is being received from the ESP8266 Sender");
    const auto r = s.get(reading("fridge", "21.50", "3.92"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(s.processor.calls, 0);
    EXPECT_EQ(s.watch.calls, 0); // the watchdog keeps counting
    EXPECT_EQ(s.state.reading.RssiText, "?");
    EXPECT_EQ(s.state.reading.LeftText, "");
    EXPECT_FALSE(s.state.NoDataText.isEmpty());
}

// Parameter names match without regard to case and the first of a repeated name is used, so
// ID=Fridge and LeftAxis=20.5 win; "+" decodes to a blank.
TEST(DataRequest, NamesMatchWithoutCaseFirstPairWinsAndPlusIsABlank) {
    IntakeTestServer s;
    const auto r = s.get("/data.php?ID=Fridge&id=Other&LeftAxis=20.5&leftaxis=99&rightaxis=4.1"
                         "&rssi=-70&time=12+30+45");
    EXPECT_EQ(r.body, expectedReply("Fridge", "20.5", "4.1"));
    ASSERT_EQ(s.processor.calls, 1);
    EXPECT_EQ(s.processor.seen.front().TimeText, "12 30 45");
}

struct DecimalCase {
    const char *name;
    QLocale locale;
    const char *sent;
    const char *leftText;       // what LeftText and the reply hold
    std::optional<float> value; // nullopt: LeftValue keeps its previous value
};

// The text is rewritten to the locale's separator before it is stored and echoed, while the parsed
// value is the same either way: "21,50" on an English system becomes "21.50" and 21.5; "21.50" on
// a German system becomes "21,50", still 21.5. The right value follows the same rule.
TEST(DataRequest, DecimalCommaAndPointOnBothKindsOfSystem) {
    const DecimalCase cases[] = {
        {"point on a point system", kEnglish, "21.50", "21.50", 21.5f},
        {"comma on a point system", kEnglish, "21,50", "21.50", 21.5f},
        {"point on a comma system", kGerman, "21.50", "21,50", 21.5f},
        {"comma on a comma system", kGerman, "-3,25", "-3,25", -3.25f},
    };
    for (const DecimalCase &c : cases) {
        SCOPED_TRACE(c.name);
        IntakeTestServer s(c.locale);
        // A non-default starting value shows whether a case kept the previous value instead of
        // parsing a new one.
        s.state.reading.LeftValue = 7.0f; // as restored at start
        const auto r = s.get(reading("Fridge", c.sent, "3.92"));
        const std::string right = c.locale.decimalPoint() == "," ? "3,92" : "3.92";
        EXPECT_EQ(r.body, expectedReply("Fridge", c.leftText, right));
        EXPECT_EQ(s.state.reading.LeftText.toStdString(), c.leftText);
        EXPECT_FLOAT_EQ(s.state.reading.LeftValue, c.value.value_or(7.0f));
        EXPECT_FLOAT_EQ(s.state.reading.RightValue, 3.92f);
        EXPECT_EQ(s.processor.calls, 1); // 7.0 and the new values all lie in range
    }
}

TEST(DataRequest, TextsThatAreNotPlainNumbersAreRefusedAndNothingIsTouched) {
    // The values go into the data file as they are: a CR LF and SOH bytes would forge a Record
    // with a time stamp and a temperature of the sender's choosing.
    struct Case {
        const char *name;
        QLocale locale;
        std::string query;
    } cases[] = {
        {"forged record", kEnglish,
         reading("Fridge", "21.6%0D%0A1797400000%0199%013.9%0120%013%013", "3.92")},
        {"line feed", kEnglish, reading("Fridge", "21.6%0A", "3.92")},
        {"NUL", kEnglish, reading("Fridge", "21.6", "3.9%002")},
        {"SOH in rssi", kEnglish, reading("Fridge", "21.6", "3.92", "-67%01")},
        {"control character in time", kEnglish, reading("Fridge", "21.6", "3.92") + "&time=1%0D2"},
        {"letters", kEnglish, reading("Fridge", "abc", "3.92")},
        {"nan", kEnglish, reading("Fridge", "nan", "3.92")},
        {"NaN right", kEnglish, reading("Fridge", "21.6", "NaN")},
        {"inf", kEnglish, reading("Fridge", "inf", "3.92")},
        {"-infinity", kEnglish, reading("Fridge", "-infinity", "3.92")},
        {"exponent", kEnglish, reading("Fridge", "2e1", "3.92")},
        {"blank inside", kEnglish, reading("Fridge", "21+5", "3.92")},
        {"two commas on a point system", kEnglish, reading("Fridge", "1,234,5", "3.92")},
        {"two points on a comma system", kGerman, reading("Fridge", "1.234.5", "3,92")},
        {"too large for a float", kEnglish, reading("Fridge", "1" + std::string(60, '0'), "3.92")},
        {"rssi not a number", kEnglish, reading("Fridge", "21.6", "3.92", "strong")},
    };
    // Each query must be refused with 400 and a body containing "Refused" before anything changes:
    // no processing, no watch call, the reading fields untouched and ServerBusy back at 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IntakeTestServer s(c.locale);
        s.state.reading.LeftValue = 7.0f;
        const auto r = s.get(c.query);
        EXPECT_EQ(r.status, 400);
        EXPECT_NE(r.body.find("Refused"), std::string::npos) << r.body;
        EXPECT_EQ(s.processor.calls, 0);
        EXPECT_EQ(s.watch.calls, 0);
        EXPECT_EQ(s.state.reading.LeftText, "");
        EXPECT_EQ(s.state.reading.RssiText, "?");
        EXPECT_FLOAT_EQ(s.state.reading.LeftValue, 7.0f);
        EXPECT_EQ(s.state.ServerBusy, 0);
    }
}

// With RangeMax NaN every comparison against it is false, so no reading counts as in range:
// nothing is plotted, yet the watch still hears of the reading.
TEST(DataRequest, NaNBoundsLeaveEveryReadingOutOfRange) {
    IntakeTestServer s;
    s.settings.set(Key::RangeMax, std::numeric_limits<double>::quiet_NaN());
    const auto r = s.get(reading("Fridge", "21.5", "3.92"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(s.processor.calls, 0);
    EXPECT_EQ(s.watch.calls, 1);
}

// Both bounds are inclusive: 50 and -50 are plotted, while 50.01, -50.01 and -127.00 are not.
// Every accepted reading, plotted or not, restarts the watch, clears NoDataText and is stored and
// echoed as it was sent.
TEST(DataRequest, RangeCheckIncludesBothBoundsAndAlwaysRestartsTheWatchdog) {
    struct Case {
        const char *left;
        bool plotted;
    } cases[] = {{"-127.00", false}, {"50", true},      {"-50", true},
                 {"50.01", false},   {"-50.01", false}, {"21.5", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.left);
        IntakeTestServer s;
        s.settings.set(Key::RangeMax, 50.0);
        s.settings.set(Key::RangeMin, -50.0);
        s.state.NoDataText = QStringLiteral("No data is being received from the ESP8266 Sender");
        const auto r = s.get(reading("Fridge", c.left, "3.92"));
        EXPECT_EQ(r.body, expectedReply("Fridge", c.left, "3.92"));
        EXPECT_EQ(s.processor.calls, c.plotted ? 1 : 0);
        EXPECT_EQ(s.watch.calls, 1);
        EXPECT_TRUE(s.state.NoDataText.isEmpty());
        EXPECT_EQ(s.state.reading.LeftText.toStdString(), c.left);
    }
}

// A reading without leftaxis stores an empty LeftText but keeps the previous LeftValue of 21.5,
// which PlotAndSave sees again alongside the new right value.
TEST(DataRequest, MissingLeftaxisKeepsThePreviousValueWhichIsPlottedAgain) {
    IntakeTestServer s;
    s.get(reading("Fridge", "21.50", "3.92"));
    const auto r = s.get("/?id=Fridge&rightaxis=3.80&rssi=-70");
    EXPECT_EQ(r.body, expectedReply("Fridge", "", "3.80"));
    ASSERT_EQ(s.processor.calls, 2);
    EXPECT_EQ(s.processor.seen[1].LeftText, "");
    EXPECT_FLOAT_EQ(s.processor.seen[1].LeftValue, 21.5f);
    EXPECT_FLOAT_EQ(s.processor.seen[1].RightValue, 3.80f);

    // An out-of-range previous value is not plotted again.
    s.get(reading("Fridge", "-127.00", "3.92"));
    s.get("/?id=Fridge&rssi=-70");
    EXPECT_EQ(s.processor.calls, 2);
    EXPECT_EQ(s.watch.calls, 4);
}

// With no processor set, the reading is still stored in the shared state, echoed back and reported
// to the watch.
TEST(DataRequest, WithoutAProcessorTheReadingStopsAtLatestReading) {
    IntakeTestServer s;
    s.handler.setReadingProcessor(nullptr);
    const auto r = s.get(reading("Fridge", "21.50", "3.92"));
    EXPECT_EQ(r.body, expectedReply("Fridge", "21.50", "3.92"));
    EXPECT_EQ(s.state.reading.LeftText, "21.50");
    EXPECT_EQ(s.watch.calls, 1);
}

// An exception from PlotAndSave becomes a 500 whose body is the exception text; ServerBusy and
// ReadingLock are released, so the next reading succeeds.
TEST(DataRequest, FailingPlotGives500WithTheErrorTextAndReleasesEverything) {
    IntakeTestServer s;
    s.processor.onPlot = [] { throw std::runtime_error("Disk full while writing data.txt"); };
    const auto r = s.get(reading("Fridge", "21.50", "3.92"));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Disk full while writing data.txt");
    EXPECT_EQ(s.state.ServerBusy, 0);
    EXPECT_TRUE(s.state.ReadingLock.try_lock());
    s.state.ReadingLock.unlock();
    s.processor.onPlot = nullptr;
    EXPECT_EQ(s.get(reading("Fridge", "21.60", "3.92")).status, 200);
}

// The reading blocks inside PlotAndSave, holding ReadingLock, until release is set. A file request
// made meanwhile is served at once, and ServerBusy then counts only the reading, because the file
// request's own count was undone when it finished.
TEST(DataRequest, ServerBusyCountsHandlersInFlightAndFilesDoNotWaitForAReading) {
    IntakeTestServer s;
    s.writeWebFile(QStringLiteral("chart1.jpg"), QByteArray(1000, 'j'));
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    // Reports entry, then waits for the test to set release; entered and release are only touched
    // under m.
    s.processor.onPlot = [&] {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    auto slow =
        std::async(std::launch::async, [&] { return s.get(reading("Fridge", "21.50", "3.92")); });
    {
        std::unique_lock lock(m);
        // Waits until the reading is inside PlotAndSave before looking at the counts.
        cv.wait(lock, [&] { return entered; });
    }
    EXPECT_EQ(s.state.ServerBusy, 1);
    const auto file = s.get("/chart1.jpg"); // served while the reading holds ReadingLock
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(s.state.ServerBusy, 1); // the file request's exit left the reading's count
    {
        std::lock_guard lock(m);
        release = true;
    }
    // release was set under m beforehand, so the waiting handler cannot miss this wake-up.
    cv.notify_all();
    EXPECT_EQ(slow.get().status, 200);
    EXPECT_EQ(s.state.ServerBusy, 0);
}

} // namespace
