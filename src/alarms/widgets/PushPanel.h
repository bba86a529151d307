#pragma once
#include <QLocale>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class PushPanel;
}
namespace kelvora::core {
class Settings;
}

namespace kelvora::alarms {

class PushNotifier;
class SecretGuard;

/// The "Push Notifications " group: private key and device id, "Show key", "Test",
/// "Clear", the reply panel, the how-to lines and the links to the service and its apps.
/// A view of the Settings and of the notifier's last reply.
class PushPanel : public QWidget {
    Q_OBJECT
public:
    // `report` shows a message box (the "Invalid Private Key" answer and send errors).
    PushPanel(core::Settings &settings, PushNotifier &push, SecretGuard &guard, QLocale locale,
              std::function<void(const QString &)> report, QWidget *parent = nullptr);
    ~PushPanel() override;

    void btnNotificationTestClick();
    void Button2Click();
    // The sound of a refused key (the siren player's beep in the program).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // True when the typed character is accepted by the device id box.
    bool edDeviceIDKeyPress(const QString &typed) const;
    // How a link is opened (the system's web browser in the program).
    void setOpenUrl(std::function<void(const QUrl &)> open) { m_openUrl = std::move(open); }

    // The service's web site and its app pages: what a click opens and what the status bar
    // shows while the mouse is over the link.
    struct Link {
        const char *objectName;
        QUrl url;
        QString shown; // empty: the push endpoint in use
    };
    static const std::vector<Link> &links();

Q_SIGNALS:
    // The address behind the link under the mouse; empty when the mouse leaves the links.
    void statusHint(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReply(const QStringList &labels);
    void setupLinks();
    void Image15MouseMove();
    void Label74MouseMove();

    std::unique_ptr<Ui::PushPanel> ui;
    core::Settings &m_settings;
    PushNotifier &m_push;
    SecretGuard &m_guard;
    QLocale m_locale;
    std::function<void(const QString &)> m_report;
    std::function<void()> m_beep;
    std::function<void(const QUrl &)> m_openUrl;
    std::vector<QWidget *> m_quietAreas; // moving over these clears the hover feedback
};

} // namespace kelvora::alarms
