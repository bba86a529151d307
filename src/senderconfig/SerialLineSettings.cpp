/*
 * Turns the serial settings, kept as text, into QSerialPort values, with a fallback for any text
 * that is not recognised, and lists the ports the system reports.
 */
#include "senderconfig/SerialLineSettings.h"

#include "core/Settings.h"

#include <QSerialPortInfo>

namespace kelvora::senderconfig {

QString SerialLineSettings::baudText(const core::Settings &settings) {
    const QString baud = settings.ComBaudRate();
    // The choice "Custom" stands for the number kept under its own key; any other choice is
    // already the rate as text.
    return baud == QLatin1String("Custom") ? QString::number(settings.ComCustomBaudRate()) : baud;
}

SerialLineSettings SerialLineSettings::fromSettings(const core::Settings &settings) {
    SerialLineSettings s;
    s.portName = settings.ComPort();
    bool ok = false;
    const int baud = baudText(settings).toInt(&ok);
    // Text that is not a number, or a rate of zero or less, gives 9600.
    s.baudRate = ok && baud > 0 ? baud : 9600;
    // A non-number reads as 0 and is bounded to 5; the values 5..8 are the numbers of
    // QSerialPort's Data5..Data8.
    s.dataBits = static_cast<QSerialPort::DataBits>(qBound(5, settings.ComDataBits().toInt(), 8));
    const QString stop = settings.ComStopBits();
    // Any text other than "2" or "1.5" means one stop bit.
    s.stopBits = stop == QLatin1String("2")     ? QSerialPort::TwoStop
                 : stop == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                : QSerialPort::OneStop;
    const QString parity = settings.ComParity();
    // Any text other than the four names means no parity.
    s.parity = parity == QLatin1String("Odd")     ? QSerialPort::OddParity
               : parity == QLatin1String("Even")  ? QSerialPort::EvenParity
               : parity == QLatin1String("Mark")  ? QSerialPort::MarkParity
               : parity == QLatin1String("Space") ? QSerialPort::SpaceParity
                                                  : QSerialPort::NoParity;
    const QString flow = settings.ComFlowControl();
    // Any text other than "Hardware" or "Software" means no flow control.
    s.flowControl = flow == QLatin1String("Hardware")   ? QSerialPort::HardwareControl
                    : flow == QLatin1String("Software") ? QSerialPort::SoftwareControl
                                                        : QSerialPort::NoFlowControl;
    return s;
}

QStringList SerialLineSettings::availablePorts() {
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.systemLocation();
    // Sorted so the list order does not depend on how the system enumerates the ports.
    names.sort();
    return names;
}

} // namespace kelvora::senderconfig
