#pragma once
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace kelvora::core {
class Settings;
}

namespace Ui {
class SenderConfigPage;
}

namespace kelvora::senderconfig {

class ConfigLink;
class ConfigWizard;

/// The "Configure ESP8266" page: the three wizard pages as a view of ConfigWizard, ConfigLink
/// and the Settings. Forwards the user's actions; decides nothing itself.
class SenderConfigPage : public QWidget {
    Q_OBJECT
public:
    SenderConfigPage(core::Settings &settings, ConfigWizard &wizard, ConfigLink &link,
                     QWidget *parent = nullptr);
    ~SenderConfigPage() override;

public Q_SLOTS:
    // The page became the main window's current tab.
    void TabSheet5Show();
    void btnComPortClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void focusPage(int page);
    void focusMoved(QWidget *old, QWidget *now);
    QPushButton *overlay(QWidget *box, const char *name);

    core::Settings &m_settings;
    ConfigWizard &m_wizard;
    ConfigLink &m_link;
    std::unique_ptr<Ui::SenderConfigPage> m_ui;
    QPushButton *m_image6 = nullptr; // takes the clicks of the disabled address box
    QPushButton *m_image5 = nullptr; // the same for the port box
    QList<QLabel *> m_echoBoxes;
    bool m_switchingPage = false;
};

} // namespace kelvora::senderconfig
