#pragma once
#include "alarms/AlarmLatches.h"
#include "alarms/AlertChannels.h"
#include "alarms/AlertQueue.h"
#include "core/Clock.h"
#include "core/ReadingHooks.h"

#include <QLocale>
#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <mutex>

namespace kelvora::core {
class Settings;
struct SharedState;
} // namespace kelvora::core

namespace kelvora::alarms {

/// Checks every reading against the high, low and battery set points, watches for a lost
/// signal, and raises the alarms: tool-bar indicators, siren, e-mail and push, the latter two
/// once per alarm episode. Lives on the GUI thread, which owns its two timers; the reading
/// path calls evaluateAlarms() and readingArrived() from HTTP threads with ReadingLock held.
/// Everything the window shows leaves through signals (connect them queued or auto).
///
/// E-mails and pushes never run on the caller's thread: they are queued on one worker, in
/// order, so the Sender's reply never waits for a mail host or a push server. A latch is set
/// only after a successful send and only while the episode that queued it lasts; while a send
/// for an alarm is queued or running, that alarm queues no second one.
class AlarmEngine : public QObject, public core::AlarmEvaluator, public core::SignalWatch {
    Q_OBJECT
public:
    struct Channels {
        MailSender &mail;
        PushSender &push;
        Siren &siren;
    };

    // Takes the Sender's id as SenderIdText, so construct it after the Settings are loaded.
    AlarmEngine(core::Settings &settings, core::SharedState &shared, AlarmLatches &latches,
                Channels channels, const core::Clock &clock, QLocale locale,
                QObject *parent = nullptr);
    ~AlarmEngine() override;

    void evaluateAlarms() override; // throws std::exception on a bad set-point text
    void readingArrived() override;
    void HandleAlarms(const QString &text);

    // GUI thread.
    void tmrWatchdogTimer();
    void tmrAlarmFlashTimer();
    // Switches the watchdog with the web server.
    void setServerActive(bool active);
    bool serverActive() const { return m_serverActive; }
    // Switch off, switch on (a reading arrived, a WiFi update was requested); only while the
    // server is active. Safe from any thread.
    void restartWatchdog();
    // Waits until every queued e-mail and push has been sent or has failed.
    void waitForAlertSends();
    // Close sequence: takes no more sends and lets the queued ones run for up to `grace`;
    // then `abort` cuts the one in flight short and the rest are dropped.
    void closeAlerts(std::chrono::milliseconds grace, const std::function<void()> &abort);

    const QString &SenderIdText() const { return m_senderIdText; }

    bool alarmBannerVisible() const;
    QString alarmBannerCaption() const;
    bool batteryBannerVisible() const;
    bool animationVisible() const;

    // Siren window: true when `now` is later than `on` and not later than `off`. A window
    // that crosses midnight never sounds.
    static bool insideSirenWindow(const QTime &now, const QTime &on, const QTime &off);

Q_SIGNALS:
    void alarmBannerChanged(const QString &caption, bool visible); // "HIGH ALARM" / "LOW ALARM"
    void batteryBannerChanged(bool visible);                       // "BATTERY LOW"
    void animationVisibleChanged(bool visible);                    // Animate1
    void signalLost();                          // Label72 := "-100 dBm", Gauge1 := -100
    void highChartRefreshRequested();           // CreateHighChart, and TabSheet9Show on that page
    void watchdogError(const QString &message); // for the general error report
    void watchdogTickDone();
    // A push for a reading's alarm failed (its latch stays clear: the next alarming reading
    // tries again).
    void alertSendFailed(const QString &message);

private:
    enum Alarm { High, Low, Battery, AlarmCount };
    using Episodes = std::array<unsigned, AlarmCount>;

    Episodes episodes() const;
    void endEpisode(Alarm alarm); // the reset rule: latches cleared, a new episode begins
    void latchMail(const QString &text, const Episodes &queuedIn);
    void latchPush(Alarm alarm, const Episodes &queuedIn);
    void queueMail(Alarm alarm, const QString &mailText);
    void queuePush(Alarm alarm, const QString &message, const QString &icon);
    void checkHigh(float left);
    void checkLow(float left);
    void checkBattery(float right);
    void sendMails(const QString &text);
    void sendPushes(const QString &text);
    void soundSiren();
    void switchFlash(bool on);
    void setAlarmBanner(const QString &caption, bool visible);
    void setBatteryBanner(bool visible);
    void setAnimation(bool visible);
    void watchdogSends(bool mail, bool push);
    void markSignalLost(int lostAfter);

    core::Settings &m_settings;
    core::SharedState &m_shared;
    AlarmLatches &m_latches;
    Channels m_channels;
    const core::Clock &m_clock;
    QLocale m_locale;
    QString m_senderIdText;

    // Children named after the form's timers, so that the window and tests can find them.
    QTimer m_watchdog{this};
    QTimer m_flash{this};
    std::atomic<bool> m_serverActive{false};
    std::atomic<bool> m_flashWanted{false};

    // Indicator state, shared by the reading path and the flash tick.
    mutable std::mutex m_indicatorMutex;
    QString m_alarmBannerCaption;
    bool m_alarmBannerVisible = false;
    bool m_batteryBannerVisible = false;
    bool m_animationVisible = false;
    bool m_highLowCondition = false;
    bool m_batteryCondition = false;

    // Episode numbers and the latches they guard change together under m_latchMutex.
    mutable std::mutex m_latchMutex;
    Episodes m_episodes{};
    std::array<std::atomic<bool>, AlarmCount> m_mailInFlight{};
    std::array<std::atomic<bool>, AlarmCount> m_pushInFlight{};

    AlertQueue m_alerts; // last: its worker ends before the members it uses go
};

} // namespace kelvora::alarms
