#pragma once
#include <QFrame>

class QLabel;

namespace kelvora::ui {

/// The note above the chart on a first start (no Settings file yet): what to do before the
/// first reading arrives, in one place. It follows the server state and the address the Sender
/// must call, offers the two pages as links and goes away with the first reading or "Hide".
class FirstStartGuide : public QFrame {
    Q_OBJECT
public:
    explicit FirstStartGuide(QWidget *parent = nullptr);

    QString text() const;

public Q_SLOTS:
    void setServerAddress(const QString &address);
    void setServerActive(bool active);

Q_SIGNALS:
    void systemSettingsRequested();
    void senderSetupRequested();

private:
    void refresh();

    QLabel *m_text;
    QString m_address;
    bool m_active = false;
};

} // namespace kelvora::ui
