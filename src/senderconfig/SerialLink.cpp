#include "senderconfig/SerialLink.h"

namespace kelvora::senderconfig {

SerialLink::SerialLink(QObject *parent) : QObject(parent) {
    m_resetTimer.setSingleShot(true);
    m_resetTimer.setInterval(5);
    connect(&m_resetTimer, &QTimer::timeout, this, [this] {
        if (m_port.isOpen())
            m_port.setRequestToSend(false);
        Q_EMIT resetPulseFinished();
    });
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::portError);
}

SerialLink::~SerialLink() {
    if (m_port.isOpen())
        m_port.close();
}

QString SerialLink::open(const SerialLineSettings &line) {
    m_port.setPortName(line.portName);
    m_port.setBaudRate(line.baudRate);
    m_port.setDataBits(line.dataBits);
    m_port.setParity(line.parity);
    m_port.setStopBits(line.stopBits);
    m_port.setFlowControl(line.flowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString error = m_port.errorString();
        m_port.clearError();
        return error;
    }
    // The Sender's reset and boot-mode pins hang on DTR and RTS: keep both released. A port
    // without modem lines refuses this, which does no harm.
    if (line.flowControl != QSerialPort::HardwareControl) {
        m_port.setDataTerminalReady(false);
        m_port.setRequestToSend(false);
    }
    m_port.clearError();
    m_reader.reset();
    return {};
}

QString SerialLink::close() {
    m_resetTimer.stop();
    if (!m_port.isOpen())
        return {};
    m_port.clearError();
    m_port.close();
    QString error;
    if (m_port.error() != QSerialPort::NoError)
        error = m_port.errorString();
    m_port.clearError();
    m_reader.reset();
    return error;
}

void SerialLink::write(const QByteArray &bytes) {
    if (m_port.isOpen())
        m_port.write(bytes);
}

void SerialLink::pulseReset() {
    if (m_port.isOpen() && m_port.flowControl() != QSerialPort::HardwareControl) {
        m_port.setRequestToSend(true);
        m_port.clearError();
    }
    m_resetTimer.start();
}

void SerialLink::readAvailable() {
    const QByteArray bytes = m_port.readAll();
    for (const SenderMessageReader::Message &m : m_reader.feed(bytes)) {
        if (m.kind == SenderMessageReader::Kind::Handshake)
            Q_EMIT handshakeReceived(m.content);
        else
            Q_EMIT echoReceived(m.content);
        if (!m_port.isOpen())
            return; // a handler closed the port
    }
}

void SerialLink::portError(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::PermissionError:
        break;
    default:
        return; // an unsupported modem-line call on a pseudo-terminal, a timeout: not fatal
    }
    if (!m_port.isOpen() || m_lossPending)
        return; // open() reports its own failure; a loss is reported once
    m_lossPending = true;
    const QString text = m_port.errorString();
    // The port's own notifier is running: close once control is back in the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            m_lossPending = false;
            if (!m_port.isOpen())
                return;
            m_resetTimer.stop();
            m_port.clearError();
            m_port.close();
            m_reader.reset();
            Q_EMIT portLost(text);
        },
        Qt::QueuedConnection);
}

} // namespace kelvora::senderconfig
