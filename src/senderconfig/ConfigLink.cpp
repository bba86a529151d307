/*
 * Runs the wizard's serial conversation as a small state machine. Connecting turns the indicator
 * yellow and waits; the Sender's handshake packet is answered with "OK" and enables sending;
 * sending writes the record built from Settings; the echo packet is compared with that record and
 * ends in the updated or error status. All visible state sits in fields read through getters, and
 * each change a control shows ends with changed() so the view reads them again, while message()
 * carries the texts for message boxes.
 */
#include "senderconfig/ConfigLink.h"

#include "core/Settings.h"
#include "senderconfig/SerialLineSettings.h"
#include "senderconfig/SerialLink.h"

namespace kelvora::senderconfig {

using core::Key;

const QString ConfigLink::kResetPrompt =
    QStringLiteral("Hit 'RESET' on the ESP8266 Sender or press the 'Reset ESP8266' button below.");
const QString ConfigLink::kUploadPrompt =
    QStringLiteral("Press 'Upload Configuration' to configure the ESP8266 Sender");
const QString ConfigLink::kSending =
    QStringLiteral("Sending configuration data to the ESP8266 Sender. Please wait...");
const QString ConfigLink::kUpdated =
    QStringLiteral("The ESP8266 Sender has been updated!\nPress 'Next' to exit the configuration "
                   "wizard.");
const QString ConfigLink::kError = QStringLiteral("Error!");

namespace {
const QString kClosePortError = QStringLiteral("COM port error.");
}

ConfigLink::ConfigLink(core::Settings &settings, SerialLink &link, QObject *parent)
    : QObject(parent), m_settings(settings), m_link(link) {
    connect(&m_link, &SerialLink::handshakeReceived, this, &ConfigLink::ComDataPacket3Packet);
    connect(&m_link, &SerialLink::echoReceived, this, &ConfigLink::ComDataPacket8Packet);
    connect(&m_link, &SerialLink::portLost, this, &ConfigLink::portLost);
    // The status bar text and the masked echo depend on these keys, so a change to any of them
    // makes the view refresh.
    for (Key key : {Key::ComPort, Key::ComBaudRate, Key::ComCustomBaudRate, Key::cbShow})
        settings.onChange(key, this, [this] { Q_EMIT changed(); });
}

bool ConfigLink::isOpen() const {
    return m_link.isOpen();
}

QString ConfigLink::connectCaption() const {
    return isOpen() ? QStringLiteral("Disconnect") : QStringLiteral("Connect");
}

QString ConfigLink::statusPanelText() const {
    if (m_settings.ComPort().isEmpty())
        return {};
    // For example, port COM3 with a baudText of "9600" while connected gives "  ESP2866 on COM3,
    // 9600 Baud - Connected".
    return QStringLiteral("  ESP2866 on ") + m_settings.ComPort() + QStringLiteral(", ") +
           SerialLineSettings::baudText(m_settings) + QStringLiteral(" Baud") + m_panelSuffix;
}

QStringList ConfigLink::echoBoxes() const {
    QStringList boxes = m_echo;
    // Only a full echo is masked; a password "abc" shows as "***", keeping its length.
    if (boxes.size() == ConfigRecord::kFieldCount && !m_settings.cbShow())
        boxes[ConfigRecord::Password] = QString(boxes[ConfigRecord::Password].size(), u'*');
    return boxes;
}

void ConfigLink::btnConnectClick() {
    // The button toggles, so an open port is closed instead.
    if (isOpen()) {
        closePort();
        return;
    }
    const QString error = m_link.open(SerialLineSettings::fromSettings(m_settings));
    // On failure only the echo is cleared; the indicator, buttons and status keep their previous
    // state.
    if (!error.isEmpty()) {
        Q_EMIT message(error + QStringLiteral("\n\n") + m_settings.ComPort() +
                       QStringLiteral(" is either not available or is already in use by another "
                                      "application."));
        emptyEcho();
        Q_EMIT changed();
        return;
    }
    // The indicator stays yellow and Send stays off until ComDataPacket3Packet handles the
    // handshake.
    m_led = Led::Yellow;
    m_sendEnabled = false; // waiting for the Sender's handshake
    m_resetEnabled = true;
    m_finishEnabled = false;
    m_status = {kResetPrompt, Tone::Green};
    m_panelSuffix = QStringLiteral(" - Connected");
    emptyEcho();
    Q_EMIT changed();
}

void ConfigLink::closePort() {
    if (!isOpen())
        return;
    // The indicator turns red before closing; an error from close is reported, but the port is
    // still treated as closed.
    m_led = Led::Red;
    const QString error = m_link.close();
    if (!error.isEmpty())
        Q_EMIT message(error + QLatin1Char('\n') + kClosePortError);
    portClosed();
}

void ConfigLink::portClosed() {
    m_led = Led::Red;
    m_status = {};
    m_panelSuffix = QStringLiteral(" - Not Connected");
    emptyEcho();
    Q_EMIT changed();
}

void ConfigLink::portLost(const QString &error) {
    // The cable was pulled or the adapter went away: show the closed state at once, so that
    // nothing waits for an echo that cannot come.
    portClosed();
    Q_EMIT message(error + QLatin1Char('\n') + kClosePortError);
}

void ConfigLink::btnResetClick() {
    // A reset shows the pending notice again, and it stays until a record is sent.
    m_pendingVisible = true;
    m_link.pulseReset();
    Q_EMIT changed();
}

void ConfigLink::ComDataPacket3Packet(const QByteArray &) {
    // Answer first: the Sender waits for "OK" only a short while after it boots.
    m_link.write(QByteArrayLiteral("OK"));
    m_status = {kUploadPrompt, Tone::Green};
    m_sendEnabled = true;
    m_led = Led::Green;
    // Reset is turned off once the handshake has arrived.
    m_resetEnabled = false;
    Q_EMIT changed();
    Q_EMIT sendFocusRequested();
}

void ConfigLink::btnSendClick() {
    // The placeholder texts count as unset, and the checks stop at the first missing value with
    // its own message.
    if (m_settings.edESPid() == QLatin1String("(ESP ID)")) {
        Q_EMIT message(QStringLiteral("An ID for the ESP8266 has not been set."));
        return;
    }
    if (m_settings.edRouterPassword() == QLatin1String("(router password)")) {
        Q_EMIT message(QStringLiteral("The router WiFi password has not been set."));
        return;
    }
    if (m_settings.edSSID().isEmpty()) {
        Q_EMIT message(QStringLiteral("The router WiFi SSID has not been set."));
        return;
    }
    const ConfigRecord record = ConfigRecord::fromSettings(m_settings);
    // SOH or STX inside a value would cut the record short and store garbage in the Sender.
    if (record.fieldWithFramingByte() >= 0) {
        Q_EMIT message(QStringLiteral("The configuration data contains a control character "
                                      "that cannot be sent."));
        return;
    }
    m_status = {kSending, Tone::Green};
    emptyEcho();
    m_pendingVisible = false;
    // Kept so that lastRecord() can return it.
    m_lastRecord = record.toBytes();
    m_link.write(m_lastRecord);
    Q_EMIT changed();
}

void ConfigLink::ComDataPacket8Packet(const QByteArray &content) {
    // The echo is compared with a record rebuilt from the current Settings, not with m_lastRecord.
    const EchoCheck check = EchoCheck::compare(content, ConfigRecord::fromSettings(m_settings));
    m_firstMismatch = check.firstMismatch;
    // Pieces are stored only when the echo is complete, but firstMismatch is updated on every
    // echo.
    if (check.complete())
        m_echo = check.pieces;
    // An echo of any other length than seven is an error even when its first seven pieces
    // match: the Sender did not store what was sent.
    if (check.matches()) {
        m_status = {kUpdated, Tone::Green};
        m_finishEnabled = true;
        Q_EMIT changed();
        Q_EMIT finishFocusRequested();
        return;
    }
    m_status = {kError, Tone::Red};
    Q_EMIT changed();
}

void ConfigLink::setStatus(const QString &text, Tone tone) {
    // Each setter stores its value and emits changed() so the controls read it again.
    m_status = {text, tone};
    Q_EMIT changed();
}

void ConfigLink::clearStatus() {
    setStatus({}, Tone::None);
}

void ConfigLink::setSendEnabled(bool enabled) {
    m_sendEnabled = enabled;
    Q_EMIT changed();
}

void ConfigLink::setResetEnabled(bool enabled) {
    m_resetEnabled = enabled;
    Q_EMIT changed();
}

void ConfigLink::setFinishEnabled(bool enabled) {
    m_finishEnabled = enabled;
    Q_EMIT changed();
}

void ConfigLink::setPendingNotice(const QString &caption, bool visible) {
    m_pendingCaption = caption;
    m_pendingVisible = visible;
    Q_EMIT changed();
}

void ConfigLink::emptyEcho() {
    // Does not emit changed(); every caller emits it after changing the rest of its state.
    m_echo.clear();
    m_firstMismatch = -1;
}

} // namespace kelvora::senderconfig
