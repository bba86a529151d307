#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kelvora::core {
class Settings;
}

namespace kelvora::intake {

class HttpServer;

/// Starts and stops the web server and holds what the window shows about it: the caption of
/// btnServer, status bar panel 0, the running/stopped labels and the controls that follow the
/// server's state. Lives on the GUI thread; every signal is emitted there.
class ServerControl : public QObject {
    Q_OBJECT
public:
    // Asks the user for a text (title, prompt, default); nullopt when cancelled.
    using Prompt =
        std::function<std::optional<QString>(const QString &, const QString &, const QString &)>;
    using AddressSource = std::function<QString()>;

    ServerControl(core::Settings &settings, HttpServer &server, QString webFolder,
                  QObject *parent = nullptr);

    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }
    // The computer's local IPv4 address; core::localIPv4Address by default.
    void setAddressSource(AddressSource source) { m_address = std::move(source); }
    // Handlers that would ask the user something act only while the main window is visible.
    void setMainWindowVisible(bool visible) { m_windowVisible = visible; }

    bool isActive() const;
    QString btnServerCaption() const { return m_caption; }
    QString statusText() const { return m_status; }
    QString ServerAddress() const { return m_serverAddress; }
    bool serverPasswordMasked() const { return m_passwordMasked; }

public Q_SLOTS:
    // The show step of the main window: the first time it runs, starts the server when
    // cbAuto ("Start the server automatically ") is checked. Later showings do nothing.
    void startAutomatically();
    void btnServerClick();
    void edServerPortExit();
    void cbServerShowClick();
    // ServerAddress := edComputerIP + ":" + edServerPort.
    void rebuildServerAddress();
    // Writes the sample page; returns an empty string or the error text.
    QString UpDateHTML();
    // The System Settings page shows the password in clear only while "Show" is checked.
    void applyServerPasswordMask();

Q_SIGNALS:
    void btnServerCaptionChanged(const QString &caption);
    void statusTextChanged(const QString &text); // status bar panel 0
    // After every start or stop, with A = active: edServerPort enabled = !A, Label8 visible
    // = A, Label37 visible = !A, tmrWatchdog enabled = A, btnWifiUpdate enabled = A, and
    // Animate1 hidden.
    void serverActiveChanged(bool active);
    void sendButtonDisabled();              // btnSend, when the server stops
    void localIpWarningCleared();           // Label6's caption emptied, when the server starts
    void errorMessage(const QString &text); // a message box with this text
    void ServerAddressChanged(const QString &address);
    void serverPasswordMaskChanged(bool masked);

private:
    void setCaption(const QString &caption);
    void setStatus(const QString &text);
    void setPasswordMasked(bool masked);

    core::Settings &m_settings;
    HttpServer &m_server;
    QString m_webFolder;
    Prompt m_prompt;
    AddressSource m_address;
    bool m_windowVisible = false;
    bool m_autoStartDone = false;
    QString m_caption = QStringLiteral("Start Server");
    QString m_status;
    QString m_serverAddress;
    bool m_passwordMasked = true;
};

} // namespace kelvora::intake
