// The configuration conversation through a real pseudo-terminal, with the simulated Sender on
// the far side: handshake, upload, echo check, faults and the displayed state.
#include "senderconfig/SerialLink.h"
#include "core/Settings.h"
#include "senderconfig/ConfigLink.h"
#include "support/QtPrinters.h"

#include <SerialSender.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using kelvora::core::Key;
using kelvora::tools::SerialSender;
using namespace kelvora::senderconfig;

namespace {

// Upper bound for every wait in these tests; a wait ends as soon as its condition holds, so this
// only limits how long a failing test hangs.
constexpr int kWaitMs = 5000;

// Each test gets its own simulated Sender on a pseudo-terminal and a settings store that already
// holds a valid value for every field of the record, so a test only changes what it is about.
class LinkFixture : public ::testing::Test {
protected:
    // Members are built in declaration order: sim, settings and link exist before config takes
    // them, and messages can spy on config only after it. The constructor body then points the
    // port setting at the simulator.
    LinkFixture() : config(settings, link), messages(&config, &ConfigLink::message) {
        // The port is the slave side of the simulator's pseudo-terminal, so the link opens a real
        // tty device rather than a mock.
        settings.set(Key::ComPort, QString::fromStdString(sim.slavePath()));
        settings.set(Key::edComputerIP, QStringLiteral("127.0.0.1"));
        settings.set(Key::edServerPort, QStringLiteral("8080"));
        settings.set(Key::edSSID, QStringLiteral("HomeNet"));
        settings.set(Key::edRouterPassword, QStringLiteral("8chars!!"));
        settings.set(Key::edESPid, QStringLiteral("Fridge"));
        // These three values reach the Sender as "300", "9" and "15" in the upload test below.
        settings.set(Key::spTimeout, 300);
        settings.set(Key::cbRes, 0);
        settings.set(Key::spSample, 15);
    }

    // Connects and lets the Sender boot; the conversation is then ready for an upload.
    void handshake() {
        config.btnConnectClick();
        // On failure this prints the first message the link emitted, which carries the reason the
        // port did not open.
        ASSERT_TRUE(config.isOpen()) << messages.value(0).value(0).toString().toStdString();
        // Booting the simulator makes it ask for its configuration. The wait ends once it has
        // received exactly one OK, and the LED must then have moved from Yellow to Green.
        sim.boot();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.okCount() == 1; }, kWaitMs));
        ASSERT_EQ(config.led(), ConfigLink::Led::Green);
    }
    // Starts an upload and returns whether a verdict, either kUpdated or kError, showed in the
    // status within kWaitMs. The caller checks which one it was.
    bool uploadAndWaitForVerdict() {
        config.btnSendClick();
        return QTest::qWaitFor(
            [&] {
                const QString t = config.status().text;
                return t == ConfigLink::kUpdated || t == ConfigLink::kError;
            },
            kWaitMs);
    }

    // Declaration order matters here: config needs settings and link, and messages needs config,
    // so reordering these fields breaks the constructor.
    SerialSender sim;
    kelvora::core::Settings settings;
    SerialLink link;
    ConfigLink config;
    QSignalSpy messages;
};

