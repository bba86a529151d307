/*
 * Runs the start and close sequences around a Settings object. start makes the folders and loads
 * the settings with an environment built from the paths, the local address, the clock and the
 * serial ports. It then derives values the whole process reads and calls the optional hooks in a
 * fixed order, with restore last. close saves only settings that were loaded, after beforeSave.
 */
#include "core/Application.h"

#include "core/EmbeddedFiles.h"
#include "core/LocalAddress.h"

#include <QDir>
#include <QSerialPortInfo>

namespace kelvora::core {

Application::Application(Paths paths, const Clock &clock, QLocale locale, QObject *parent)
    : QObject(parent), m_paths(std::move(paths)), m_clock(clock), m_locale(std::move(locale)) {}

void Application::setDataFilePath(const QString &path) {
    // An unchanged path emits nothing.
    if (path == m_dataFilePath)
        return;
    m_dataFilePath = path;
    Q_EMIT dataFilePathChanged(path);
}

void Application::rebuildServerAddress() {
    // The IP and port are joined as text, with no check on either part.
    m_serverAddress = m_settings.edComputerIP() + QLatin1Char(':') + m_settings.edServerPort();
    Q_EMIT serverAddressChanged(m_serverAddress);
}

void Application::start() {
    // Folders first: the default of the data folder setting depends on whether "Data" exists.
    // Paths are absolute throughout, so the current directory is left alone.
    QDir().mkpath(m_paths.dataFolder());

    SettingsEnvironment env;
    env.programFolder = m_paths.programFolder;
    env.dataFolder = m_paths.dataFolder();
    env.localIPv4 = localIPv4Address();
    env.now = m_clock.now().time();
    const auto ports = QSerialPortInfo::availablePorts();
    env.defaultSerialPort =
        ports.isEmpty() ? QStringLiteral("/dev/ttyUSB0") : ports.first().systemLocation();
    m_settings.load(m_paths.settingsFile(), env, m_locale);

    m_csvDelimiter =
        m_locale.decimalPoint() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
    createFolders(m_paths);

    if (hooks.dataFilePath)
        setDataFilePath(hooks.dataFilePath());
    rebuildServerAddress();
    m_senderIdText = m_settings.edESPid();
    m_shared.reading.RssiText = QStringLiteral("?");

    if (hooks.setupChart)
        hooks.setupChart();
    if (hooks.writeSamplePage)
        hooks.writeSamplePage();
    writeEmbeddedFiles(m_paths); // throws FileCreateError
    m_started = true;
    // This emits again even when setDataFilePath already did, so listeners get the path once start
    // is complete.
    Q_EMIT dataFilePathChanged(m_dataFilePath);
    if (hooks.restore) {
        // A throwing restore is swallowed, so start still ends with m_started true.
        try {
            hooks.restore();
        } catch (const std::exception &) {
            // A damaged data file leaves whatever the partial rebuild put on the chart.
        }
    }
}

QString Application::close() {
    // Returns an empty report without saving when start never loaded the settings.
    if (!m_settings.loaded())
        return {};
    if (hooks.beforeSave)
        hooks.beforeSave();
    return m_settings.save(m_locale);
}

} // namespace kelvora::core
