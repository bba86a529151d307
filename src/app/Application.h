#pragma once
#include "alarms/AlarmSubsystem.h"
#include "chart/ChartModel.h"
#include "core/Clock.h"
#include "core/PageScripts.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "highchart/PageGenerator.h"
#include "highchart/PageWorker.h"
#include "intake/HttpServer.h"
#include "intake/IntakeSettings.h"
#include "intake/MimeTable.h"
#include "intake/RequestHandler.h"
#include "intake/ServerControl.h"
#include "pipeline/PlotUpdater.h"
#include "senderconfig/ConfigLink.h"
#include "senderconfig/ConfigWizard.h"
#include "senderconfig/SerialLink.h"
#include "store/Recorder.h"
#include "store/Restorer.h"
#include "store/Retention.h"

#include <QLocale>
#include <QObject>

#include <memory>

namespace kelvora::app {

/// The program without its windows: owns the core::Settings, the shared reading state and every
/// subsystem that needs no display, and runs the start and close sequences. The main window
/// shows these objects; a headless run uses them as they are.
///
/// Ownership: everything here lives as long as the Application. The alarm subsystem is created
/// once the core::Settings are loaded (it starts from their values).
class Application : public QObject {
    Q_OBJECT
public:
    Application(core::Paths paths, const core::Clock &clock, QLocale locale,
                QObject *parent = nullptr);
    ~Application() override;

    const core::Paths &paths() const { return m_paths; }
    // What the js folder held after the start; the highchart page cannot draw without them.
    const core::PageScripts &pageScripts() const { return m_pageScripts; }
    const core::Clock &clock() const { return m_clock; }
    const QLocale &locale() const { return m_locale; }
    core::Settings &settings() { return m_settings; }
    core::SharedState &shared() { return m_shared; }

    chart::ChartModel &chartModel() { return m_chartModel; }
    store::Recorder &recorder() { return m_recorder; }
    pipeline::PlotUpdater &plot() { return m_plot; }
    store::Restorer &restorer() { return m_restorer; }
    store::Retention &retention() { return m_retention; }
    intake::RequestHandler &requestHandler() { return m_handler; }
    intake::HttpServer &server() { return m_server; }
    intake::ServerControl &serverControl() { return m_serverControl; }
    senderconfig::ConfigLink &configLink() { return m_configLink; }
    senderconfig::ConfigWizard &wizard() { return m_wizard; }
    highchart::PageGenerator &pageGenerator() { return m_pageGenerator; }
    highchart::PageWorker &pageWorker() { return m_pageWorker; }
    alarms::AlarmSubsystem &alarms() { return *m_alarms; } // after start()
    bool hasAlarms() const { return m_alarms != nullptr; }

    // Runs the start sequence. Throws core::FileCreateError when a file the program carries cannot
    // be written; the data file label and the restore are then not reached.
    void start();
    bool started() const { return m_started; }
    // Rebuilds the chart from the current data file; a damaged file leaves what was replayed.
    void restoreChart();

    // The close sequence's own part: stops the listener (no handler runs afterwards), closes the
    // serial port, copies
    // the live axis limits into the core::Settings and saves them when they were loaded. Returns
    // the error report, empty on success.
    QString close();

    QString CsvDelimiter() const;

Q_SIGNALS:
    void generalError(const QString &text); // the application's general error report

private:
    core::Paths m_paths;
    const core::Clock &m_clock;
    QLocale m_locale;
    core::Settings m_settings;
    core::SharedState m_shared;
    chart::ChartModel m_chartModel;
    store::Recorder m_recorder;
    pipeline::PlotUpdater m_plot;
    store::Restorer m_restorer;
    store::Retention m_retention;
    intake::MimeTable m_mime;
    intake::IntakeSettings m_intakeSettings;
    intake::RequestHandler m_handler;
    intake::HttpServer m_server;
    intake::ServerControl m_serverControl;
    senderconfig::SerialLink m_serialLink;
    senderconfig::ConfigLink m_configLink;
    senderconfig::ConfigWizard m_wizard;
    highchart::PageGenerator m_pageGenerator;
    highchart::PageWorker m_pageWorker; // after the generator: stops before it goes
    std::unique_ptr<alarms::AlarmSubsystem> m_alarms;
    core::PageScripts m_pageScripts;
    bool m_started = false;
    bool m_closed = false;
};

} // namespace kelvora::app
