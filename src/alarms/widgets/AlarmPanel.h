#pragma once
#include "alarms/SetPointRules.h"

#include <QLocale>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class AlarmPanel;
}
namespace kelvora::core {
class Settings;
enum class Key;
} // namespace kelvora::core
namespace kelvora::uikit {
class SpinButton;
}

namespace kelvora::alarms {

class SirenPlayer;

/// The content of the "Chart Alarm Settings" group: set points with their step buttons, the
/// hysteresis, the lost-signal count and the alarm actions (siren, e-mail, push). A view of the
/// Settings; the alarm engine reads them at the next reading.
class AlarmPanel : public QWidget {
    Q_OBJECT
public:
    // `report` shows a message box (a step button on a field that holds no number).
    AlarmPanel(core::Settings &settings, SirenPlayer &siren, QLocale locale,
               std::function<void(const QString &)> report, QWidget *parent = nullptr);
    ~AlarmPanel() override;

    // Each time the page is shown: the percentage rule.
    void TabSheet2Show();
    // An emptied set-point field gets its text back, as if it had been left (closing the
    // window while one is focused must not store an empty set point).
    void restoreEmptySetPoints();

Q_SIGNALS:
    // "Email Settings" and the push "Settings" button: show the e-mail and push page.
    void notificationPageRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field {
        QLineEdit *edit;
        core::Key key;
        bool guarded;       // an emptied text is put back when the field is left
        QString remembered; // the text on entering the field
    };
    void bindStep(uikit::SpinButton *button, Field &field, const SetPointRules::Step &row);
    void step(Field &field, SetPointRules::Direction direction, const SetPointRules::Step &row);
    void edLowChange(bool select);
    void markNumber(const Field &field);

    std::unique_ptr<Ui::AlarmPanel> ui;
    core::Settings &m_settings;
    QLocale m_locale;
    std::function<void(const QString &)> m_report;
    Field m_fields[4];
};

} // namespace kelvora::alarms
