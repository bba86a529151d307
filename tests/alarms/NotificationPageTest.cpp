// The "Email && Notification Settings" page: controls bound to the Settings, the login
// controls, "Default", the status line, the device id filter, "Invalid Private Key", "Clear"
// and the masked secrets.
#include "alarms/widgets/NotificationPage.h"
#include "alarms/Mailer.h"
#include "alarms/PushNotifier.h"
#include "alarms/widgets/EmailPanel.h"
#include "alarms/widgets/LostSignalAnimation.h"
#include "alarms/widgets/PushPanel.h"
#include "core/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::alarms;
using core::Key;

namespace {

// Builds the real mailer and push notifier, a secret guard whose prompts answer from `answer`, and
// the page under test. Members are initialised in declaration order, so settings, latches and
// clock exist before the mailer and notifier, and the guard exists before the page that takes them
// all by reference. Messages the page reports are collected in `reports`.
struct PageBench {
    explicit PageBench(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : mailer(settings, latches, clock, locale), push(settings, clock, locale),
          guard(settings, prompts()),
          page(settings, mailer, push, guard, locale, [this](const QString &m) { reports << m; }) {}
    // Every password prompt returns the current `answer`, the second callback ignores its text,
    // and the third always returns true.
    SecretGuard::Prompts prompts() {
        return {[this](const QString &, const QString &) { return answer; }, [](const QString &) {},
                [] { return true; }};
    }
    // A missing widget is reported by name with EXPECT, so the test continues and the caller gets
    // null. Callers that dereference the result straight away would crash on it.
    template <typename T> T *find(const char *name) {
        T *w = page.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    core::Settings settings;
    AlarmLatches latches;
    core::FixedClock clock{QDateTime(QDate(2026, 5, 5), QTime(12, 0))};
    Mailer mailer;
    PushNotifier push;
    QString answer;
    SecretGuard guard;
    QStringList reports;
    NotificationPage page;
};

TEST(NotificationPage, EditsAndBoxesAreViewsOfTheSettings) {
    PageBench b;
    // The username and password edits are disabled until the login box is set (see
    // LoginControlsFollowTheLoginBox), and a disabled edit ignores the typed keys.
    b.settings.set(Key::cbLogin, true); // the login edits take keys only when enabled
    struct Edit {
        const char *name;
        Key key;
    };
    for (const Edit e :
         {Edit{"edMailServer", Key::edMailServer}, Edit{"edMailPort", Key::edMailPort},
          Edit{"edMailUsername", Key::edMailUsername}, Edit{"edMailPassword", Key::edMailPassword},
          Edit{"edMailTo", Key::edMailTo}, Edit{"edMailFrom", Key::edMailFrom},
          Edit{"edMailSubject", Key::edMailSubject}, Edit{"edUserKey", Key::edUserKey},
          Edit{"edDeviceID", Key::edDeviceID}}) {
        SCOPED_TRACE(e.name);
        auto *edit = b.find<QLineEdit>(e.name);
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->selectAll();
        // selectAll makes the typed "12" replace the old text. The setting must follow at once,
        // and then the edit must follow a change made to the setting.
        QTest::keyClicks(edit, QStringLiteral("12"));
        EXPECT_EQ(b.settings.text(e.key), "12");
        b.settings.set(e.key, QStringLiteral("345"));
        EXPECT_EQ(edit->text(), "345");
    }
    // These widgets are only checked for existence by object name.
    for (const char *name :
         {"cbUseSSL", "btnDefault", "cbLogin", "cbShowMailPass", "btnTestMail", "Label26",
          "Label27", "Label41", "cbShowNotekey", "btnNotificationTest", "Button2", "Label79",
          "Label101", "Label102", "Label104", "Label93"})
        EXPECT_NE(b.page.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
}

TEST(NotificationPage, LoginControlsFollowTheLoginBox) {
    PageBench b;
    auto *login = b.find<QCheckBox>("cbLogin");
    const char *controlled[] = {"Label26", "Label27", "edMailUsername", "edMailPassword",
                                "cbShowMailPass"};
    for (const char *name : controlled)
        EXPECT_FALSE(b.find<QWidget>(name)->isEnabled()) << name;
    // A click sets the setting, and all five controls become enabled from it.
    login->click();
    EXPECT_TRUE(b.settings.cbLogin());
    for (const char *name : controlled)
        EXPECT_TRUE(b.find<QWidget>(name)->isEnabled()) << name;
}

TEST(NotificationPage, DefaultSetsThePortForTheSslChoice) {
    PageBench b;
    b.settings.set(Key::edMailPort, QStringLiteral("2525"));
    // Default overwrites the 2525 with 25 without SSL and 465 with SSL, and it leaves the SSL box
    // as it was.
    b.find<QPushButton>("btnDefault")->click();
    EXPECT_EQ(b.settings.edMailPort(), "25");
    b.settings.set(Key::cbUseSSL, true);
    b.settings.set(Key::edMailPort, QStringLiteral("2525"));
    b.find<QPushButton>("btnDefault")->click();
    EXPECT_EQ(b.settings.edMailPort(), "465");
    EXPECT_TRUE(b.settings.cbUseSSL());
    b.find<QCheckBox>("cbUseSSL")->click();
    EXPECT_FALSE(b.settings.cbUseSSL());
}

TEST(NotificationPage, StatusLineShowsTheMailerAndEmptiesOnLeaving) {
    PageBench b;
    auto *label = b.find<QLabel>("Label41");
    // A port of "x" makes PostEmail fail before connecting, so no server is needed. The label
    // shows the error in red.
    b.settings.set(Key::edMailPort, QStringLiteral("x"));
    b.mailer.PostEmail(QStringLiteral("Test email from Ostrelin."));
    EXPECT_EQ(label->text(), "'x' is not a valid integer value");
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("red")));
    // Leaving the tab empties the status line.
    b.page.TabSheet4Exit();
    EXPECT_EQ(label->text(), "");
}

TEST(NotificationPage, DeviceIdAcceptsDigitsBackspaceAndTheDecimalSeparator) {
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        PageBench b(locale);
        int beeps = 0;
        b.page.pushPanel()->setBeep([&] { ++beeps; });
        auto *edit = b.find<QLineEdit>("edDeviceID");
        edit->setFocus();
        // Typing "1a2", the separator, "3 :" and then Backspace: "a", " " and ":" are refused with
        // a beep each, and Backspace removes the "3", which leaves "12" plus the separator.
        QTest::keyClicks(edit,
                         QStringLiteral("1a2") + locale.decimalPoint() + QStringLiteral("3 :"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), QStringLiteral("12") + locale.decimalPoint());
        EXPECT_EQ(beeps, 3); // "a", " " and ":"
        EXPECT_EQ(b.settings.edDeviceID(), edit->text());
        const QString other =
            locale.decimalPoint() == u'.' ? QStringLiteral(",") : QStringLiteral(".");
        // The locale's other separator, a comma in English and a point in German, is refused as
        // well.
        QTest::keyClicks(edit, other);
        EXPECT_EQ(edit->text(), QStringLiteral("12") + locale.decimalPoint());
    }
}

TEST(NotificationPage, TestWithAShortKeyReportsInvalidPrivateKey) {
    PageBench b;
    // 19 characters, one fewer than the 20-character key that the push tests accept. The message
    // reaches the page's report callback.
    b.settings.set(Key::edUserKey, QStringLiteral("0123456789012345678")); // 19
    b.find<QPushButton>("btnNotificationTest")->click();
    EXPECT_EQ(b.reports, QStringList{QStringLiteral("Invalid Private Key")});
}

TEST(NotificationPage, ClearEmptiesTheReplyPanelButNotTheRemainingText) {
    PageBench b;
    b.settings.set(Key::PushRemaining, QStringLiteral("Notifications remaining: 982"));
    auto *l79 = b.find<QLabel>("Label79");
    // The signal is emitted by hand in place of a real reply; its four texts fill Label79 through
    // Label104.
    emit b.push.replyLabelsChanged(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    EXPECT_EQ(l79->text(), "a");
    EXPECT_EQ(b.find<QLabel>("Label104")->text(), "d");
    // Button2 empties the reply labels, but Label93 keeps showing the PushRemaining setting.
    b.find<QPushButton>("Button2")->click();
    EXPECT_EQ(l79->text(), "");
    EXPECT_EQ(b.find<QLabel>("Label93")->text(), "Notifications remaining: 982");
}

TEST(NotificationPage, SecretsAreMaskedUntilTheRightPasswordIsGiven) {
    PageBench b;
    b.settings.set(Key::edMailPassword, QStringLiteral("pw"));
    auto *password = b.find<QLineEdit>("edMailPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    b.settings.set(Key::cbLogin, true);
    b.answer = QStringLiteral("nope");
    // The wrong answer keeps the password masked and unticks the box again.
    b.find<QCheckBox>("cbShowMailPass")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(b.find<QCheckBox>("cbShowMailPass")->isChecked());
    // The answer now equals the stored password, so the mask is lifted.
    b.answer = QStringLiteral("pw");
    b.find<QCheckBox>("cbShowMailPass")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);

    auto *key = b.find<QLineEdit>("edUserKey");
    b.settings.set(Key::cbShowNotekey, false);
    // Showing the tab applies the mask again from the cbShowNotekey setting.
    b.page.TabSheet4Show();
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);

    b.settings.set(Key::NotePass, QStringLiteral("np"));
    b.answer = QStringLiteral("np");
    // A right click asks for the password but leaves the box and its setting unchanged.
    QTest::mouseClick(b.find<QCheckBox>("cbShowNotekey"), Qt::RightButton);
    EXPECT_FALSE(b.settings.cbShowNotekey()); // right click changes the password, not the box
    b.find<QCheckBox>("cbShowNotekey")->click();
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
}

TEST(LostSignalAnimation, RunsOnlyWhileShown) {
    LostSignalAnimation animation;
    EXPECT_EQ(animation.objectName(), "Animate1");
    EXPECT_EQ(animation.size(), QSize(137, 13)); // the tool bar strip
    animation.show();
    const int first = animation.frame();
    // The frame must change within 5 s while the animation is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return animation.frame() != first; }, 5000));
    animation.hide();
    EXPECT_FALSE(animation.running()); // a hidden animation stands still
}

} // namespace
