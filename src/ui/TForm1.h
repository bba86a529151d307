#pragma once
#include "app/Application.h"
#include "chart/ImageCommands.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace kelvora::chart {
class ChartImage;
class ChartPage;
class ChartWidget;
class PageImageOutput;
class SignalStrengthView;
} // namespace kelvora::chart
namespace kelvora::alarms {
class AlarmPanel;
class NotificationPage;
class LostSignalAnimation;
} // namespace kelvora::alarms
namespace kelvora::intake {
class ServerPanel;
}
namespace kelvora::senderconfig {
class SenderConfigPage;
}
namespace kelvora::highchart {
class HighChartPanel;
class HighChartTab;
} // namespace kelvora::highchart
namespace kelvora::store {
class CsvPanel;
class DataBackupPanel;
} // namespace kelvora::store

namespace Ui {
class TForm1;
}

namespace kelvora::ui {

class TForm2;

/// The main window: shows the models of the subsystems and forwards the user's actions to
/// them. Holds no business logic of its own.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `headless`: there is no display; the window is never shown and reports go to stderr.
    TForm1(app::Application &app, bool headless, QWidget *parent = nullptr);
    ~TForm1() override;

    // The start sequence: the application's part, then the steps that set up the widgets.
    // A file the program carries that cannot be written is reported and ends the sequence.
    void FormCreate();
    // Runs the show step without showing the window (no display).
    void runHeadless();
    bool headless() const { return m_headless; }
    // Closes the window through the close sequence; also used for SIGTERM and SIGINT.
    void requestClose();

    QLabel *statusPanel(int index) const { return m_panels[index]; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // Whether a notification area is there to minimise into; the system's answer by default.
    void setTrayAvailable(std::function<bool()> available) {
        m_trayAvailable = std::move(available);
    }
    Ui::TForm1 *form() const { return ui; }

    chart::ChartWidget *chart() const { return m_chart; }
    chart::ChartImage *chartImage() const { return m_chartImage; }
    chart::ChartPage *chartPage() const { return m_chartPage; }
    chart::PageImageOutput *imageOutput() const { return m_imageOutput; }
    alarms::NotificationPage *notificationPage() const { return m_notificationPage; }
    alarms::AlarmPanel *alarmPanel() const { return m_alarmPanel; }
    store::DataBackupPanel *dataBackupPanel() const { return m_dataPanel; }
    store::CsvPanel *csvPanel() const { return m_csvPanel; }

    // The application's general error report: a message box, or stderr without a display.
    void report(const QString &text);

public Q_SLOTS:
    void PageControl1Change(int index);
    void cbMinimizeClick();
    void RestoreKelvora1Click();
    void Exit1Click();
    void About1Click();
    void Help2Click();
    void tmrHintTimer();
    void updateFileMenus(); // which save, print and copy items fit the active page
    // Status panel 1: the retention's "Trimming" and "Last trimmed: " texts.
    void setTrimStatus(const QString &text);
    // The chart image commands of the toolbar and the File and Edit menus.
    void btnSaveClick();
    void SaveChartAs1Click();
    void mnuSaveHighChartClick();
    void btnPrintClick();
    void Print2Click();
    void btnCopyClick();
    void mnuCopyChartClick();
    void mnuCopyHighChartClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormShow();
    bool FormCloseQuery();
    void bindSettings();
    void setupStatusBar();
    void setupTray();
    void setupToolbar();
    void setupChart();
    void setupImageCommands();
    chart::ActivePage activeChartPage() const;
    void setupServer();
    void setupSenderConfig();
    void setupStore();  // the data backup group, the CSV controls, the trim's status
    void setupAlarms(); // once the alarm subsystem exists (after the Settings are loaded)
    void updateToolbarHints(int page);
    void showFirstStartGuide();
    void setupHighChart();

    app::Application &m_app;
    Ui::TForm1 *ui;
    QPointer<TForm2> m_about;
    chart::ChartWidget *m_chart = nullptr;
    chart::ChartImage *m_chartImage = nullptr;
    chart::ChartPage *m_chartPage = nullptr;
    chart::PageImageOutput *m_imageOutput = nullptr;
    chart::SignalStrengthView *m_signal = nullptr;
    alarms::LostSignalAnimation *m_animation = nullptr;
    alarms::AlarmPanel *m_alarmPanel = nullptr;
    alarms::NotificationPage *m_notificationPage = nullptr;
    intake::ServerPanel *m_serverPanel = nullptr;
    senderconfig::SenderConfigPage *m_senderPage = nullptr;
    highchart::HighChartPanel *m_highChartPanel = nullptr;
    highchart::HighChartTab *m_highChartTab = nullptr;
    store::DataBackupPanel *m_dataPanel = nullptr;
    store::CsvPanel *m_csvPanel = nullptr;
    QLabel *m_panels[4] = {};
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    QTimer *m_tmrHint = nullptr;
    bool m_trayOption = false;
    std::function<bool()> m_trayAvailable;
    int m_lastPage = 0;
    bool m_closed = false;
    bool m_headless = false;
};

} // namespace kelvora::ui
