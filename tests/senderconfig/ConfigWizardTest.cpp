// The wizard's rules without widgets: field limits and checks, the address lock, "Show
// password", navigation, and "WiFi Update" answered by the real web server once.
#include "senderconfig/ConfigWizard.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "intake/IntakeTestServer.h"
#include "senderconfig/ConfigLink.h"
#include "senderconfig/ConfigRecord.h"
#include "senderconfig/SerialLink.h"
#include "support/QtPrinters.h"

#include <Sender.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using kelvora::core::Key;
using namespace kelvora::senderconfig;

namespace {

// Connects a wizard to its own Settings, shared state and a serial-backed ConfigLink. Members are
// built in declaration order, so settings, shared and link exist before config and wizard take
// references to them, and messages spies on a wizard that is already built.
class WizardFixture : public ::testing::Test {
protected:
    WizardFixture()
        : config(settings, link), wizard(settings, shared, config),
          messages(&wizard, &ConfigWizard::message) {
        // The local address comes from this lambda and not from the machine, so re-locking resets
        // the box to 127.0.0.1.
        wizard.setAddressSource([] { return QStringLiteral("127.0.0.1"); });
        // The prompt stub logs "title|prompt" and returns whatever answer holds at that moment,
        // std::nullopt included. A test sets answer before the call that prompts.
        wizard.setPrompt([this](const QString &title, const QString &prompt, const QString &) {
            prompts << title + "|" + prompt;
            return answer;
        });
        settings.set(Key::edComputerIP, QStringLiteral("127.0.0.1"));
        settings.set(Key::edServerPort, QStringLiteral("80"));
        // The Show Password cases compare their answers with this password, "secret".
        settings.set(Key::edRouterPassword, QStringLiteral("secret"));
    }

    kelvora::core::Settings settings;
    kelvora::core::SharedState shared;
    SerialLink link;
    ConfigLink config;
    ConfigWizard wizard;
    QSignalSpy messages;
    QStringList prompts;
    std::optional<QString> answer;
};

TEST(WizardLimits, SampleIntervalSnapsToStepsOfFiveWithinRange) {
    // Values are clamped to 5..60 and snapped to the nearest multiple of 5. So 7 gives 5, 8 gives
    // 10, 12 gives 10 and 13 gives 15, while -5 and 0 rise to 5 and 61 and 1000 fall to 60.
    const std::pair<int, int> cases[] = {{-5, 5},  {0, 5},   {5, 5},   {7, 5},   {8, 10},
                                         {12, 10}, {13, 15}, {60, 60}, {61, 60}, {1000, 60}};
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(ConfigWizard::snapSampleInterval(typed), kept) << typed;
}

TEST_F(WizardFixture, LeavingTheSampleIntervalKeepsAValidValueAndRestartsTheWatchdog) {
    QSignalSpy restart(&wizard, &ConfigWizard::watchdogRestartRequested);
    // Empty, blank or non-numeric text gives the minimum of 5, not the 35 stored before. Numbers
    // go through the same snapping, so 22 gives 20 and 90 gives 60.
    const std::pair<QString, int> cases[] = {{"", 5},    {"  ", 5},  {"x", 5},
                                             {"20", 20}, {"22", 20}, {"90", 60}};
    for (const auto &[text, kept] : cases) {
        settings.set(Key::spSample, 35);
        wizard.spSampleExit(text);
        EXPECT_EQ(settings.spSample(), kept) << text.toStdString();
    }
    // Each exit restarts the watchdog once, whatever text was left.
    EXPECT_EQ(restart.count(), 6);
}

TEST_F(WizardFixture, LeavingTheAddressBoxChecksIt) {
    struct Case {
        const char *address;
        bool valid;
    };
    const Case cases[] = {{"192.168.1.20", true}, {" 10.0.0.1 ", true},    {"0.0.0.0", true},
                          {"300.1.1.1", false},   {"1.2.3", false},        {"1.2.3.4.5", false},
                          {"a.b.c.d", false},     {"192.168.1.-1", false}, {"", false}};
    QSignalSpy left(&wizard, &ConfigWizard::serverAddressLeft);
    for (const Case &c : cases) {
        // Status and send state are reset each round so that one case's outcome cannot carry into
        // the next.
        config.clearStatus();
        config.setSendEnabled(true);
        settings.set(Key::edComputerIP, QString::fromLatin1(c.address));
        wizard.edComputerIPExit();
        SCOPED_TRACE(c.address);
        EXPECT_EQ(config.sendEnabled(), c.valid);
        if (c.valid) {
            EXPECT_TRUE(config.status().text.isEmpty());
        } else {
            EXPECT_EQ(config.status().text, "Local IP address is not valid!");
            EXPECT_EQ(config.status().tone, ConfigLink::Tone::Red);
        }
    }
    // serverAddressLeft is emitted on every exit, whether the address is valid or not.
    EXPECT_EQ(left.count(), std::size(cases)); // the server's address and sample page follow
}

TEST_F(WizardFixture, LockingPutsTheLocalAddressBackIntoTheRecord) {
    settings.set(Key::LocalIPLocked, true);
    // While locked, the address box cannot be edited, and a click on Image6 explains why.
    EXPECT_FALSE(wizard.addressEditable());
    wizard.Image6Click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(),
              "This value is assigned automatically as the local computer's IP address.\nTo edit "
              "this address, click the lock icon.");

