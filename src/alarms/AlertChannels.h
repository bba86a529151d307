#pragma once
#include <QString>

namespace kelvora::alarms {

// The three ways an alarm reaches the user, as the alarm engine sees them. Each call blocks
// until it is done; implementations serialise their own sends.

/// Sends one e-mail and reports its own failures (status line).
class MailSender {
public:
    virtual ~MailSender() = default;
    // Sends and sets the mail latches named by the text on success.
    virtual void PostEmail(const QString &text) = 0;
    // Sends without touching a latch; true on success. The caller decides what it latches.
    virtual bool sendMail(const QString &text) = 0;
    // The program is closing: cut a send in flight short and fail any later one at once.
    virtual void abortSends() {}
};

/// Sends one push notification; throws std::exception when the send fails.
class PushSender {
public:
    virtual ~PushSender() = default;
    virtual void SendNotification(const QString &message, const QString &icon) = 0;
    // The program is closing: cut a send in flight short and fail any later one at once.
    virtual void abortSends() {}
};

/// Plays the siren once (restarting it when it plays) or stops it; never fails.
class Siren {
public:
    virtual ~Siren() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
};

} // namespace kelvora::alarms
