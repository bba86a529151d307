#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kelvora::core {
class Settings;
struct SharedState;
} // namespace kelvora::core

namespace kelvora::senderconfig {

class ConfigLink;

/// The three-page "Configure ESP8266" wizard without its widgets: which page shows, the field
/// limits and checks, the lock on the local address, "Show password" and "WiFi Update".
/// The field values themselves live in the Settings. Lives on the GUI thread.
class ConfigWizard : public QObject {
    Q_OBJECT
public:
    enum Page { ValuesPage, PortPage, UploadPage };

    // Field limits of the first page.
    static constexpr int kSsidMaxLength = 24;
    static constexpr int kPasswordMaxLength = 24;
    static constexpr int kIdMaxLength = 10;
    static constexpr int kTimeoutMin = 5, kTimeoutMax = 300;
    static constexpr int kSampleMin = 5, kSampleMax = 60, kSampleStep = 5;

    static const QString kInvalidAddress;
    static const QString kLockedAddressNote;
    static const QString kPortLockedNote;

    // Asks for a text (title, prompt, default); nullopt when cancelled.
    using Prompt =
        std::function<std::optional<QString>(const QString &, const QString &, const QString &)>;
    using AddressSource = std::function<QString()>;

    ConfigWizard(core::Settings &settings, core::SharedState &shared, ConfigLink &link,
                 QObject *parent = nullptr);

    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }
    void setAddressSource(AddressSource source) { m_address = std::move(source); }
    // "Show password" asks only while the main window is visible (not while loading).
    void setMainWindowVisible(bool visible) { m_windowVisible = visible; }

    Page page() const { return m_page; }
    bool serverActive() const { return m_serverActive; }
    bool addressEditable() const;                         // edComputerIP enabled (unlocked)
    bool portEditable() const { return !m_serverActive; } // edServerPort
    bool cbShowEnabled() const { return m_showEnabled; }
    bool wifiUpdateEnabled() const { return m_wifiUpdateEnabled; }
    bool passwordShown() const; // the router password in clear
    QString ServerAddress() const;

    // Sample interval as the box accepts it: the nearest step of 5 within 5..60.
    static int snapSampleInterval(int minutes);

public Q_SLOTS:
    void TabSheet5Show();
    void TabSheet6Show();
    void TabSheet8Show();
    void btnToTab7Click();
    void btnToTab6Click();
    void btnToTab8Click();
    void btnBackTo7Click();
    void btnFinishClick();
    void PageControl2Exit();

    void edESPidEnter();
    void edRouterPasswordExit();
    void cbShowClick();
    void edComputerIPExit();
    void edServerPortExit();
    // The show step's address check: an invalid address turns the status line red and
    // disables "Upload Configuration". Returns whether the address is valid.
    bool checkLocalAddress();
    void Image6Click();
    void Image5Click();
    void imgLockClick();
    void imgUnlockedClick();
    // `text`: the box's text as it is left.
    void spSampleExit(const QString &text);
    void btnWifiUpdateClick();

    void setServerActive(bool active);
    // The request handler has handed the pending update to the Sender.
    void updatePollAnswered();

Q_SIGNALS:
    void changed();
    void message(const QString &text);
    void pageFocusRequested(kelvora::senderconfig::ConfigWizard::Page page);
    // ServerAddress changed from here: the server's copy and the sample page follow.
    void serverAddressLeft();
    void watchdogRestartRequested();

private:
    void setPage(Page page);

    core::Settings &m_settings;
    core::SharedState &m_shared;
    ConfigLink &m_link;
    Prompt m_prompt;
    AddressSource m_address;
    Page m_page = ValuesPage;
    bool m_windowVisible = false;
    bool m_serverActive = false;
    bool m_showEnabled = true;
    bool m_wifiUpdateEnabled = false;
    bool m_asking = false;
};

} // namespace kelvora::senderconfig