    wizard.imgLockClick();
    EXPECT_TRUE(wizard.addressEditable());
    EXPECT_FALSE(settings.LocalIPLocked());
    wizard.Image6Click(); // nothing to explain while unlocked
    EXPECT_EQ(messages.count(), 1);
    // While unlocked, the record takes the typed address joined with the stored port.
    settings.set(Key::edComputerIP, QStringLiteral("10.9.8.7"));
    EXPECT_EQ(ConfigRecord::fromSettings(settings).fields[ConfigRecord::ServerAddress],
              "10.9.8.7:80");

    QSignalSpy left(&wizard, &ConfigWizard::serverAddressLeft);
    // Re-locking sets LocalIPLocked, emits serverAddressLeft once and replaces the typed address
    // with the one from the address source.
    wizard.imgUnlockedClick();
    EXPECT_TRUE(settings.LocalIPLocked());
    EXPECT_FALSE(wizard.addressEditable());
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(wizard.ServerAddress(), "127.0.0.1:80");
    EXPECT_EQ(ConfigRecord::fromSettings(settings).fields[ConfigRecord::ServerAddress],
              "127.0.0.1:80");
}

TEST_F(WizardFixture, PortBoxExplainsItselfOnlyWhileTheServerRuns) {
    // While the server is stopped, the port stays editable and a click on Image5 produces no
    // message.
    wizard.Image5Click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(wizard.portEditable());
    wizard.setServerActive(true);
    EXPECT_FALSE(wizard.portEditable());
    wizard.Image5Click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Stop the server to change the Port value.");
}

TEST_F(WizardFixture, ShowPasswordAsksForThePasswordWhileTheWindowIsVisible) {
    // While the Settings load nothing is asked.
    settings.set(Key::cbShow, true);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(wizard.passwordShown());
    settings.set(Key::cbShow, false);

    // From here on the main window counts as visible, so ticking Show Password prompts for the
    // password.
    wizard.setMainWindowVisible(true);
    struct Case {
        std::optional<QString> answer;
        bool shown;
    };
    // Only the exact stored password shows it. A case difference, an empty answer or std::nullopt
    // leaves it hidden and turns cbShow back off.
    const Case cases[] = {{QStringLiteral("secret"), true},
                          {QStringLiteral("Secret"), false},
                          {QString(), false},
                          {std::nullopt, false}};
    for (const Case &c : cases) {
        answer = c.answer;
        prompts.clear();
        settings.set(Key::cbShow, true);
        EXPECT_EQ(prompts, QStringList{"Show Password|Enter Password"});
        EXPECT_EQ(wizard.passwordShown(), c.shown);
        EXPECT_EQ(settings.cbShow(), c.shown);
        // In every case, unticking hides the password again.
        settings.set(Key::cbShow, false);
        EXPECT_FALSE(wizard.passwordShown());
    }
}

TEST_F(WizardFixture, ShowPasswordIsOfferedOnlyForAFilledPassword) {
    // At start the placeholder counts as empty; an empty password does not.
    settings.set(Key::edRouterPassword, QStringLiteral("(router password)"));
    // Before the window is visible, the placeholder disables the checkbox while an empty password
    // enables it.
    EXPECT_FALSE(wizard.cbShowEnabled());
    settings.set(Key::edRouterPassword, QString());
    EXPECT_TRUE(wizard.cbShowEnabled());
    // Once the window shows, leaving the box decides.
    wizard.setMainWindowVisible(true);
    // Once visible, leaving the box with an empty password disables the checkbox. Setting "x"
    // alone changes nothing until the next exit.
    wizard.edRouterPasswordExit();
    EXPECT_FALSE(wizard.cbShowEnabled());
    settings.set(Key::edRouterPassword, QStringLiteral("x"));
    EXPECT_FALSE(wizard.cbShowEnabled());
    wizard.edRouterPasswordExit();
    EXPECT_TRUE(wizard.cbShowEnabled());
}

TEST_F(WizardFixture, EnteringTheIdBoxClearsOnlyThePlaceholder) {
    // Only the exact placeholder "(ESP ID)" is cleared. The match is case-sensitive, and any other
    // text stays.
    const std::pair<QString, QString> cases[] = {
        {"(ESP ID)", ""}, {"(esp id)", "(esp id)"}, {"Fridge", "Fridge"}, {"", ""}};
    for (const auto &[before, after] : cases) {
        settings.set(Key::edESPid, before);
        wizard.edESPidEnter();
        EXPECT_EQ(settings.edESPid(), after);
    }
}

