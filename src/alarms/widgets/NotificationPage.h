#pragma once
#include "alarms/SecretGuard.h"

#include <QLocale>
#include <QWidget>

#include <functional>

namespace kelvora::alarms {

class EmailPanel;
class Mailer;
class PushNotifier;
class PushPanel;

/// The content of the "Email && Notification Settings" page (TabSheet4): the e-mail group
/// and the push group side by side.
class NotificationPage : public QWidget {
    Q_OBJECT
public:
    NotificationPage(core::Settings &settings, Mailer &mailer, PushNotifier &push,
                     SecretGuard &guard, const QLocale &locale,
                     std::function<void(const QString &)> report, QWidget *parent = nullptr);

    EmailPanel *emailPanel() const { return m_email; }
    PushPanel *pushPanel() const { return m_push; }

    // Entering the page: focus on "Default", key masked unless "Show key" is checked.
    void TabSheet4Show();
    // Leaving it: the e-mail status line is emptied.
    void TabSheet4Exit();

    // Input boxes and messages placed over `window`, for the SecretGuard.
    static SecretGuard::Prompts dialogPrompts(QWidget *window);

private:
    SecretGuard &m_guard;
    EmailPanel *m_email;
    PushPanel *m_push;
};

} // namespace kelvora::alarms
