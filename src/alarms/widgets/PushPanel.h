#pragma once
#include <QLocale>
#include <QWidget>

#include <functional>
#include <memory>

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
/// "Clear" and the reply panel. A view of the Settings and of the notifier's last reply.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReply(const QStringList &labels);

    std::unique_ptr<Ui::PushPanel> ui;
    core::Settings &m_settings;
    PushNotifier &m_push;
    SecretGuard &m_guard;
    QLocale m_locale;
    std::function<void(const QString &)> m_report;
    std::function<void()> m_beep;
};

} // namespace kelvora::alarms