TEST_F(WizardFixture, PagesMoveByTheButtonsAndThePortPageNeedsAnOpenPort) {
    // btnToTab7 always reaches the port page, but btnToTab8 will not leave it while the port is
    // closed.
    wizard.btnToTab7Click();
    EXPECT_EQ(wizard.page(), ConfigWizard::PortPage);
    wizard.btnToTab8Click(); // the port is closed
    EXPECT_EQ(wizard.page(), ConfigWizard::PortPage);
    wizard.btnToTab6Click();
    EXPECT_EQ(wizard.page(), ConfigWizard::ValuesPage);
    wizard.btnToTab7Click();
    // TabSheet5Show returns to the values page whichever page was showing.
    wizard.TabSheet5Show(); // showing the tab again starts over
    EXPECT_EQ(wizard.page(), ConfigWizard::ValuesPage);
}

TEST_F(WizardFixture, UploadPageEnablesTheUploadOnlyAfterAHandshake) {
    config.setSendEnabled(true);
    config.setResetEnabled(false);
    // With no handshake seen, showing the upload page disables upload and enables reset.
    wizard.TabSheet8Show();
    EXPECT_FALSE(config.sendEnabled());
    EXPECT_TRUE(config.resetEnabled());
    // The handshake arrived while page 2 was showing.
    config.setStatus(ConfigLink::kUploadPrompt, ConfigLink::Tone::Green);
    // With the status already at kUploadPrompt, showing the page enables upload instead.
    wizard.TabSheet8Show();
    EXPECT_TRUE(config.sendEnabled());
}

TEST_F(WizardFixture, WifiUpdateNeedsTheServerAndIsAnsweredOnce) {
    // A running intake server with its own settings and state. The wizard here uses those rather
    // than the fixture's, and its updatePollAnswered slot is fed by the server's request handler.
    kelvora::intake::test::IntakeTestServer s;
    SerialLink otherLink;
    ConfigLink otherConfig(s.settings, otherLink);
    ConfigWizard w(s.settings, s.state, otherConfig);
    QObject::connect(&s.handler, &kelvora::intake::RequestHandler::updatePollAnswered, &w,
                     &ConfigWizard::updatePollAnswered);
    // Together these settings give the poll body "UPDATE9!10%300". cbRes 0 appears there as 9,
    // just as it does in the record bytes.
    s.settings.set(Key::cbRes, 0);
    s.settings.set(Key::spSample, 10);
    s.settings.set(Key::spTimeout, 300);
    QSignalSpy restart(&w, &ConfigWizard::watchdogRestartRequested);

    // With the server inactive, the WiFi Update button stays disabled, and a click changes neither
    // the pending flag nor the panel.
    w.TabSheet6Show();
    EXPECT_FALSE(w.wifiUpdateEnabled());
    w.btnWifiUpdateClick(); // the button is disabled: nothing happens
    EXPECT_FALSE(s.state.UpdatePending);
    EXPECT_FALSE(otherConfig.pendingVisible());

    // After the server is marked active, the page has to be shown again before the button is
    // re-evaluated.
    w.setServerActive(true);
    w.TabSheet6Show();
    ASSERT_TRUE(w.wifiUpdateEnabled());
    // The click marks an update as pending, shows the pending caption and restarts the watchdog
    // once.
    w.btnWifiUpdateClick();
    EXPECT_TRUE(s.state.UpdatePending);
    EXPECT_TRUE(otherConfig.pendingVisible());
    EXPECT_EQ(otherConfig.pendingCaption(), "WiFi Update Pending");
    EXPECT_EQ(restart.count(), 1);

    // A Sender pointed at the test server's port. Its wake posts a reading and then polls, and
    // this poll receives the update body.
    kelvora::sender::Sender sender({"127.0.0.1", s.port(), ""}, "Fridge");
    const auto cycle = sender.wake({"21.50", "3.92", "-67", ""});
    EXPECT_EQ(cycle.poll.body, "UPDATE9!10%300");
    EXPECT_EQ(sender.params().timeoutSeconds, 300);
    // The pending panel hides only after the handler's signal is delivered through the event loop,
    // hence qWaitFor. The caption then goes back to "UPDATE PENDING".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !otherConfig.pendingVisible(); }, 5000));
    EXPECT_EQ(otherConfig.pendingCaption(), "UPDATE PENDING");
    // The first answer clears the pending state, so the next poll gets 404.
    EXPECT_EQ(sender.wake({"21.50", "3.92", "-67", ""}).poll.status, 404);
}

} // namespace
