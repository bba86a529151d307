// The "Chart Alarm Settings" group driven through its real widgets: step buttons and their
// limits, the empty set-point protection, the percentage rule, the lost-signal words, the
// bindings of the actions and the buttons that lead to the e-mail and push page.
#include "alarms/widgets/AlarmPanel.h"
#include "alarms/SirenPlayer.h"
#include "core/Settings.h"
#include "uikit/SpinButton.h"

#include "alarms/TestLocales.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::alarms;
using core::Key;

namespace {

// Builds a panel over settings that are written before the panel is constructed, so the panel
// starts from these values. The low and percent parameters choose the low set point and the stored
// percentage choice, and the locale picks the decimal separator. Messages the panel would report
// are collected in reports instead of a message box.
struct PanelBench {
    explicit PanelBench(const QLocale &locale = test::english, const QString &low = "0.0",
                        bool percent = true)
        : siren(settings) {
        settings.set(Key::edHigh, QStringLiteral("25.0"));
        settings.set(Key::edLow, low);
        settings.set(Key::edBattVolts, QStringLiteral("3.15"));
        settings.set(Key::edHysteresis, QStringLiteral("2.0"));
        settings.set(Key::rbPercent, percent);
        panel = std::make_unique<AlarmPanel>(settings, siren, locale,
                                             [this](const QString &m) { reports << m; });
    }
    // A missing child records a failure that names it, but the null pointer is still returned to
    // the caller.
    template <typename T> T *find(const QString &name) {
        T *w = panel->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // The user empties or types into a field: edits made as key presses.
    void type(QLineEdit *edit, const QString &text) {
        // Select-all and then Backspace empty the field by keystroke, so the panel sees each edit
        // as a user would make it. With empty text the edit stops after the clearing.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(edit, text);
    }
    // Sends the focus event straight to the widget, so the focus-in and focus-out handlers run
    // without the window being shown or active.
    static void focus(QWidget *w, QEvent::Type type) {
        QFocusEvent event(type, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &event);
    }

    // Declaration order matters here: siren is built from settings, and panel, declared last, is
    // destroyed first, before the objects it was given.
    core::Settings settings;
    SirenPlayer siren;
    QStringList reports;
    std::unique_ptr<AlarmPanel> panel;
};

TEST(AlarmPanel, StepButtonsMoveByTheirStepWithinTheirLimits) {
    struct Case {
        const char *button;
        const char *edit;
        QString start;
        bool up;
        // Steps seen here are 0.05 on edBattVolts within 2.80..4.00 and 0.5 on the others. The
        // limit is checked on the start value, so 0.3 - 0.5 gives -0.2 and 9.8 + 0.5 gives 10.3.
        // Some worked roundings: 12.34 + 0.5 = 12.84 shows as 12.8, 0.25 + 0.5 = 0.75 shows as
        // 0.8, and -99.75 - 0.5 = -100.25 shows as -100.3.
        QString expected;
    };
    const Case cases[] = {
        {"SpinButton1", "edBattVolts", "4.00", true, "4.00"}, // at the up limit
        {"SpinButton1", "edBattVolts", "3.15", true, "3.20"},
        {"SpinButton1", "edBattVolts", "2.85", false, "2.80"},
        {"SpinButton1", "edBattVolts", "2.80", false, "2.80"}, // at the down limit
        {"SpinButton2", "edHigh", "-100.0", false, "-100.0"},
        {"SpinButton2", "edHigh", "999.5", true, "1000.0"},
        {"SpinButton2", "edHigh", "1000.0", true, "1000.0"},
        {"SpinButton2", "edHigh", "12.34", true, "12.8"}, // 4 significant digits, 1 decimal
        {"SpinButton3", "edLow", "-99.75", false, "-100.3"},
        {"SpinButton3", "edLow", "0.2", false, "-0.3"},
        {"SpinButton4", "edHysteresis", "0.0", false, "0.0"},
        {"SpinButton4", "edHysteresis", "0.3", false, "-0.2"}, // the limit is tested first
        {"SpinButton4", "edHysteresis", "9.8", true, "10.3"},
        {"SpinButton4", "edHysteresis", "10.3", true, "10.3"},
        {"SpinButton4", "edHysteresis", "0.25", true, "0.8"}, // a true half rounds up
    };
    // One bench serves all cases; each case retypes its start value, so earlier steps don't carry
    // over.
    PanelBench bench;
    for (const Case &c : cases) {
        auto *edit = bench.find<QLineEdit>(c.edit);
        auto *button = bench.find<uikit::SpinButton>(c.button);
        bench.type(edit, c.start);
        (c.up ? button->upButton() : button->downButton())->click();
        EXPECT_EQ(edit->text(), c.expected) << c.button << " from " << c.start.toStdString();
    }
    // No case may raise a report, including those held at a limit.
    EXPECT_TRUE(bench.reports.isEmpty());
}

TEST(AlarmPanel, StepButtonsWriteTheSystemsDecimalSeparator) {
    // German locale with a comma low set point, so the stored values all use the comma separator.
    PanelBench bench(test::german, "2,0");
    auto *edit = bench.find<QLineEdit>("edBattVolts");
    bench.type(edit, "3,15");
    bench.find<uikit::SpinButton>("SpinButton1")->upButton()->click();
    EXPECT_EQ(edit->text(), "3,20");
    // The stepped text also reaches settings with the comma.
    EXPECT_EQ(bench.settings.edBattVolts(), "3,20");
}

TEST(AlarmPanel, StepOnATextThatIsNoNumberReportsAndKeepsTheText) {
    PanelBench bench;
    auto *edit = bench.find<QLineEdit>("edHigh");
    bench.type(edit, "warm");
    bench.find<uikit::SpinButton>("SpinButton2")->upButton()->click();
    EXPECT_EQ(edit->text(), "warm");
    // The report quotes the typed text exactly as entered.
    EXPECT_EQ(bench.reports, QStringList{"'warm' is not a valid floating point value"});
}

TEST(AlarmPanel, SetPointFieldsLeftEmptyGetTheirTextBack) {
    struct Case {
        const char *edit;
        Key key;
        QString typed;
        QString afterLeaving;
    };
    const Case cases[] = {
        {"edHigh", Key::edHigh, "", "25.0"},
        {"edLow", Key::edLow, "", "0.0"},
        {"edBattVolts", Key::edBattVolts, "", "3.15"},
        {"edHysteresis", Key::edHysteresis, "", ""}, // not protected
        {"edHigh", Key::edHigh, "abc", "abc"},       // any other text is kept as typed
        {"edLow", Key::edLow, "-4.5", "-4.5"},
    };
    // A fresh bench per case, so each field starts from the constructor's values rather than from
    // an earlier case's edits.
    for (const Case &c : cases) {
        PanelBench bench;
        auto *edit = bench.find<QLineEdit>(c.edit);
        const QString before = edit->text();
        PanelBench::focus(edit, QEvent::FocusIn);
        bench.type(edit, c.typed);
        // The typed text, even when empty, reaches settings at once; the restore happens only when
        // focus leaves.
        EXPECT_EQ(bench.settings.text(c.key), c.typed) << c.edit;
        PanelBench::focus(edit, QEvent::FocusOut);
        EXPECT_EQ(edit->text(), c.afterLeaving) << c.edit << " from " << before.toStdString();
        // Settings must follow the restored text too, not keep the empty string.
        EXPECT_EQ(bench.settings.text(c.key), c.afterLeaving) << c.edit;
    }
}

TEST(AlarmPanel, ClosingWithAnEmptiedSetPointStoresTheTextItHad) {
    PanelBench bench;
    auto *edit = bench.find<QLineEdit>("edHigh");
    PanelBench::focus(edit, QEvent::FocusIn);
    bench.type(edit, "");
    // No FocusOut is sent, so the restore must work while focus is still inside the emptied field.
    bench.panel->restoreEmptySetPoints(); // the close sequence, still inside the field
    EXPECT_EQ(bench.settings.edHigh(), "25.0");
}

TEST(AlarmPanel, ATextThatIsNoNumberIsMarkedWhereItIsTyped) {
    PanelBench bench;
    auto *edit = bench.find<QLineEdit>("edHysteresis");
    // Typing only marks the field with a tooltip and a red style sheet; reports are kept for the
    // step buttons.
    bench.type(edit, "2..0");
    EXPECT_EQ(edit->toolTip(), "'2..0' is not a valid floating point value");
    EXPECT_TRUE(edit->styleSheet().contains("red"));
    // Valid text clears both marks.
    bench.type(edit, "2.5");
    EXPECT_TRUE(edit->toolTip().isEmpty());
    EXPECT_TRUE(edit->styleSheet().isEmpty());
    EXPECT_TRUE(bench.reports.isEmpty()) << "no message box while typing";
}

TEST(AlarmPanel, PercentageOnlyForAPositiveLowSetPoint) {
    struct Step {
        QString typed;
        bool percentEnabled;
        bool percentChecked;
    };
    // One user typing in turn; a text that is no number leaves the choice as it was.
    const Step steps[] = {
        {"5", true, true},  {"0", false, false},  {"2", true, false},
        {"-", true, false}, {"-3", false, false}, {"0.5", true, false},
    };
    PanelBench bench(test::english, "5.0", true);
    auto *edit = bench.find<QLineEdit>("edLow");
    auto *percent = bench.find<QRadioButton>("rbPercent");
    auto *absolute = bench.find<QRadioButton>("rbAbsolute");
    // Traced: 5 enables percent and keeps the stored choice; 0 disables it and forces absolute; 2
    // re-enables it but leaves absolute chosen; "-" is no number, so both stay; -3 disables it;
    // 0.5 is positive and enables it again.
    for (const Step &s : steps) {
        bench.type(edit, s.typed);
        EXPECT_EQ(percent->isEnabled(), s.percentEnabled) << s.typed.toStdString();
        EXPECT_EQ(percent->isChecked(), s.percentChecked) << s.typed.toStdString();
        EXPECT_EQ(absolute->isChecked(), !s.percentChecked) << s.typed.toStdString();
        EXPECT_EQ(bench.settings.rbPercent(), s.percentChecked) << s.typed.toStdString();
    }
    EXPECT_TRUE(bench.reports.isEmpty());
}

TEST(AlarmPanel, AtStartAZeroLowSetPointDisablesPercentageButShowingThePageSelectsAbsolute) {
    // Built with a low set point of 0.0 and percent stored as true.
    PanelBench bench(test::english, "0.0", true);
    auto *percent = bench.find<QRadioButton>("rbPercent");
    EXPECT_FALSE(percent->isEnabled());
    EXPECT_TRUE(percent->isChecked()) << "the stored choice stays until the page is shown";
    // Showing the page is what moves the choice to absolute and writes it to settings.
    bench.panel->TabSheet2Show();
    EXPECT_TRUE(bench.find<QRadioButton>("rbAbsolute")->isChecked());
    EXPECT_FALSE(bench.settings.rbPercent());
}

TEST(AlarmPanel, ControlsShowAndWriteTheirSettings) {
    PanelBench bench;
    auto *lost = bench.find<QSpinBox>("spLostSamples");
    auto *words = bench.find<QLabel>("Label38");
    EXPECT_EQ(lost->minimum(), 1);
    EXPECT_EQ(lost->maximum(), 10);
    // The value 1 gives the singular word and is written straight to settings; 3 switches to the
    // plural.
    lost->setValue(1);
    EXPECT_EQ(words->text(), "sample interval");
    EXPECT_EQ(bench.settings.spLostSamples(), 1);
    lost->setValue(3);
    EXPECT_EQ(words->text(), "sample intervals");

    bench.find<QRadioButton>("rbBetween")->click();
    EXPECT_FALSE(bench.settings.rbAlways());
    // Setting the key from outside updates both radio buttons, so this binding works in both
    // directions.
    bench.settings.set(Key::rbAlways, true);
    EXPECT_TRUE(bench.find<QRadioButton>("rbAlways")->isChecked());
    EXPECT_FALSE(bench.find<QRadioButton>("rbBetween")->isChecked());

    auto *on = bench.find<QTimeEdit>("DateTimeOn");
    // HH shows the hour in 24-hour form.
    EXPECT_EQ(on->displayFormat(), "HH:mm");
    bench.find<QTimeEdit>("DateTimeOff")->setTime(QTime(22, 30));
    EXPECT_EQ(bench.settings.AlarmTimeOff(), QTime(22, 30));

    struct Box {
        const char *name;
        Key key;
        const char *caption;
    };
    for (const Box &b :
         {Box{"cbHigh", Key::cbHigh, "High value"}, Box{"cbLow", Key::cbLow, "Low value"},
          Box{"cbBattLow", Key::cbBattLow, "Battery below"},
          Box{"cbLostSignal", Key::cbLostSignal, "ESP8266 signal lost for"},
          Box{"cbSoundAlarm", Key::cbSoundAlarm, "Audible alarm"},
          Box{"cbSendMail", Key::cbSendMail, "Send email"},
          Box{"cbNotification", Key::cbNotification, "Send notification to mobile device"}}) {
        auto *box = bench.find<QCheckBox>(b.name);
        EXPECT_EQ(box->text(), b.caption);
        // A click toggles the box, and settings must match its new state. Setting the key to false
        // afterwards must uncheck it, so every listed box is bound both ways.
        box->click();
        EXPECT_EQ(bench.settings.flag(b.key), box->isChecked()) << b.name;
        bench.settings.set(b.key, false);
        EXPECT_FALSE(box->isChecked()) << b.name;
    }
}

TEST(AlarmPanel, TestSoundTogglesItsCaption) {
    PanelBench bench;
    auto *button = bench.find<QPushButton>("btnTestSound");
    EXPECT_EQ(button->text(), "Test Sound");
    button->click();
    EXPECT_EQ(button->text(), "Stop Sound");
    button->click();
    EXPECT_EQ(button->text(), "Test Sound");
}

TEST(AlarmPanel, SettingsButtonsAskForTheNotificationPage) {
    PanelBench bench;
    // Both buttons emit the same signal, so two clicks give a count of two.
    QSignalSpy spy(bench.panel.get(), &AlarmPanel::notificationPageRequested);
    auto *mail = bench.find<QPushButton>("btnEmailSettings");
    auto *push = bench.find<QPushButton>("Button1");
    EXPECT_EQ(mail->text(), "Email Settings");
    EXPECT_EQ(push->text(), "Settings");
    mail->click();
    push->click();
    EXPECT_EQ(spy.count(), 2);
}

} // namespace
