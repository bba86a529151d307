#pragma once
#include "alarms/AlarmLatches.h"
#include "alarms/AlertChannels.h"
#include "core/Clock.h"

#include <QLocale>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace kelvora::core {
class Settings;
}

namespace kelvora::alarms {

struct MailMessage;

/// Sends alarm e-mails through the user's SMTP mail host (libcurl): plain SMTP or implicit
/// TLS with the host's certificate verified, optional AUTH LOGIN. One send at a time; the
/// status line (Label41) leaves through statusChanged, and the mail latches are set after a
/// successful send only.
class Mailer : public QObject, public MailSender {
    Q_OBJECT
public:
    struct Limits {
        long connectMs = 5000;  // TCP connect, TLS handshake and the greeting
        long replySeconds = 15; // each reply of the host once connected
        long totalMs = 30000;   // the whole send, so a trickling host cannot hold on
    };

    Mailer(core::Settings &settings, AlarmLatches &latches, const core::Clock &clock,
           QLocale locale, QObject *parent = nullptr);
    ~Mailer() override;

    void setLimits(const Limits &limits) { m_limits = limits; }

    // Blocks until the send is done; failures end in the status line, never in an exception.
    void PostEmail(const QString &text) override;
    bool sendMail(const QString &text) override;
    void abortSends() override { m_aborted = true; }
    // The same, on the mailer's own thread (for callers on the GUI thread); emits finished().
    void postEmailAsync(const QString &text);
    // False when sends still run after `msecs` (-1: no limit).
    bool waitForAsyncSends(int msecs = -1) { return m_pool.waitForDone(msecs); }

    // The e-mail group's buttons.
    void btnTestMailClick() { postEmailAsync(QStringLiteral("Test email from Ostrelin.")); }
    void clearStatus(); // leaving the page

    QString status() const;

Q_SIGNALS:
    void statusChanged(const QString &text, bool error); // Label41
    void finished();

private:
    QString send(const MailMessage &message, const QDateTime &now);
    void setStatus(const QString &text, bool error);

    core::Settings &m_settings;
    AlarmLatches &m_latches;
    const core::Clock &m_clock;
    QLocale m_locale;
    Limits m_limits;
    std::atomic<bool> m_aborted{false};
    std::mutex m_sendMutex;
    mutable std::mutex m_statusMutex;
    QString m_status;
    QThreadPool m_pool;
};

} // namespace kelvora::alarms
