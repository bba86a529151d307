/*
 * Places the e-mail panel and the push panel side by side and passes the page's enter and leave
 * calls on. It also builds the SecretGuard's prompts as Qt dialogs shown over a given window.
 */
#include "alarms/widgets/NotificationPage.h"

#include "alarms/widgets/EmailPanel.h"
#include "alarms/widgets/PushPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kelvora::alarms {

NotificationPage::NotificationPage(core::Settings &settings, Mailer &mailer, PushNotifier &push,
                                   SecretGuard &guard, const QLocale &locale,
                                   std::function<void(const QString &)> report, QWidget *parent)
    : QWidget(parent), m_guard(guard), m_email(new EmailPanel(settings, mailer, guard, this)),
      m_push(new PushPanel(settings, push, guard, locale, std::move(report), this)) {
    auto *layout = new QHBoxLayout(this);
    // Equal stretch of 1 on each panel splits spare width evenly.
    layout->addWidget(m_email, 1);
    layout->addWidget(m_push, 1);
}

void NotificationPage::TabSheet4Show() {
    m_email->TabSheet4Show();
    // Focus goes to "Default" first, then the key is masked unless the guard says it is shown.
    m_guard.maskKeyUnlessShown();
}

void NotificationPage::TabSheet4Exit() {
    m_email->TabSheet4Exit();
}

SecretGuard::Prompts NotificationPage::dialogPrompts(QWidget *window) {
    SecretGuard::Prompts p;
    p.ask = [window](const QString &title, const QString &prompt) {
        // Every question asks for a password; a cancelled box answers "".
        return QInputDialog::getText(window, title, prompt, QLineEdit::Password);
    };
    p.inform = [window](const QString &message) {
        QMessageBox::information(window, QApplication::applicationName(), message);
    };
    // A null window counts as not visible.
    p.windowVisible = [window] { return window && window->isVisible(); };
    return p;
}

} // namespace kelvora::alarms
