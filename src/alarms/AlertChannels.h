#pragma once
#include <QString>

namespace kelvora::alarms {

// The three ways an alarm reaches the user, as the alarm engine sees them. Each call blocks
// until it is done; implementations serialise their own sends.

/// Sends one e-mail; reports its own failures and sets the mail latches on success.
class MailSender {
public:
    virtual ~MailSender() = default;
    virtual void PostEmail(const QString &text) = 0;
};

/// Sends one push notification; throws std::exception when the send fails.
class PushSender {
public:
    virtual ~PushSender() = default;
    virtual void SendNotification(const QString &message, const QString &icon) = 0;
};

/// Plays the siren once (restarting it when it plays) or stops it; never fails.
class Siren {
public:
    virtual ~Siren() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
};

} // namespace kelvora::alarms
