#include "app/Application.h"

#include "chart/ChartSettings.h"
#include "core/EmbeddedFiles.h"
#include "core/LocalAddress.h"
#include "core/LocaleFormat.h"
#include "intake/WebFolder.h"
#include "store/CsvConverter.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace kelvora::app {

Application::Application(core::Paths paths, const core::Clock &clock, QLocale locale,
                         QObject *parent)
    : QObject(parent), m_paths(std::move(paths)), m_clock(clock), m_locale(std::move(locale)),
      m_recorder(m_settings, m_shared, m_clock, m_locale),
      m_plot(m_chartModel, m_recorder, m_settings, m_shared, m_clock, m_locale),
      m_restorer(m_chartModel, m_recorder, m_settings, m_shared, m_locale),
      m_retention(m_settings, m_recorder, m_restorer, m_chartModel, m_clock, m_locale),
      m_intakeSettings(m_settings), m_handler(m_shared, m_intakeSettings, m_mime,
                                              intake::WebFolder(m_paths.webFolder()), m_locale),
      m_server([this](const intake::HttpRequest &request, intake::HttpReply &reply) {
          m_handler.HTTPServerCommandGet(request, reply);
      }),
      m_serverControl(m_settings, m_server, m_paths.webFolder()),
      m_configLink(m_settings, m_serialLink), m_wizard(m_settings, m_shared, m_configLink),
      m_pageGenerator(m_settings, m_shared, m_clock, m_paths.webFolder()),
      m_pageWorker(m_pageGenerator) {
    m_handler.setReadingProcessor(&m_plot);
    // The wizard and the web server share the address, the port and the WiFi update.
    connect(&m_wizard, &senderconfig::ConfigWizard::serverAddressLeft, &m_serverControl,
            &intake::ServerControl::edServerPortExit);
    connect(&m_serverControl, &intake::ServerControl::serverActiveChanged, &m_wizard,
            &senderconfig::ConfigWizard::setServerActive);
    connect(&m_serverControl, &intake::ServerControl::localIpWarningCleared, &m_configLink,
            &senderconfig::ConfigLink::clearStatus);
    connect(&m_handler, &intake::RequestHandler::updatePollAnswered, &m_wizard,
            &senderconfig::ConfigWizard::updatePollAnswered);
    // The highchart page is made on its own thread after each recorded reading, never while
    // the Sender waits for its reply.
    m_pageGenerator.setDataFilePath([this] { return m_recorder.DataFilePath(); });
    m_recorder.setAfterRecord(
        [this] { m_pageWorker.request(highchart::PageWorker::AfterReading); });
    connect(&m_restorer, &store::Restorer::daysAvailableTextChanged, this,
            [this] { m_pageGenerator.setDaysAvailable(m_restorer.DaysAvailable()); });
    connect(&m_pageWorker, &highchart::PageWorker::generationError, this,
            &Application::generalError);
}

Application::~Application() {
    // No request handler or page run may run once the objects it uses are gone.
    m_server.stop();
    m_pageWorker.stop();
}

QString Application::CsvDelimiter() const {
    return store::CsvConverter::delimiterFor(m_locale);
}

void Application::start() {
    // Folders first: the default of the data folder setting depends on whether "Data" exists.
    // core::Paths are absolute throughout, so the current directory is left alone.
    QDir().mkpath(m_paths.dataFolder());
    QDir().mkpath(QFileInfo(m_paths.settingsFile()).absolutePath());

    core::SettingsEnvironment env;
    env.programFolder = m_paths.folder;
    env.dataFolder = m_paths.dataFolder();
    env.localIPv4 = core::localIPv4Address();
    env.now = m_clock.now().time();
    const auto ports = QSerialPortInfo::availablePorts();
    env.defaultSerialPort =
        ports.isEmpty() ? QStringLiteral("/dev/ttyUSB0") : ports.first().systemLocation();
    m_settings.load(m_paths.settingsFile(), env, m_locale);
    // A damaged file, values that did not parse or were out of range: told once, at start.
    if (const QStringList report = m_settings.loadReport(); !report.isEmpty())
        Q_EMIT generalError(report.join(QLatin1Char('\n')));

    m_alarms = std::make_unique<alarms::AlarmSubsystem>(m_settings, m_shared, m_clock, m_locale);
    m_handler.setSignalWatch(&m_alarms->engine);
    m_plot.setAlarmEvaluator(&m_alarms->engine);
    connect(&m_serverControl, &intake::ServerControl::serverActiveChanged, &m_alarms->engine,
            &alarms::AlarmEngine::setServerActive);
    connect(&m_wizard, &senderconfig::ConfigWizard::watchdogRestartRequested, &m_alarms->engine,
            &alarms::AlarmEngine::restartWatchdog);
    m_pageGenerator.setSignalLost([this] { return m_alarms->engine.animationVisible(); });
    connect(&m_alarms->engine, &alarms::AlarmEngine::highChartRefreshRequested, this,
            [this] { m_pageWorker.request(highchart::PageWorker::Watchdog); });

    createFolders(m_paths);
    m_recorder.updateDataFilePath();
    m_retention.start(); // the trim time counts from here until the next start
    m_serverControl.rebuildServerAddress();
    m_shared.reading.RssiText = QStringLiteral("?");

    m_chartModel.setup(chart::chartSetupFrom(m_settings));
    const QString sampleError = m_serverControl.UpDateHTML();
    if (!sampleError.isEmpty())
        Q_EMIT generalError(sampleError);
    m_pageScripts = writeEmbeddedFiles(m_paths); // throws core::FileCreateError
    m_started = true;

    const QDateTime now = m_clock.now();
    m_chartModel.setClockState(now.time().hour(),
                               core::formatDateTime(QStringLiteral("mmm"), now, m_locale));
    m_restorer.setRestoreLastHour(-1);
    restoreChart();
}

void Application::restoreChart() {
    try {
        m_restorer.RestoreData(m_recorder.DataFilePath());
    } catch (const std::exception &) {
        // A missing or damaged data file leaves whatever the partial rebuild put on the chart.
    }
}

QString Application::close() {
    if (m_closed)
        return {};
    m_closed = true;
    m_server.stop();
    m_configLink.closePort();
    m_pageWorker.stop();
    if (m_alarms)
        m_alarms->close(); // queued alerts get a short grace, never an open-ended wait
    if (!m_settings.loaded())
        return {};
    chart::storeAxisLimits(m_chartModel, m_settings);
    return m_settings.save(m_locale);
}

} // namespace kelvora::app
