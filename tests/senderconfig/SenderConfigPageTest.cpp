// The "Configure ESP8266" page as a view: field limits, the lock, the boxes' own events, and a
// whole walk through the three pages with the simulated Sender on a pseudo-terminal.
#include "senderconfig/widgets/SenderConfigPage.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "senderconfig/ConfigLink.h"
#include "senderconfig/ConfigWizard.h"
#include "senderconfig/SerialLink.h"
#include "senderconfig/widgets/ComPortDialog.h"
#include "support/QtPrinters.h"

#include <SerialSender.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using kelvora::core::Key;
using namespace kelvora::senderconfig;

namespace {

// Places the real page in a window with a second line edit beside it, against a simulated serial
// Sender whose pseudo-terminal path is stored as ComPort. sim is declared first, so the path
// exists before the constructor stores it and sim is destroyed last. window is destroyed before
// wizard and config and takes page and other, its children, with it.
class PageFixture : public ::testing::Test {
protected:
    PageFixture()
        : config(settings, link), wizard(settings, shared, config),
          page(new SenderConfigPage(settings, wizard, config, &window)),
          other(new QLineEdit(&window)), messages(&wizard, &ConfigWizard::message) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        layout->addWidget(other);
        wizard.setAddressSource([] { return QStringLiteral("127.0.0.1"); });
        settings.set(Key::edComputerIP, QStringLiteral("127.0.0.1"));
        settings.set(Key::edServerPort, QStringLiteral("8080"));
        settings.set(Key::ComPort, QString::fromStdString(sim.slavePath()));
        settings.set(Key::edESPid, QStringLiteral("(ESP ID)"));
        window.resize(900, 640);
    }
    // Finds a child by object name. A missing child fails the test but still returns nullptr to
    // the caller.
    template <typename T> T *child(const char *name) {
        T *w = page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Delivers a focus event to the widget synchronously, as tabbing in or out would, without
    // moving real focus.
    static void send(QWidget *to, QEvent::Type type) {
        QFocusEvent event(type, Qt::TabFocusReason);
        QApplication::sendEvent(to, &event);
    }
    // Saves the window when KELVORA_SHOTS names a folder (screenshots of the pages).
    void shot(const char *name) {
        const QString folder = qEnvironmentVariable("KELVORA_SHOTS");
        // An unset or empty KELVORA_SHOTS saves nothing.
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }

    kelvora::tools::SerialSender sim;
    kelvora::core::Settings settings;
    kelvora::core::SharedState shared;
    SerialLink link;
    ConfigLink config;
    ConfigWizard wizard;
    QWidget window;
    SenderConfigPage *page;
    QLineEdit *other;
    QSignalSpy messages;
};

TEST_F(PageFixture, TextBoxesRefuseCharactersPastTheirLimit) {
    struct Case {
        const char *box;
        Key key;
        int limit;
    };
    // Typing limit+2 characters stores only the first limit, for example 24 'a' characters for the
    // SSID.
    const Case cases[] = {{"edSSID", Key::edSSID, 24},
                          {"edRouterPassword", Key::edRouterPassword, 24},
                          {"edESPid", Key::edESPid, 10}};
    for (const Case &c : cases) {
        auto *box = child<QLineEdit>(c.box);
        box->clear();
        // keyClicks types through the box, so settings follow each keystroke.
        QTest::keyClicks(box, QString(c.limit, u'a') + QStringLiteral("bc"));
        EXPECT_EQ(settings.text(c.key), QString(c.limit, u'a')) << c.box;
    }
}

TEST_F(PageFixture, NumberBoxesKeepTheirRangesAndTheIntervalItsSteps) {
    auto *timeout = child<QSpinBox>("spTimeout");
    auto *sample = child<QSpinBox>("spSample");
    EXPECT_EQ(std::make_pair(timeout->minimum(), timeout->maximum()), std::make_pair(5, 300));
    timeout->setValue(300);
    EXPECT_EQ(settings.spTimeout(), 300);
    sample->setValue(5);
    // The interval steps by 5, so 5 becomes 10, and it stays at 60 when stepped past the top.
    sample->stepUp();
    EXPECT_EQ(settings.spSample(), 10);
    sample->setValue(60);
    sample->stepUp();
    EXPECT_EQ(settings.spSample(), 60);
    // Leaving the interval empty gives the minimum, shown at once.
    sample->setValue(30);
    // Clearing the spin box's inner line edit and then sending FocusOut goes through the exit
    // rule, which stores 5 and writes it back into the box.
    sample->findChild<QLineEdit *>()->clear();
    send(sample, QEvent::FocusOut);
    EXPECT_EQ(settings.spSample(), 5);
    EXPECT_EQ(sample->value(), 5);
}

TEST_F(PageFixture, EnteringTheIdBoxClearsThePlaceholder) {
    auto *id = child<QLineEdit>("edESPid");
    EXPECT_EQ(id->text(), "(ESP ID)");
    // FocusIn on the ID box clears the placeholder in both the box and the settings.
    send(id, QEvent::FocusIn);
    EXPECT_EQ(id->text(), "");
    EXPECT_EQ(settings.edESPid(), "");
}

TEST_F(PageFixture, LockIconsSwapAndTheGreyedBoxesExplainThemselves) {
    settings.set(Key::LocalIPLocked, true);
    // The window is shown so that isVisible reflects the swap between the lock icons.
    window.show();
    auto *address = child<QLineEdit>("edComputerIP");
    auto *lock = child<QToolButton>("imgLock");
    auto *unlocked = child<QToolButton>("imgUnlocked");
    auto *image6 = child<QPushButton>("Image6");
    EXPECT_FALSE(address->isEnabled());
    EXPECT_TRUE(lock->isVisible());
    EXPECT_FALSE(unlocked->isVisible());
    // Image6 covers the disabled address box, because Qt does not deliver mouse clicks to a
    // disabled widget.
    EXPECT_TRUE(image6->geometry().contains(address->geometry())); // lies over the box
    QTest::mouseClick(image6, Qt::LeftButton);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).at(0).toString().startsWith("This value is assigned"));

    lock->click();
    EXPECT_TRUE(address->isEnabled());
    EXPECT_FALSE(image6->isVisible());
    EXPECT_TRUE(unlocked->isVisible());
    // The typed 9 lands after the existing text, and settings follow the edit.
    QTest::keyClicks(address, "9");
    EXPECT_EQ(settings.edComputerIP(), "127.0.0.19");
    // Re-locking restores the address from the address source and disables the box again.
    unlocked->click();
    EXPECT_EQ(address->text(), "127.0.0.1");
    EXPECT_FALSE(address->isEnabled());

    // With the server active, the port box is disabled and Image5 explains why. The WiFi Update
    // button is enabled only while the server is active.
    wizard.setServerActive(true);
    auto *image5 = child<QPushButton>("Image5");
    EXPECT_FALSE(child<QLineEdit>("edServerPort")->isEnabled());
    QTest::mouseClick(image5, Qt::LeftButton);
    EXPECT_EQ(messages.last().at(0).toString(), "Stop the server to change the Port value.");
    EXPECT_TRUE(child<QPushButton>("btnWifiUpdate")->isEnabled());
    wizard.setServerActive(false);
    EXPECT_FALSE(child<QPushButton>("btnWifiUpdate")->isEnabled());
}

