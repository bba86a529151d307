/*
 * Builds a form with one control per serial setting, each filled from the Settings. All values are
 * written back only when OK is pressed, and Cancel leaves the Settings untouched. The custom rate
 * spin box is enabled only while the baud choice reads "Custom", but its value is stored either
 * way.
 */
#include "senderconfig/widgets/ComPortDialog.h"

#include "core/Settings.h"
#include "senderconfig/SerialLineSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace kelvora::senderconfig {

using core::Key;

namespace {

// Each combo takes its object name and its items from the key's description. Because the box is
// not editable, a stored text missing from the list selects nothing new and the first item stays
// current.
QComboBox *choiceBox(core::Settings &settings, Key key, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(core::keyInfo(key).name));
    box->addItems(core::choiceList(key).values);
    box->setCurrentText(settings.text(key));
    return box;
}

} // namespace

ComPortDialog::ComPortDialog(core::Settings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("COM Port"));
    auto *form = new QFormLayout(this);
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("ComPort"));
    m_port->setEditable(true); // a port the system does not list can still be typed
    // The system's ports fill the list, and the stored name is then put into the edit text even
    // when it is not among them.
    m_port->addItems(SerialLineSettings::availablePorts());
    m_port->setCurrentText(settings.ComPort());
    m_baud = choiceBox(settings, Key::ComBaudRate, this);
    m_customBaud = new QSpinBox(this);
    m_customBaud->setObjectName(QStringLiteral("ComCustomBaudRate"));
    // setValue bounds a stored rate outside 50..4000000 to that range.
    m_customBaud->setRange(50, 4000000);
    m_customBaud->setValue(settings.ComCustomBaudRate());
    m_dataBits = choiceBox(settings, Key::ComDataBits, this);
    m_stopBits = choiceBox(settings, Key::ComStopBits, this);
    m_parity = choiceBox(settings, Key::ComParity, this);
    m_flow = choiceBox(settings, Key::ComFlowControl, this);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("Baud rate"), m_baud);
    form->addRow(QStringLiteral("Custom baud rate"), m_customBaud);
    form->addRow(QStringLiteral("Data bits"), m_dataBits);
    form->addRow(QStringLiteral("Stop bits"), m_stopBits);
    form->addRow(QStringLiteral("Parity"), m_parity);
    form->addRow(QStringLiteral("Flow control"), m_flow);
    auto custom = [this] {
        // Enabling follows the visible text, so it changes with every new selection.
        m_customBaud->setEnabled(m_baud->currentText() == QLatin1String("Custom"));
    };
    connect(m_baud, &QComboBox::currentTextChanged, this, custom);
    // Run once so the initial enabled state matches the stored choice.
    custom();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ComPortDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ComPortDialog::reject);
    form->addRow(buttons);
}

void ComPortDialog::accept() {
    // Surrounding spaces typed into the port box are dropped before storing.
    m_settings.set(Key::ComPort, m_port->currentText().trimmed());
    m_settings.set(Key::ComBaudRate, m_baud->currentText());
    // The custom rate is stored even when another baud choice is selected.
    m_settings.set(Key::ComCustomBaudRate, m_customBaud->value());
    m_settings.set(Key::ComDataBits, m_dataBits->currentText());
    m_settings.set(Key::ComStopBits, m_stopBits->currentText());
    m_settings.set(Key::ComParity, m_parity->currentText());
    m_settings.set(Key::ComFlowControl, m_flow->currentText());
    // The dialog closes only after all seven keys have been written.
    QDialog::accept();
}

} // namespace kelvora::senderconfig
