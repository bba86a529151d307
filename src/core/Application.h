#pragma once
#include "core/Clock.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/SharedState.h"

#include <QLocale>
#include <QObject>

#include <functional>

namespace kelvora::core {

/// The program's spine without windows: owns the Settings and the shared reading state, runs the
/// start sequence and the close sequence. Subsystems plug their steps in through the hooks;
/// the main window adds the steps that only concern its widgets.
class Application : public QObject {
    Q_OBJECT
public:
    Application(Paths paths, const Clock &clock, QLocale locale, QObject *parent = nullptr);

    const Paths &paths() const { return m_paths; }
    const Clock &clock() const { return m_clock; }
    const QLocale &locale() const { return m_locale; }
    Settings &settings() { return m_settings; }
    SharedState &shared() { return m_shared; }

    // Steps that subsystems fill; an empty hook is skipped.
    struct Hooks {
        std::function<QString()> dataFilePath; // the data file naming rule
        std::function<void()> setupChart;      // axes, window and label state of the chart
        std::function<void()> writeSamplePage; // "sample.htm" in the Web folder
        std::function<void()> restore;         // rebuild the chart from the data file
        std::function<void()> beforeSave;      // copy live values (axis limits...) into Settings
    };
    Hooks hooks;

    // Runs the start sequence. Throws FileCreateError when a file the program carries cannot
    // be written; the later steps (data file label, restore) are then not run.
    void start();
    bool started() const { return m_started; }

    // The close sequence's own part: saves the Settings (only when they were loaded). Returns
    // the error report, empty on success.
    QString close();

    // Process-wide values set at start.
    QString CsvDelimiter() const { return m_csvDelimiter; }
    static constexpr char FieldSeparator = '\x01';
    QString DataFilePath() const { return m_dataFilePath; }
    void setDataFilePath(const QString &path);
    QString ServerAddress() const { return m_serverAddress; }
    void rebuildServerAddress();
    QString SenderIdText() const { return m_senderIdText; }

Q_SIGNALS:
    void dataFilePathChanged(const QString &path); // shown in Label48
    void serverAddressChanged(const QString &address);

private:
    Paths m_paths;
    const Clock &m_clock;
    QLocale m_locale;
    Settings m_settings;
    SharedState m_shared;
    bool m_started = false;
    QString m_csvDelimiter;
    QString m_dataFilePath;
    QString m_serverAddress;
    QString m_senderIdText;
};

} // namespace kelvora::core
