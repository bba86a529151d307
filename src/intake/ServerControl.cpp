/*
 * Starts and stops the HTTP server from the GUI. A click either stops it or checks the port and
 * starts it on the address from the address source. The caption, status, server address and
 * password mask are cached here, and each one emits its signal only when its value really changes.
 * cbServerShow is watched from the constructor: before the password is shown, the user must type
 * it again, and a wrong answer or a cancel unchecks the setting.
 */
#include "intake/ServerControl.h"

#include "core/LocaleFormat.h"

#include "core/LocalAddress.h"
#include "core/Settings.h"
#include "intake/HttpServer.h"
#include "intake/SamplePage.h"

namespace kelvora::intake {

using core::Key;

ServerControl::ServerControl(core::Settings &settings, HttpServer &server, QString webFolder,
                             QObject *parent)
    : QObject(parent), m_settings(settings), m_server(server), m_webFolder(std::move(webFolder)),
      m_address(&core::localIPv4Address) {
    // The constructor fills ServerAddress from the stored settings, so it is there before any
    // start.
    settings.onChange(Key::cbServerShow, this, [this] { cbServerShowClick(); });
    rebuildServerAddress();
}

bool ServerControl::isActive() const {
    return m_server.isActive();
}

void ServerControl::startAutomatically() {
    // Only the first call can start the server, even if cbAuto was off at that time.
    if (m_autoStartDone)
        return;
    m_autoStartDone = true;
    if (m_settings.cbAuto() && !m_server.isActive())
        btnServerClick();
}

void ServerControl::btnServerClick() {
    if (m_server.isActive()) {
        m_server.stop();
        setCaption(QStringLiteral("Start Server"));
        setStatus(QStringLiteral("Server Stopped"));
        Q_EMIT sendButtonDisabled();
    } else {
        const QString portText = m_settings.edServerPort();
        bool ok = false;
        // A text such as "", "80a" or one too large for an int fails here. Checking the port's
        // range is left to the server's start.
        const int port = portText.toInt(&ok);
        if (!ok) {
            Q_EMIT errorMessage(core::notAnIntegerText(portText));
            return; // nothing has changed
        }
        const QString ip = m_address();
        QString error;
        if (!m_server.start(ip, port, &error)) {
            // After a failed start the server is stopped and the caption is set to Start, so the
            // server and the button both show stopped.
            m_server.stop();
            setCaption(QStringLiteral("Start Server"));
            Q_EMIT errorMessage(error);
            return; // the state shown stays as it was
        }
        setStatus(QStringLiteral("  Server Listening on ") + ip + QLatin1Char(':') + portText);
        m_settings.set(Key::edComputerIP, ip);
        rebuildServerAddress();
        setCaption(QStringLiteral("Stop Server"));
        Q_EMIT localIpWarningCleared();
    }
    // This runs after a stop as well as after a start. The early returns above skip it.
    Q_EMIT serverActiveChanged(m_server.isActive());
}

void ServerControl::edServerPortExit() {
    rebuildServerAddress();
    if (!m_settings.cbSampleWeb()) {
        const QString error = UpDateHTML();
        if (!error.isEmpty())
            Q_EMIT errorMessage(error);
    }
}

void ServerControl::cbServerShowClick() {
    if (!m_settings.cbServerShow()) {
        setPasswordMasked(true);
        return;
    }
    if (!m_windowVisible)
        return; // settings being loaded; the page applies the mask when shown
    const std::optional<QString> answer =
        m_prompt
            ? m_prompt(QStringLiteral("Show Password"), QStringLiteral("Enter Password"), QString())
            : std::nullopt;
    // A cancel, a missing prompt or a wrong answer all keep the password masked and turn the
    // setting back off.
    if (answer && *answer == m_settings.edServerPass()) {
        setPasswordMasked(false);
        return;
    }
    setPasswordMasked(true);
    m_settings.set(Key::cbServerShow, false);
}

void ServerControl::rebuildServerAddress() {
    const QString address =
        m_settings.edComputerIP() + QLatin1Char(':') + m_settings.edServerPort();
    // An unchanged address returns here, so ServerAddressChanged fires only on a real change.
    if (address == m_serverAddress)
        return;
    m_serverAddress = address;
    Q_EMIT ServerAddressChanged(address);
}

QString ServerControl::UpDateHTML() {
    return SamplePage::UpDateHTML(m_webFolder, m_settings.cbSampleWeb(), m_serverAddress,
                                  m_settings.edChartName());
}

void ServerControl::applyServerPasswordMask() {
    setPasswordMasked(!m_settings.cbServerShow());
}

// These setters keep the same rule: compare with the cached value, and emit only when it differs.
void ServerControl::setCaption(const QString &caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT btnServerCaptionChanged(caption);
}

void ServerControl::setStatus(const QString &text) {
    if (text == m_status)
        return;
    m_status = text;
    Q_EMIT statusTextChanged(text);
}

void ServerControl::setPasswordMasked(bool masked) {
    if (masked == m_passwordMasked)
        return;
    m_passwordMasked = masked;
    Q_EMIT serverPasswordMaskChanged(masked);
}

} // namespace kelvora::intake