TEST_F(PageFixture, WalkThroughTheThreePagesWithTheSender) {
    settings.set(Key::edSSID, QStringLiteral("HomeNet"));
    settings.set(Key::edRouterPassword, QStringLiteral("8chars!!"));
    settings.set(Key::edESPid, QStringLiteral("Fridge"));
    settings.set(Key::LocalIPLocked, true);
    window.show();
    // PageControl2 holds the three pages at indexes 0 to 2.
    auto *pages = child<QStackedWidget>("PageControl2");
    page->TabSheet5Show();
    EXPECT_EQ(pages->currentIndex(), 0);
    shot("wizard-page1.png");

    child<QPushButton>("btnToTab7")->click();
    EXPECT_EQ(pages->currentIndex(), 1);
    auto *next = child<QPushButton>("btnToTab8");
    // Next stays disabled and Panel25 stays hidden until the port is opened.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(child<QLabel>("Panel25")->isVisible());
    child<QPushButton>("btnConnect")->click();
    ASSERT_TRUE(config.isOpen());
    EXPECT_EQ(child<QPushButton>("btnConnect")->text(), "Disconnect");
    EXPECT_TRUE(child<QLabel>("Panel25")->isVisible());
    shot("wizard-page2.png");
    // Going back to the first page and forth again keeps the port open.
    window.activateWindow();
    // The window has to be active for focusWidget to report a widget. The back button is focused
    // before the click so that focus stays inside the page and the focus rule tested below does
    // not close the port.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *back = child<QPushButton>("btnToTab6");
    back->setFocus();
    back->click();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()));
    child<QPushButton>("btnToTab7")->click();
    EXPECT_TRUE(config.isOpen());
    next->click();
    EXPECT_EQ(pages->currentIndex(), 2);

    auto *upload = child<QPushButton>("btnSend");
    auto *status = child<QLabel>("Label6");
    EXPECT_FALSE(upload->isEnabled());
    EXPECT_EQ(status->text(), ConfigLink::kResetPrompt);
    // sim.boot makes the simulated Sender send its handshake, which should enable upload and
    // disable reset.
    sim.boot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return upload->isEnabled(); }, 5000));
    EXPECT_FALSE(child<QPushButton>("btnReset")->isEnabled());
    upload->click();
    // The upload travels over the pseudo-terminal, so the test waits up to five seconds for the
    // kUpdated status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == ConfigLink::kUpdated; }, 5000));
    // Panel3 shows one asterisk per password character, eight here, and Panel5 shows the address
    // with its port.
    EXPECT_EQ(child<QLabel>("Panel3")->text(), "********");
    EXPECT_EQ(child<QLabel>("Panel5")->text(), "127.0.0.1:8080");
    shot("wizard-page3.png");

    auto *finish = child<QPushButton>("btnFinish");
    ASSERT_TRUE(finish->isEnabled());
    // Finish closes the port and returns to the first page.
    finish->click();
    EXPECT_FALSE(config.isOpen());
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(PageFixture, FocusLeavingTheWizardClosesThePort) {
    // Opens the port directly through the link, without going through the page.
    config.btnConnectClick();
    ASSERT_TRUE(config.isOpen());
    // A focus change from inside the page to a control beside it.
    auto *ssid = child<QLineEdit>("edSSID");
    Q_EMIT qApp->focusChanged(ssid, ssid); // moves inside the page: nothing happens
    EXPECT_TRUE(config.isOpen());
    Q_EMIT qApp->focusChanged(ssid, nullptr); // to another application: nothing happens
    EXPECT_TRUE(config.isOpen());
    // Focus moving to other, a widget outside the page, closes the port. The signal is emitted
    // directly instead of moving real focus.
    Q_EMIT qApp->focusChanged(ssid, other);
    EXPECT_FALSE(config.isOpen());
}

