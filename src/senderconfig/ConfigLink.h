#pragma once
#include "senderconfig/ConfigRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace kelvora::core {
class Settings;
}

namespace kelvora::senderconfig {

class SerialLink;

/// The configuration conversation with the Sender over its cable: connecting, the reset
/// pulse, the handshake and its "OK", sending the record and checking the echo. Holds
/// everything the wizard's link controls show (indicator, status line, echo boxes, which
/// buttons are enabled, the status bar text and the pending notice) and announces each change
/// with changed(). Lives on the GUI thread.
class ConfigLink : public QObject {
    Q_OBJECT
public:
    enum class Led { Red, Yellow, Green };
    enum class Tone { None, Green, Red };
    struct StatusLine {
        QString text;
        Tone tone = Tone::None;
    };

    static const QString kResetPrompt;
    static const QString kUploadPrompt;
    static const QString kSending;
    static const QString kUpdated;
    static const QString kError;

    ConfigLink(core::Settings &settings, SerialLink &link, QObject *parent = nullptr);

    // What the controls show.
    Led led() const { return m_led; }
    bool isOpen() const;
    QString connectCaption() const;
    bool connectedTagVisible() const { return isOpen(); }
    StatusLine status() const { return m_status; }
    // Status bar panel 3: the port, its baud rate and whether it is connected.
    QString statusPanelText() const;
    // The seven echo boxes; the password box as "*" unless "Show password" is on.
    QStringList echoBoxes() const;
    QStringList echoPieces() const { return m_echo; }
    int firstMismatch() const { return m_firstMismatch; }
    bool sendEnabled() const { return m_sendEnabled; }
    bool resetEnabled() const { return m_resetEnabled; }
    bool portPageNextEnabled() const { return isOpen(); }
    bool finishEnabled() const { return m_finishEnabled; }
    QString pendingCaption() const { return m_pendingCaption; }
    bool pendingVisible() const { return m_pendingVisible; }
    // The bytes of the last record sent (empty before the first).
    QByteArray lastRecord() const { return m_lastRecord; }

public Q_SLOTS:
    void btnConnectClick();
    void btnResetClick();
    void btnSendClick();
    void ComDataPacket3Packet(const QByteArray &text);
    void ComDataPacket8Packet(const QByteArray &content);
    // Closes an open port as "Disconnect" does (the wizard's last "Next", focus leaving it).
    void closePort();

    // What other parts of the window do to these controls.
    void setStatus(const QString &text, kelvora::senderconfig::ConfigLink::Tone tone);
    void clearStatus();
    void setSendEnabled(bool enabled);
    void setResetEnabled(bool enabled);
    void setFinishEnabled(bool enabled);
    void setPendingNotice(const QString &caption, bool visible);

Q_SIGNALS:
    void changed();
    void message(const QString &text); // a message box
    // The Sender asked for its configuration: focus "Upload Configuration" if it is showing.
    void sendFocusRequested();
    void finishFocusRequested(); // the echo matched: focus the last page's "Next"

private:
    void portClosed();
    void portLost(const QString &error);
    void setLed(Led led);
    void emptyEcho();

    core::Settings &m_settings;
    SerialLink &m_link;
    Led m_led = Led::Red;
    StatusLine m_status;
    QString m_panelSuffix; // "" at start, then " - Connected" or " - Not Connected"
    QStringList m_echo;
    int m_firstMismatch = -1;
    bool m_sendEnabled = false;
    bool m_resetEnabled = true;
    bool m_finishEnabled = false;
    QString m_pendingCaption = QStringLiteral("UPLOAD PENDING");
    bool m_pendingVisible = false;
    QByteArray m_lastRecord;
};

} // namespace kelvora::senderconfig
