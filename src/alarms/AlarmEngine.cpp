/*
 * Turns each reading into alarm state. The three check methods compare the reading with its set
 * point and either raise the alarm through HandleAlarms or, once the reading is back past the
 * hysteresis band, end that alarm's episode. HandleAlarms sets the banners and flash, sounds the
 * siren, and queues mails and pushes on the single AlertQueue worker, where per-alarm in-flight
 * flags and episode numbers keep them to one successful send per episode. Banner and flash state
 * sits under m_indicatorMutex and reaches the window only through change signals. A separate
 * watchdog tick counts missed samples, and readingArrived resets that count.
 */
#include "alarms/AlarmEngine.h"

#include "alarms/AlertFormat.h"
#include "alarms/GuiThread.h"
#include "core/LocaleFormat.h"
#include "core/Settings.h"
#include "core/SharedState.h"

#include <cmath>
#include <stdexcept>

namespace kelvora::alarms {

namespace {
// These are matched as substrings of the alarm text. The low-temperature key is "Low Temp" rather
// than "Low", so that "Battery Low: ..." raises only the battery alarm.
const QString kHigh = QStringLiteral("High");
const QString kLowTemp = QStringLiteral("Low Temp");
const QString kBattery = QStringLiteral("Battery");
} // namespace

AlarmEngine::AlarmEngine(core::Settings &settings, core::SharedState &shared, AlarmLatches &latches,
                         Channels channels, const core::Clock &clock, QLocale locale,
                         QObject *parent)
    : QObject(parent), m_settings(settings), m_shared(shared), m_latches(latches),
      m_channels(channels), m_clock(clock), m_locale(std::move(locale)),
      m_senderIdText(settings.edESPid()) {
    // Only the missed-sample count and the battery mail latch are reset here; the other latches
    // keep the values they arrive with.
    m_latches.MissedSamples = 0;
    m_latches.BattMailSent = false;

    m_flash.setObjectName(QStringLiteral("tmrAlarmFlash"));
    m_watchdog.setObjectName(QStringLiteral("tmrWatchdog"));
    // Each flash tick flips the banners, so a held alarm blinks 250 ms on and 250 ms off.
    m_flash.setInterval(250);
    connect(&m_flash, &QTimer::timeout, this, &AlarmEngine::tmrAlarmFlashTimer);
    // spSample is in minutes: 5 gives 300000 ms, which is one watchdog tick per expected sample.
    m_watchdog.setInterval(m_settings.spSample() * 60000);
    connect(&m_watchdog, &QTimer::timeout, this, &AlarmEngine::tmrWatchdogTimer);
    // A new sample interval (set through the Sender's configuration) takes effect at once.
    m_settings.onChange(core::Key::spSample, this, [this] {
        m_watchdog.setInterval(m_settings.spSample() * 60000);
        restartWatchdog();
    });
}

AlarmEngine::~AlarmEngine() {
    // The largest grace lets every queued send finish before the engine's members are destroyed.
    m_alerts.close(std::chrono::milliseconds::max());
}

void AlarmEngine::evaluateAlarms() {
    // The values keep their 32-bit precision; the set points are converted at full
    // precision, so a reading that equals its set point text may still lie beyond it.
    const float left = m_shared.reading.LeftValue;
    const float right = m_shared.reading.RightValue;
    // The checks run first. HandleAlarms may set the banner caption to "HIGH ALARM" or "LOW
    // ALARM", and the banner update below reads that caption back.
    checkHigh(left);
    checkLow(left);
    checkBattery(right);

    const bool high =
        m_settings.cbHigh() && double(left) > core::numberOrThrow(m_settings.edHigh(), m_locale);
    const bool low =
        m_settings.cbLow() && double(left) < core::numberOrThrow(m_settings.edLow(), m_locale);
    const bool batt = m_settings.cbBattLow() &&
                      double(right) < core::numberOrThrow(m_settings.edBattVolts(), m_locale);
    {
        std::lock_guard lock(m_indicatorMutex);
        // These flags drive the flash tick. Each holds only while its alarm box is checked and the
        // reading lies beyond the set point.
        m_highLowCondition = high || low;
        m_batteryCondition = batt;
    }
    switchFlash(high || low || batt);
    // Hides the banner once neither temperature alarm holds, and keeps its last caption.
    setAlarmBanner(alarmBannerCaption(), high || low);
    setBatteryBanner(batt);
}

void AlarmEngine::checkHigh(float left) {
    const double h = core::numberOrThrow(m_settings.edHigh(), m_locale);
    const double p = core::numberOrThrow(m_settings.edHysteresis(), m_locale);
    // The band is either a percentage of the set point or an absolute amount. With h = 25 and p =
    // 10, percent gives 2.5, so the episode ends below 22.5; absolute gives 10, so it ends below
    // 15. Between the band's edge and h nothing changes, so the latches stay set.
    const double hh = m_settings.rbPercent() ? h * p / 100.0 : p;
    if (double(left) > h && m_settings.cbHigh()) {
        HandleAlarms(QStringLiteral("High Temperature: ") + m_shared.reading.LeftText);
    } else if (h - std::fabs(hh) > double(left)) {
        endEpisode(High);
    }
}

void AlarmEngine::checkLow(float left) {
    const double l = core::numberOrThrow(m_settings.edLow(), m_locale);
    const double p = core::numberOrThrow(m_settings.edHysteresis(), m_locale);
    // This mirrors checkHigh: l = 3.5 with 10 percent gives 0.35, so the episode ends above 3.85.
    const double hl = m_settings.rbPercent() ? l * p / 100.0 : p;
    if (double(left) < l && m_settings.cbLow()) {
        HandleAlarms(QStringLiteral("Low Temperature: ") + m_shared.reading.LeftText);
    } else if (l + std::fabs(hl) < double(left)) {
        endEpisode(Low);
    }
}

void AlarmEngine::checkBattery(float right) {
    const double b = core::numberOrThrow(m_settings.edBattVolts(), m_locale);
    if (double(right) < b && m_settings.cbBattLow()) {
        HandleAlarms(QStringLiteral("Battery Low: ") + m_shared.reading.RightText +
                     QStringLiteral("v"));
    } else if (b + m_settings.BattDiff() < double(right)) {
        endEpisode(Battery);
    }
}

// Because each test is a substring match, one text may raise more than one alarm. The siren sounds
// on every call, while the queue methods hold mails and pushes to one per episode.
void AlarmEngine::HandleAlarms(const QString &text) {
    if (text.contains(kHigh)) {
        setAlarmBanner(QStringLiteral("HIGH ALARM"), true);
        switchFlash(true);
    }
    if (text.contains(kLowTemp)) {
        setAlarmBanner(QStringLiteral("LOW ALARM"), true);
        switchFlash(true);
    }
    if (text.contains(kBattery)) {
        setBatteryBanner(true);
        switchFlash(true);
    }
    soundSiren();
    sendMails(text);
    sendPushes(text);
}

bool AlarmEngine::insideSirenWindow(const QTime &now, const QTime &on, const QTime &off) {
    // Millisecond resolution: times less than 1 ms apart compare equal.
    const int t = now.msecsSinceStartOfDay();
    // The on time is excluded and the off time included. With a window of 08:00 to 20:00,
    // 08:00:00.000 is outside and 20:00:00.000 is inside.
    return t > on.msecsSinceStartOfDay() && t <= off.msecsSinceStartOfDay();
}

void AlarmEngine::soundSiren() {
    if (!m_settings.cbSoundAlarm())
        return;
    // rbAlways sounds the siren at any hour and skips the window test.
    if (m_settings.rbAlways() || insideSirenWindow(m_clock.now().time(), m_settings.AlarmTimeOn(),
                                                   m_settings.AlarmTimeOff()))
        m_channels.siren.play();
}

AlarmEngine::Episodes AlarmEngine::episodes() const {
    // The copy is taken under the lock, so a queued send later compares against the numbers from
    // the moment it was queued.
    std::lock_guard lock(m_latchMutex);
    return m_episodes;
}

void AlarmEngine::endEpisode(Alarm alarm) {
    std::lock_guard lock(m_latchMutex);
    // Any rise in this number makes a send queued earlier skip its latch. The default branch
    // handles the battery alarm.
    ++m_episodes[alarm];
    switch (alarm) {
    case High:
        m_latches.HighMailSent = false;
        m_latches.HighPushSent = false;
        break;
    case Low:
        m_latches.LowMailSent = false;
        m_latches.LowPushSent = false;
        break;
    default:
        m_latches.BattMailSent = false;
        m_latches.BattPushSent = false;
        break;
    }
}

// After a successful send: the latches named by the text, as PostEmail sets them, but only
// for alarms whose episode has not ended meanwhile (else the next episode would stay silent).
void AlarmEngine::latchMail(const QString &text, const Episodes &queuedIn) {
    std::lock_guard lock(m_latchMutex);
    if (text.contains(kBattery) && m_episodes[Battery] == queuedIn[Battery])
        m_latches.BattMailSent = true;
    if (text.contains(kHigh) && m_episodes[High] == queuedIn[High])
        m_latches.HighMailSent = true;
    if (text.contains(kLowTemp) && m_episodes[Low] == queuedIn[Low])
        m_latches.LowMailSent = true;
}

void AlarmEngine::latchPush(Alarm alarm, const Episodes &queuedIn) {
    std::lock_guard lock(m_latchMutex);
    if (m_episodes[alarm] != queuedIn[alarm])
        return;
    (alarm == High  ? m_latches.HighPushSent
     : alarm == Low ? m_latches.LowPushSent
                    : m_latches.BattPushSent) = true;
}

void AlarmEngine::queueMail(Alarm alarm, const QString &mailText) {
    // Claim the alarm's slot before looking at the latch: a send that has just succeeded sets
    // its latch before it frees the slot, so no episode gets two mails.
    if (m_mailInFlight[alarm].exchange(true))
        return;
    // The latch is read only after the slot is claimed. A latch that is already set means this
    // episode has had its mail.
    const bool latched = alarm == High  ? m_latches.HighMailSent.load()
                         : alarm == Low ? m_latches.LowMailSent.load()
                                        : m_latches.BattMailSent.load();
    if (latched) {
        m_mailInFlight[alarm] = false;
        return;
    }
    // The snapshot is taken before posting, so an episode that ends while the mail waits in the
    // queue leaves its latch clear.
    const Episodes queuedIn = episodes();
    const bool queued = m_alerts.post([this, alarm, mailText, queuedIn] {
        // A failed send sets no latch, so the next alarming reading queues a new try.
        if (m_channels.mail.sendMail(mailText))
            latchMail(mailText, queuedIn);
        m_mailInFlight[alarm] = false;
    });
    // When post refuses the task, the slot is freed here, since the task that would free it never
    // runs.
    if (!queued)
        m_mailInFlight[alarm] = false;
}

void AlarmEngine::queuePush(Alarm alarm, const QString &message, const QString &icon) {
    // This uses the same claim-then-check order as queueMail.
    if (m_pushInFlight[alarm].exchange(true))
        return;
    const bool latched = alarm == High  ? m_latches.HighPushSent.load()
                         : alarm == Low ? m_latches.LowPushSent.load()
                                        : m_latches.BattPushSent.load();
    if (latched) {
        m_pushInFlight[alarm] = false;
        return;
    }
    const Episodes queuedIn = episodes();
    const bool queued = m_alerts.post([this, alarm, message, icon, queuedIn] {
        // A throwing send is reported through alertSendFailed, which is emitted from the worker
        // thread, and it leaves the latch clear. The slot is freed either way.
        try {
            m_channels.push.SendNotification(message, icon);
            latchPush(alarm, queuedIn);
        } catch (const std::exception &e) {
            emit alertSendFailed(QString::fromUtf8(e.what()));
        }
        m_pushInFlight[alarm] = false;
    });
    if (!queued)
        m_pushInFlight[alarm] = false;
}

void AlarmEngine::sendMails(const QString &text) {
    if (!m_settings.cbSendMail())
        return;
    // The Sender id is read from the settings at each call, while pushes use the id fixed at
    // construction. With the id abc, the text becomes "High Temperature: 26.1 (abc)".
    const QString mailText =
        text + QStringLiteral(" (") + m_settings.edESPid() + QStringLiteral(")");
    if (text.contains(kBattery))
        queueMail(Battery, mailText);
    if (text.contains(kHigh))
        queueMail(High, mailText);
    if (text.contains(kLowTemp))
        queueMail(Low, mailText);
}

void AlarmEngine::sendPushes(const QString &text) {
    if (!m_settings.cbNotification())
        return;
    // The reading texts are read with no lock of their own; the reading path holds ReadingLock
    // around evaluateAlarms.
    const auto &reading = m_shared.reading;
    const QString id = m_senderIdText;
    if (text.contains(kBattery))
        queuePush(Battery,
                  QStringLiteral("Low Batt.") + reading.RightText + QStringLiteral("v ") + id,
                  m_settings.LowBattIcon());
    // The high push reads, for example, "High Temp.26.1c abc".
    if (text.contains(kHigh))
        queuePush(High, QStringLiteral("High Temp.") + reading.LeftText + QStringLiteral("c ") + id,
                  m_settings.HighTempIcon());
    if (text.contains(kLowTemp))
        queuePush(Low, QStringLiteral("Low Temp. ") + reading.LeftText + QStringLiteral("c ") + id,
                  m_settings.LowTempIcon());
}

void AlarmEngine::switchFlash(bool on) {
    // The wish is stored first, and the apply step reads it when it runs, so quick on-off calls
    // settle on the last one. The timer itself is only touched on its owner thread.
    m_flashWanted = on;
    auto apply = [this] {
        if (m_flashWanted && !m_flash.isActive())
            m_flash.start();
        else if (!m_flashWanted)
            m_flash.stop();
    };
    onOwnerThread(this, apply);
}

void AlarmEngine::tmrAlarmFlashTimer() {
    bool highLow = false, battery = false;
    {
        std::lock_guard lock(m_indicatorMutex);
        highLow = m_highLowCondition;
        battery = m_batteryCondition;
    }
    // Each tick flips each banner: a shown banner becomes hidden, and a hidden one becomes shown
    // only while its condition holds. A cleared alarm therefore ends hidden.
    setAlarmBanner(alarmBannerCaption(), !alarmBannerVisible() && highLow);
    setBatteryBanner(!batteryBannerVisible() && battery);
}

void AlarmEngine::setAlarmBanner(const QString &caption, bool visible) {
    {
        std::lock_guard lock(m_indicatorMutex);
        // No signal is sent when nothing changes, so repeated readings in the same state send the
        // window nothing.
        if (m_alarmBannerCaption == caption && m_alarmBannerVisible == visible)
            return;
        m_alarmBannerCaption = caption;
        m_alarmBannerVisible = visible;
    }
    // The signal is emitted after the lock is released, so a directly connected slot can call the
    // getters without locking the same mutex twice.
    emit alarmBannerChanged(caption, visible);
}

void AlarmEngine::setBatteryBanner(bool visible) {
    {
        std::lock_guard lock(m_indicatorMutex);
        if (m_batteryBannerVisible == visible)
            return;
        m_batteryBannerVisible = visible;
    }
    emit batteryBannerChanged(visible);
}

void AlarmEngine::setAnimation(bool visible) {
    {
        std::lock_guard lock(m_indicatorMutex);
        if (m_animationVisible == visible)
            return;
        m_animationVisible = visible;
    }
    emit animationVisibleChanged(visible);
}

bool AlarmEngine::alarmBannerVisible() const {
    std::lock_guard lock(m_indicatorMutex);
    return m_alarmBannerVisible;
}

QString AlarmEngine::alarmBannerCaption() const {
    std::lock_guard lock(m_indicatorMutex);
    return m_alarmBannerCaption;
}

bool AlarmEngine::batteryBannerVisible() const {
    std::lock_guard lock(m_indicatorMutex);
    return m_batteryBannerVisible;
}

bool AlarmEngine::animationVisible() const {
    std::lock_guard lock(m_indicatorMutex);
    return m_animationVisible;
}

void AlarmEngine::readingArrived() {
    // Called with ReadingLock held: the signal-loss alarm ends here and only here.
    restartWatchdog();
    // Clearing the no-signal latches here lets the next loss send a mail and a push again.
    m_latches.MissedSamples = 0;
    m_latches.NoSignalMailSent = false;
    m_latches.NoSignalPushSent = false;
    m_shared.NoDataText.clear();
    setAnimation(false);
}

void AlarmEngine::setServerActive(bool active) {
    m_serverActive = active;
    if (active)
        m_watchdog.start();
    else
        m_watchdog.stop();
}

void AlarmEngine::restartWatchdog() {
    auto apply = [this] {
        if (!m_serverActive)
            return;
        // Stopping and then starting begins a full interval from now.
        m_watchdog.stop();
        m_watchdog.start();
    };
    onOwnerThread(this, apply);
}

void AlarmEngine::tmrWatchdogTimer() {
    // With spLostSamples = 3, ticks one and two return here. The third and every later tick
    // without a reading raise the loss: siren and animation, where switched on, on each such tick,
    // and mail and push once per loss.
    const int missed = ++m_latches.MissedSamples;
    if (missed < m_settings.spLostSamples())
        return;
    const bool lostBox = m_settings.cbLostSignal();
    if (lostBox && m_serverActive && m_settings.cbSoundAlarm())
        m_channels.siren.play();
    const bool animate = lostBox && m_serverActive;
    setAnimation(animate);
    if (animate && m_settings.cbHighChart())
        emit highChartRefreshRequested();
    // The latches are set before the call: one attempt per loss, success or not.
    const bool mail = m_settings.cbSendMail() && !m_latches.NoSignalMailSent.exchange(true);
    const bool push = m_settings.cbNotification() && !m_latches.NoSignalPushSent.exchange(true);
    watchdogSends(mail, push);
}

void AlarmEngine::watchdogSends(bool mail, bool push) {
    const QString text =
        QStringLiteral("No signal from ESP8266 (") + m_settings.edESPid() + QStringLiteral(")");
    const QString icon = m_settings.NoSignalIcon();
    // The task is posted even when neither mail nor push is wanted, so the loss mark still follows
    // the queued sends in order.
    const int lostAfter = m_settings.spLostSamples();
    // Off the GUI thread: a send may wait for a slow host. Queued behind the readings' own
    // sends, so that one channel never sends two messages at once.
    m_alerts.post([this, mail, push, text, icon, lostAfter] {
        // A mail that throws skips the push and the loss mark; watchdogTickDone is emitted either
        // way.
        try {
            if (mail)
                m_channels.mail.PostEmail(text);
            if (push)
                m_channels.push.SendNotification(text, icon);
            markSignalLost(lostAfter);
        } catch (const std::exception &e) {
            emit watchdogError(QString::fromUtf8(e.what()));
        }
        emit watchdogTickDone();
    });
}

void AlarmEngine::markSignalLost(int lostAfter) {
    {
        // This runs on the worker thread. The same lock guards MissedSamples against
        // readingArrived, which runs with that lock held.
        std::lock_guard lock(m_shared.ReadingLock);
        // A reading that arrived meanwhile has already ended the loss.
        if (m_latches.MissedSamples < lostAfter)
            return;
        m_shared.reading.RssiText = QStringLiteral("-101");
    }
    emit signalLost();
}

void AlarmEngine::waitForAlertSends() {
    m_alerts.waitIdle();
}

void AlarmEngine::closeAlerts(std::chrono::milliseconds grace, const std::function<void()> &abort) {
    m_alerts.close(grace, abort);
}

} // namespace kelvora::alarms
