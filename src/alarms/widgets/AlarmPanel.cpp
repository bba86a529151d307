/*
 * Fills the alarm settings group and binds every widget to a Settings key, so the panel holds no
 * alarm values of its own. The four number fields live in m_fields, and their step buttons, red
 * marking and empty-field restore all work through Settings writes. The Low set point drives
 * whether "Percentage" can be chosen, checked again each time the page is shown. The siren's test
 * button caption comes back by signal.
 */
#include "alarms/widgets/AlarmPanel.h"

#include "alarms/SirenPlayer.h"
#include "core/LocaleFormat.h"
#include "core/Settings.h"
#include "ui_AlarmPanel.h"
#include "uikit/SettingsBinding.h"
#include "uikit/SpinButton.h"

#include <QEvent>

#include <exception>

namespace kelvora::alarms {

using core::Key;
namespace Rules = SetPointRules;

namespace {
// Indexes into m_fields.
enum { High, Low, Battery, Hysteresis };
} // namespace

AlarmPanel::AlarmPanel(core::Settings &settings, SirenPlayer &siren, QLocale locale,
                       std::function<void(const QString &)> report, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::AlarmPanel>()), m_settings(settings),
      m_locale(std::move(locale)), m_report(std::move(report)) {
    ui->setupUi(this);
    // Set points and battery are guarded; an emptied hysteresis is not put back.
    m_fields[High] = {ui->edHigh, Key::edHigh, true, {}};
    m_fields[Low] = {ui->edLow, Key::edLow, true, {}};
    m_fields[Battery] = {ui->edBattVolts, Key::edBattVolts, true, {}};
    m_fields[Hysteresis] = {ui->edHysteresis, Key::edHysteresis, false, {}};
    for (Field &f : m_fields) {
        uikit::bindText(f.edit, settings, f.key);
        f.edit->installEventFilter(this);
        markNumber(f);
        // The handler holds a reference into m_fields, which lives as long as the panel, so
        // changes from step buttons and restores recolour the field too.
        settings.onChange(f.key, this, [this, &f] { markNumber(f); });
    }
    // Each spin button moves the value of its field by the step, limits and decimals of its row.
    bindStep(ui->SpinButton1, m_fields[Battery], Rules::Battery);
    bindStep(ui->SpinButton2, m_fields[High], Rules::Temperature);
    bindStep(ui->SpinButton3, m_fields[Low], Rules::Temperature);
    bindStep(ui->SpinButton4, m_fields[Hysteresis], Rules::Hysteresis);

    // The set-point lines on the chart follow these boxes through the Settings.
    uikit::bindCheck(ui->cbHigh, settings, Key::cbHigh);
    uikit::bindCheck(ui->cbLow, settings, Key::cbLow);
    uikit::bindCheck(ui->cbBattLow, settings, Key::cbBattLow);
    uikit::bindRadioPair(ui->rbPercent, ui->rbAbsolute, settings, Key::rbPercent);
    uikit::bindCheck(ui->cbLostSignal, settings, Key::cbLostSignal);
    uikit::bindSpin(ui->spLostSamples, settings, Key::spLostSamples);
    uikit::bindCheck(ui->cbSoundAlarm, settings, Key::cbSoundAlarm);
    uikit::bindRadioPair(ui->rbAlways, ui->rbBetween, settings, Key::rbAlways);
    uikit::bindTime(ui->DateTimeOn, settings, Key::AlarmTimeOn);
    uikit::bindTime(ui->DateTimeOff, settings, Key::AlarmTimeOff);
    uikit::bindCheck(ui->cbSendMail, settings, Key::cbSendMail);
    uikit::bindCheck(ui->cbNotification, settings, Key::cbNotification);

    auto spLostSamplesChange = [this] {
        ui->Label38->setText(Rules::lostSamplesWords(m_settings.spLostSamples()));
    };
    // Run once here so the label matches the loaded count.
    spLostSamplesChange();
    settings.onChange(Key::spLostSamples, this, spLostSamplesChange);
    // Filtered so an empty spin box gets its minimum back when it is left.
    ui->spLostSamples->installEventFilter(this);

    // Like the load at start: the rule enables or disables "Percentage" but leaves the stored
    // choice selected; showing the page applies it in full.
    edLowChange(false);
    // Later edits of Low apply the rule in full, switching away from "Percentage" when it is not
    // allowed.
    settings.onChange(Key::edLow, this, [this] { edLowChange(true); });

    ui->btnTestSound->setText(siren.testSoundCaption());
    connect(ui->btnTestSound, &QPushButton::clicked, &siren, &SirenPlayer::btnTestSoundClick);
    // The caption toggles inside SirenPlayer and reaches the button only through this signal.
    connect(&siren, &SirenPlayer::testSoundCaptionChanged, ui->btnTestSound, &QPushButton::setText);
    connect(ui->btnEmailSettings, &QPushButton::clicked, this,
            &AlarmPanel::notificationPageRequested);
    connect(ui->Button1, &QPushButton::clicked, this, &AlarmPanel::notificationPageRequested);
}

AlarmPanel::~AlarmPanel() = default;

void AlarmPanel::bindStep(uikit::SpinButton *button, Field &field, const Rules::Step &row) {
    // The row is captured by value, the field by reference into m_fields.
    button->setFocusControl(field.edit);
    connect(button, &uikit::SpinButton::upClick, this,
            [this, &field, row] { step(field, Rules::Direction::Up, row); });
    connect(button, &uikit::SpinButton::downClick, this,
            [this, &field, row] { step(field, Rules::Direction::Down, row); });
}

void AlarmPanel::step(Field &field, Rules::Direction direction, const Rules::Step &row) {
    try {
        // The new text goes through Settings, so the binding shows it and markNumber recolours it.
        // Battery "3.15" up gives "3.20"; at a limit, the same text is written back.
        m_settings.set(field.key, Rules::stepped(field.edit->text(), direction, row, m_locale));
    } catch (const std::exception &e) {
        // A field that holds no number is left as it is, and the conversion error is shown.
        m_report(QString::fromStdString(e.what()));
    }
}

void AlarmPanel::edLowChange(bool select) {
    const auto allowed = Rules::percentAllowed(m_settings.edLow(), m_locale);
    // nullopt while Low is no number.
    if (!allowed)
        return; // not a number (yet): the field is marked, the choice stays
    ui->rbPercent->setEnabled(*allowed);
    // For example, Low "-5" disables "Percentage", and with `select` true the absolute choice is
    // stored.
    if (!*allowed && select)
        m_settings.set(Key::rbPercent, false);
}

void AlarmPanel::TabSheet2Show() {
    edLowChange(true);
}

void AlarmPanel::markNumber(const Field &field) {
    // A text that is no number is kept as typed, but the alarm check cannot use it: say so
    // where it is typed rather than with a message box at every key.
    const QString text = field.edit->text();
    const bool number = core::parseNumber(text, m_locale).has_value();
    // An empty style sheet and tool tip bring back the normal look.
    field.edit->setStyleSheet(number ? QString() : QStringLiteral("color: red;"));
    field.edit->setToolTip(number ? QString() : core::notAFloatText(text));
}

void AlarmPanel::restoreEmptySetPoints() {
    // Only guarded, empty fields whose entry text is remembered are restored; a field never
    // focused has nothing remembered.
    for (Field &f : m_fields)
        if (f.guarded && f.edit->text().isEmpty() && !f.remembered.isEmpty())
            m_settings.set(f.key, f.remembered);
}

bool AlarmPanel::eventFilter(QObject *watched, QEvent *event) {
    // An emptied spin box takes its minimum when it loses focus.
    if (watched == ui->spLostSamples && event->type() == QEvent::FocusOut &&
        ui->spLostSamples->cleanText().isEmpty())
        ui->spLostSamples->setValue(ui->spLostSamples->minimum());
    for (Field &f : m_fields) {
        if (watched != f.edit || !f.guarded)
            continue;
        // For example, edHigh holds "30", the user clears it and leaves, and "30" is written back
        // through Settings.
        if (event->type() == QEvent::FocusIn)
            f.remembered = f.edit->text();
        else if (event->type() == QEvent::FocusOut && f.edit->text().isEmpty())
            m_settings.set(f.key, f.remembered);
    }
    // The base filter is still called for every event, so no event is consumed here.
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvora::alarms
