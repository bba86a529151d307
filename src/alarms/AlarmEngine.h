#pragma once
#include "alarms/AlarmLatches.h"
#include "alarms/AlertChannels.h"
#include "core/Clock.h"
#include "core/ReadingHooks.h"

#include <QLocale>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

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

    void evaluateAlarms() override; // throws std::exception on a bad number or a failed push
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
    // Waits until the sends started by watchdog ticks have finished (close sequence, tests).
    void waitForWatchdogSends();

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

private:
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

    QThreadPool m_sendPool; // one thread: watchdog sends leave the GUI thread, in order
};

} // namespace kelvora::alarms