// The dialog fills its combo boxes from settings, and the custom rate box is enabled only while
// the baud box shows Custom.
TEST_F(PageFixture, ComPortDialogShowsAndStoresTheLineSettings) {
    settings.set(Key::ComBaudRate, QStringLiteral("9600"));
    ComPortDialog dialog(settings, page);
    auto *port = dialog.findChild<QComboBox *>(QStringLiteral("ComPort"));
    auto *baud = dialog.findChild<QComboBox *>(QStringLiteral("ComBaudRate"));
    auto *custom = dialog.findChild<QSpinBox *>(QStringLiteral("ComCustomBaudRate"));
    auto *parity = dialog.findChild<QComboBox *>(QStringLiteral("ComParity"));
    ASSERT_TRUE(port && baud && custom && parity);
    EXPECT_EQ(port->currentText(), QString::fromStdString(sim.slavePath()));
    EXPECT_EQ(baud->currentText(), "9600");
    EXPECT_FALSE(custom->isEnabled());
    port->setCurrentText(QStringLiteral("/dev/ttyUSB3"));
    baud->setCurrentText(QStringLiteral("Custom"));
    EXPECT_TRUE(custom->isEnabled());
    custom->setValue(74880);
    parity->setCurrentText(QStringLiteral("Even"));
    dialog.accept();
    EXPECT_EQ(settings.ComPort(), "/dev/ttyUSB3");
    EXPECT_EQ(settings.ComBaudRate(), "Custom");
    EXPECT_EQ(settings.ComParity(), "Even");
    // After accept, the port, baud choice and parity are stored, and the status panel shows the
    // custom rate 74880 rather than the word Custom.
    EXPECT_EQ(config.statusPanelText(), "  ESP2866 on /dev/ttyUSB3, 74880 Baud");
}

} // namespace
