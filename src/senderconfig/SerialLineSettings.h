#pragma once
#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace kelvora::core {
class Settings;
}

namespace kelvora::senderconfig {

/// The serial port's name and line settings as kept in the Settings ("ComPort1"), turned into
/// what QSerialPort takes.
struct SerialLineSettings {
    QString portName;
    qint32 baudRate = 115200;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    static SerialLineSettings fromSettings(const core::Settings &settings);
    // The baud rate as the status bar shows it: the stored choice, or the custom rate.
    static QString baudText(const core::Settings &settings);
    // The serial ports the system lists, as device paths (/dev/ttyUSB0, /dev/ttyACM0, ...).
    static QStringList availablePorts();
};

} // namespace kelvora::senderconfig