// The full state table. Closed: Red LED and Next disabled. Open before the handshake: Yellow LED,
// a reset prompt and " - Connected" in the panel. Closed again: everything returns to Red and an
// empty status. A normal cycle emits no message.
TEST_F(LinkFixture, ConnectDisconnectAndTheShownState) {
    EXPECT_EQ(config.statusPanelText(),
              "  ESP2866 on " + QString::fromStdString(sim.slavePath()) + ", 115200 Baud");
    EXPECT_EQ(config.led(), ConfigLink::Led::Red);
    EXPECT_EQ(config.connectCaption(), "Connect");
    EXPECT_FALSE(config.portPageNextEnabled());

    config.btnConnectClick();
    ASSERT_TRUE(config.isOpen());
    EXPECT_EQ(config.led(), ConfigLink::Led::Yellow);
    EXPECT_EQ(config.connectCaption(), "Disconnect");
    EXPECT_TRUE(config.connectedTagVisible());
    EXPECT_TRUE(config.portPageNextEnabled());
    EXPECT_EQ(config.status().text, ConfigLink::kResetPrompt);
    EXPECT_EQ(config.status().tone, ConfigLink::Tone::Green);
    EXPECT_TRUE(config.statusPanelText().endsWith(" Baud - Connected"));

    config.btnConnectClick();
    EXPECT_FALSE(config.isOpen());
    EXPECT_EQ(config.led(), ConfigLink::Led::Red);
    EXPECT_EQ(config.connectCaption(), "Connect");
    EXPECT_FALSE(config.connectedTagVisible());
    EXPECT_TRUE(config.status().text.isEmpty());
    EXPECT_TRUE(config.statusPanelText().endsWith(" Baud - Not Connected"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(LinkFixture, PortThatCannotBeOpenedIsReportedAndNothingChanges) {
    // A path with no device behind it. The failure must come as one message that ends with the
    // path, and the LED, status and open state must stay as they were.
    settings.set(Key::ComPort, QStringLiteral("/dev/ttyKelvoraNone"));
    config.btnConnectClick();
    EXPECT_FALSE(config.isOpen());
    EXPECT_EQ(config.led(), ConfigLink::Led::Red);
    ASSERT_EQ(messages.count(), 1);
    const QString text = messages.at(0).at(0).toString();
    EXPECT_TRUE(text.endsWith("\n\n/dev/ttyKelvoraNone is either not available or is already in "
                              "use by another application."))
        << text.toStdString();
    EXPECT_TRUE(config.status().text.isEmpty());
}

TEST_F(LinkFixture, HandshakeIsAnsweredOkOnceAndEnablesTheUpload) {
    // Send stays disabled until the Sender has booted and been answered. After the handshake Reset
    // is disabled, and the echo boxes are empty because nothing has been sent yet.
    EXPECT_FALSE(config.sendEnabled());
    handshake();
    EXPECT_EQ(config.status().text, ConfigLink::kUploadPrompt);
    EXPECT_TRUE(config.sendEnabled());
    EXPECT_FALSE(config.resetEnabled());
    EXPECT_EQ(sim.okCount(), 1);
    EXPECT_TRUE(config.echoBoxes().isEmpty());
}

// The record holds seven fields separated by \x01 and ends with \x02. IP and port travel together
// as one "ip:port" field. An echo that matches every field gives the green "updated" text and
// enables Finish.
TEST_F(LinkFixture, FullUploadSendsTheRecordAndAMatchingEchoSucceeds) {
    handshake();
    ASSERT_TRUE(uploadAndWaitForVerdict());
    // The timeout travels as "300", the resolution of list position 0 as "9".
    EXPECT_EQ(QByteArray::fromStdString(sim.lastRecordBytes()),
              QByteArray("127.0.0.1:8080\x01HomeNet\x01"
                         "8chars!!\x01"
                         "Fridge\x01"
                         "300\x01"
                         "9\x01"
                         "15\x02"));
    EXPECT_EQ(config.status().text,
              "The ESP8266 Sender has been updated!\nPress 'Next' to exit the configuration "
              "wizard.");
    EXPECT_EQ(config.status().tone, ConfigLink::Tone::Green);
    EXPECT_TRUE(config.finishEnabled());
    EXPECT_EQ(config.echoBoxes(),
              (QStringList{"127.0.0.1:8080", "HomeNet", "********", "Fridge", "300", "9", "15"}));
    // With cbShow set, the password box shows the clear text instead of the mask.
    settings.set(Key::cbShow, true);
    EXPECT_EQ(config.echoBoxes().at(2), "8chars!!");
    EXPECT_EQ(config.led(), ConfigLink::Led::Green); // sending does not change the state
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(LinkFixture, EchoInSmallPiecesBetweenNoiseStillMatches) {
    // The simulator answers in 3-byte reads with boot noise around the echo, so the link must put
    // the echo together across reads and skip the noise before it compares.
    sim.setChunkSize(3);
    sim.setNoise("\r\n ets Jan  8 2013,rst cause:2, boot mode:(3,6)\r\n");
    handshake();
    ASSERT_TRUE(uploadAndWaitForVerdict());
    EXPECT_EQ(config.status().text, ConfigLink::kUpdated);
}

TEST_F(LinkFixture, AWrongFieldIsAnErrorAtThatField) {
    handshake();
    // For each field index in turn, the simulator corrupts that one field of its echo.
    // firstMismatch must name the same index, all seven boxes stay filled, and Send stays enabled,
    // so the next round reuses the same connection.
    for (int field = 0; field < ConfigRecord::kFieldCount; ++field) {
        SCOPED_TRACE(field);
        sim.setEchoFault(SerialSender::EchoFault::WrongField, field);
        ASSERT_TRUE(uploadAndWaitForVerdict());
        EXPECT_EQ(config.status().text, "Error!");
        EXPECT_EQ(config.status().tone, ConfigLink::Tone::Red);
        EXPECT_EQ(config.firstMismatch(), field);
        EXPECT_EQ(config.echoBoxes().size(), 7); // shown, so the user sees what differs
        EXPECT_FALSE(config.finishEnabled());
        EXPECT_TRUE(config.sendEnabled()); // the user may try again
    }
}

TEST_F(LinkFixture, AnEchoOfOtherThanSevenPiecesIsAnErrorWithEmptyBoxes) {
    handshake();
    // Dropping field 3 or 6, or adding a field after 0, gives an echo that does not split into
    // seven pieces. No boxes can be paired then, so they stay empty.
    const std::pair<SerialSender::EchoFault, int> faults[] = {
        {SerialSender::EchoFault::MissingField, 3},
        {SerialSender::EchoFault::MissingField, 6},
        {SerialSender::EchoFault::ExtraField, 0}};
    for (const auto &[fault, field] : faults) {
        sim.setEchoFault(fault, field);
        ASSERT_TRUE(uploadAndWaitForVerdict());
        EXPECT_EQ(config.status().text, "Error!");
        EXPECT_TRUE(config.echoBoxes().isEmpty());
        EXPECT_FALSE(config.finishEnabled());
    }
    // A good echo afterwards still succeeds.
    sim.setEchoFault(SerialSender::EchoFault::None);
    ASSERT_TRUE(uploadAndWaitForVerdict());
    EXPECT_EQ(config.status().text, ConfigLink::kUpdated);
}

TEST_F(LinkFixture, UnsetValuesBlockTheUploadInOrderAndNothingIsSent) {
    handshake();
    struct Case {
        Key key;
        QString value;
        const char *message;
    };
    // The cases run in this order, one bad value at a time. The placeholder texts in parentheses
    // count as unset, and \x01 is the record's own field separator, which the last case rejects.
    const Case cases[] = {
        {Key::edESPid, "(ESP ID)", "An ID for the ESP8266 has not been set."},
        {Key::edRouterPassword, "(router password)", "The router WiFi password has not been set."},
        {Key::edSSID, "", "The router WiFi SSID has not been set."},
        {Key::edSSID, "Bad\x01Name",
         "The configuration data contains a control character that "
         "cannot be sent."},
    };
    // Each case must give exactly one message, keep the upload prompt and build no record. It then
    // restores the saved value, so later cases and the final upload see valid data.
    for (const Case &c : cases) {
        const QVariant before = settings.value(c.key);
        settings.set(c.key, c.value);
        messages.clear();
        config.btnSendClick();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), c.message);
        EXPECT_EQ(config.status().text, ConfigLink::kUploadPrompt);
        EXPECT_TRUE(config.lastRecord().isEmpty());
        settings.set(c.key, before);
    }
    // Only the upload after the checks reached the Sender.
    ASSERT_TRUE(uploadAndWaitForVerdict());
    // The simulator has received exactly one record, and its fourth field holds the restored ESP
    // id.
    EXPECT_TRUE(sim.waitForRecord(1, kWaitMs));
    EXPECT_EQ(sim.lastRecord().at(3), "Fridge");
}

TEST_F(LinkFixture, PortDisappearingMidUploadIsReportedAndClosesTheLink) {
    handshake();
    // The Unplug fault makes the port vanish while the record is on its way. The link closes
    // itself, and a single message ending in "COM port error." reports it.
    sim.setEchoFault(SerialSender::EchoFault::Unplug);
    config.btnSendClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.isOpen(); }, kWaitMs));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).at(0).toString().endsWith("\nCOM port error."));
    EXPECT_EQ(config.led(), ConfigLink::Led::Red);
    EXPECT_EQ(config.connectCaption(), "Connect");
    EXPECT_TRUE(config.status().text.isEmpty());
    EXPECT_TRUE(config.statusPanelText().endsWith(" Baud - Not Connected"));
    // Disconnecting again is harmless.
    config.closePort();
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(LinkFixture, ResetPulseShowsThePendingNoticeAndUploadHidesIt) {
    config.btnConnectClick();
    ASSERT_TRUE(config.isOpen());
    // Reset is available as soon as the port is open, before any handshake.
    EXPECT_TRUE(config.resetEnabled());
    QSignalSpy pulse(&link, &SerialLink::resetPulseFinished);
    // The notice shows at once, before the pulse is over. resetPulseFinished tells the test when
    // the pulse has ended.
    config.btnResetClick();
    EXPECT_TRUE(config.pendingVisible());
    EXPECT_EQ(config.pendingCaption(), "UPLOAD PENDING");
    ASSERT_TRUE(pulse.wait(kWaitMs));
    EXPECT_TRUE(config.isOpen()); // a port without modem lines takes the pulse without failing
    // The Sender reboots (on a real cable, RTS does it) and asks for its configuration.
    sim.boot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.okCount() == 1; }, kWaitMs));
    ASSERT_TRUE(uploadAndWaitForVerdict());
    // A completed upload hides the "UPLOAD PENDING" notice again.
    EXPECT_FALSE(config.pendingVisible());
}

} // namespace
