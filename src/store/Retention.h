#pragma once
#include <QColor>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <functional>

namespace kelvora::core {
class Clock;
class Settings;
} // namespace kelvora::core
namespace kelvora::chart {
class ChartModel;
}

namespace kelvora::store {

class Recorder;
class Restorer;

/// What one trim of the data file did.
struct TrimReport {
    enum class Status { NoFile, Trimmed, Failed };
    Status status = Status::NoFile;
    qint64 kept = 0;
    qint64 removed = 0;
    QString error; // Failed: what went wrong; the data file is then as it was
};

/// Data file retention: the daily trim of the single data file (tmrDaily, TrimDataFile) and the
/// handlers of the retention choices. The trim's file work runs on a worker thread of its own
/// while recording waits (RecordingPause), so readings that arrive meanwhile are appended after
/// it and the window stays responsive. Owned by the application object.
class Retention : public QObject {
    Q_OBJECT
public:
    Retention(core::Settings &settings, Recorder &recorder, Restorer &restorer,
              chart::ChartModel &model, const core::Clock &clock, QLocale locale,
              QObject *parent = nullptr);
    ~Retention() override;

    // Fixes the trim time from the Settings (a later change counts from the next start) and
    // starts tmrDaily.
    void start();
    QTime trimTime() const { return m_trimTime; }
    QTimer &dailyTimer() { return m_tmrDaily; }

    // Once a minute: trims in the retain mode during the trim minute, once.
    void tmrDailyTimer();
    // Starts a trim of DataFilePath on the worker; false when one is still running.
    bool TrimDataFile();
    bool trimRunning() const { return m_running.load(); }
    // Waits for a running trim's file work (tests, shutdown); its report is still delivered.
    void waitForTrim();

    // The file work of a trim, run while recording is paused: copy the data file to
    // `backupPath`, then replace it with the lines the trim keeps. Both writes go through a
    // temporary file and a rename; a failure leaves the data file as it was.
    static TrimReport trimFile(const QString &dataPath, const QString &backupPath, qint64 now,
                               int trimDays, Recorder &recorder);

    // rbSaveDataClick / rbNewDataClick, run when a retention choice or the week/month choice is
    // checked: recompute DataFilePath, show it, clear the chart and, while the window is
    // visible, rebuild it from the new file. A failed rebuild is reported (restoreFailed).
    void retentionModeClicked();
    // Whether the main window is visible (the rebuild waits for it); false without a window.
    void setWindowVisibleQuery(std::function<bool()> visible) {
        m_windowVisible = std::move(visible);
    }

    // Label21's caption for a number of trim days.
    static QString trimDaysCaption(int days);
    // The backup folder box left: one trailing separator is dropped.
    static QString withoutTrailingSeparator(const QString &folder);

    // Status bar panel 1 texts.
    static QString lastTrimmedText(const QDateTime &at, const QLocale &locale);

Q_SIGNALS:
    void statusTextChanged(const QString &text, const QColor &colour); // status panel 1
    void dataFilePathShown(const QString &path);                       // Label48
    void trimFailed(const QString &text);
    void trimFinished(const kelvora::store::TrimReport &report);
    void restoreFailed(const QString &text); // the general error report

private:
    void finishTrim(const TrimReport &report);

    core::Settings &m_settings;
    Recorder &m_recorder;
    Restorer &m_restorer;
    chart::ChartModel &m_model;
    const core::Clock &m_clock;
    QLocale m_locale;
    QTime m_trimTime;
    QTimer m_tmrDaily;
    qint64 m_lastTrimMinute = -1;
    std::function<bool()> m_windowVisible;
    std::atomic<bool> m_running{false};
    QThreadPool m_worker; // last member: destroyed (and waited for) first
};

} // namespace kelvora::store

Q_DECLARE_METATYPE(kelvora::store::TrimReport)
