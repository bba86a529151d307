#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class EmailPanel;
}
namespace kelvora::core {
class Settings;
}

namespace kelvora::alarms {

class Mailer;
class SecretGuard;

/// The "Email Settings" group: mail host, login, addresses, subject, the status line
/// (Label41) and "Test". A view of the Settings; sending is the mailer's.
class EmailPanel : public QWidget {
    Q_OBJECT
public:
    EmailPanel(core::Settings &settings, Mailer &mailer, SecretGuard &guard,
               QWidget *parent = nullptr);
    ~EmailPanel() override;

    void btnDefaultClick();
    void cbUseSSLClick(bool checked);
    void cbLoginClick();
    void btnTestMailClick();
    void TabSheet4Show();
    void TabSheet4Exit();

private:
    void showStatus(const QString &text, bool error);

    std::unique_ptr<Ui::EmailPanel> ui;
    core::Settings &m_settings;
    Mailer &m_mailer;
};

} // namespace kelvora::alarms
