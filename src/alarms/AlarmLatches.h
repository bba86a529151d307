#pragma once
#include <QString>

#include <atomic>

namespace kelvora::alarms {

/// The alarm engine's state shared by the reading path, the watchdog and the mailer: one flag
/// per alarm and channel that makes an alarm send once per episode, and the count of sample
/// intervals without a reading. Each value is written whole, so plain atomics suffice.
struct AlarmLatches {
    std::atomic<bool> HighMailSent{false};
    std::atomic<bool> LowMailSent{false};
    std::atomic<bool> BattMailSent{false};
    std::atomic<bool> HighPushSent{false};
    std::atomic<bool> LowPushSent{false};
    std::atomic<bool> BattPushSent{false};
    std::atomic<bool> NoSignalMailSent{false};
    std::atomic<bool> NoSignalPushSent{false};
    std::atomic<int> MissedSamples{0};

    // After a successful send of an alarm e-mail: the latches named by its text (one text
    // can name several).
    void mailSent(const QString &text) {
        if (text.contains(QStringLiteral("Battery")))
            BattMailSent = true;
        if (text.contains(QStringLiteral("High")))
            HighMailSent = true;
        if (text.contains(QStringLiteral("Low Temp")))
            LowMailSent = true;
    }
};

} // namespace kelvora::alarms
