#pragma once
#include "senderconfig/SenderMessageReader.h"
#include "senderconfig/SerialLineSettings.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>

namespace kelvora::senderconfig {

/// The USB serial cable to the Sender: opens and closes the port, cuts what the Sender
/// writes into handshakes and echoes, writes Kelvora's answers, and pulses RTS to reset it.
/// Everything runs on the thread that owns it (the GUI thread) without blocking: reads and
/// writes go through the event loop.
class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // Opens the port with DTR and RTS inactive; returns an empty text or the error's text.
    QString open(const SerialLineSettings &line);
    // Closes the port; returns an empty text or the error's text (the port is closed anyway).
    QString close();
    bool isOpen() const { return m_port.isOpen(); }
    QString portName() const { return m_port.portName(); }

    void write(const QByteArray &bytes);
    // RTS raised, and dropped again 5 ms later. A port without modem lines (a pseudo-terminal)
    // ignores it; resetPulseFinished follows in every case.
    void pulseReset();

Q_SIGNALS:
    void handshakeReceived(const QByteArray &text);
    void echoReceived(const QByteArray &content);
    // The port failed while open (unplugged, gone); it has been closed.
    void portLost(const QString &error);
    void resetPulseFinished();

private:
    void readAvailable();
    void portError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    SenderMessageReader m_reader;
    QTimer m_resetTimer;
    bool m_lossPending = false;
};

} // namespace kelvora::senderconfig
