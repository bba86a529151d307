#pragma once
#include <QDialog>

class QComboBox;
class QSpinBox;

namespace kelvora::core {
class Settings;
}

namespace kelvora::senderconfig {

/// "COM Port": chooses the serial port and its line settings; OK writes them to the Settings.
class ComPortDialog : public QDialog {
    Q_OBJECT
public:
    explicit ComPortDialog(core::Settings &settings, QWidget *parent = nullptr);

    void accept() override;

private:
    core::Settings &m_settings;
    QComboBox *m_port;
    QComboBox *m_baud;
    QSpinBox *m_customBaud;
    QComboBox *m_dataBits;
    QComboBox *m_stopBits;
    QComboBox *m_parity;
    QComboBox *m_flow;
};

} // namespace kelvora::senderconfig
