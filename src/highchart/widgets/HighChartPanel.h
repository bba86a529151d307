#pragma once
#include <QWidget>

#include <functional>

namespace kelvora::core {
class Settings;
}
namespace Ui {
class HighChartPanel;
}

namespace kelvora::highchart {

class PageGenerator;

/// The "HighChart " group of the chart settings page: the option, the period, the page name,
/// the left axis tick interval and the "Template" button. A view of the Settings; the rules
/// live in HighChartRules.
class HighChartPanel : public QWidget {
    Q_OBJECT
public:
    // The questions and messages the panel shows (replaced in tests).
    struct Dialogs {
        std::function<void(QWidget *parent, const QString &text)> inform;
        std::function<bool(QWidget *parent, const QString &text)> confirm; // Yes / Cancel
    };

    HighChartPanel(core::Settings &settings, PageGenerator &generator, QWidget *parent = nullptr);
    ~HighChartPanel() override;

    void setDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }
    // The window the confirmation box is centred on.
    void setDialogParent(QWidget *window) { m_dialogParent = window; }

    Ui::HighChartPanel *form() const { return m_ui; }

    void cbHighChartClick();
    void spHighChartDaysChange();
    void spHighChartDaysExit();
    void edHighChartNameExit();
    void cbTickIntervalExit();
    void btnTemplateClick();
    // DaysAvailable and the caption of Label66, from a page run or the chart's restore.
    void showDaysAvailable(qint64 days, const QString &caption);

Q_SIGNALS:
    void settingsPageWanted(); // make the settings page the active one

private:
    core::Settings &m_settings;
    PageGenerator &m_generator;
    Ui::HighChartPanel *m_ui;
    Dialogs m_dialogs;
    QWidget *m_dialogParent = nullptr;
    qint64 m_daysAvailable = 0;
};

} // namespace kelvora::highchart
