#pragma once
#include "alarms/AlertChannels.h"
#include "core/Clock.h"

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace kelvora::core {
class Settings;
}

namespace kelvora::alarms {

/// Posts alarm notifications to the push service (libcurl, HTTP/1.0 form POST to PushUrl,
/// https verified) and keeps the service's last reply for the reply panel. One send at a
/// time; the panel labels leave through signals.
class PushNotifier : public QObject, public PushSender {
    Q_OBJECT
public:
    static constexpr int minimumKeyLength = 20;

    PushNotifier(core::Settings &settings, const core::Clock &clock, QLocale locale,
                 QObject *parent = nullptr);
    ~PushNotifier() override;

    // Does nothing for a private key under 20 characters; throws std::exception when the
    // request fails or the reply has fewer than four parts.
    void SendNotification(const QString &message, const QString &icon) override;
    void abortSends() override { m_aborted = true; }
    // Time limits of one post: the connection, and the whole exchange.
    void setLimits(long connectMs, long totalMs) {
        m_connectMs = connectMs;
        m_totalMs = totalMs;
    }
    // The same on the notifier's own thread; a failure comes back through failed().
    void sendAsync(const QString &message, const QString &icon);
    // False when sends still run after `msecs` (-1: no limit).
    bool waitForAsyncSends(int msecs = -1) { return m_pool.waitForDone(msecs); }

    bool keyValid() const;
    // "Test": false (and nothing sent) when the key is too short.
    bool btnNotificationTestClick();
    // "Clear": empties the four panel labels, not the remaining-notifications text.
    void clearReply();

    // Label79, Label101, Label102, Label104.
    QStringList replyLabels() const;

Q_SIGNALS:
    void replyLabelsChanged(const QStringList &labels);
    void remainingChanged(const QString &text); // Label93; also stored in the Settings
    void failed(const QString &message);
    void finished();

private:
    QByteArray post(const QByteArray &body);
    void showReply(const QString &reply);
    void setReplyLabel(int index, const QString &text);

    core::Settings &m_settings;
    const core::Clock &m_clock;
    QLocale m_locale;
    std::atomic<bool> m_aborted{false};
    std::atomic<long> m_connectMs{5000};
    std::atomic<long> m_totalMs{30000};
    std::mutex m_sendMutex;
    mutable std::mutex m_labelMutex;
    QStringList m_labels{QString(), QString(), QString(), QString()};
    QThreadPool m_pool;
};

} // namespace kelvora::alarms
