#pragma once
#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace kelvora::core {
class Clock;
class Settings;
struct SharedState;
} // namespace kelvora::core

namespace kelvora::store {

class Recorder;

/// Held by the trim while it rewrites the data file: recording waits for it and appends once it
/// is released, so no reading is lost and none lands between the trim's read and its rewrite.
/// Never take ReadingLock while holding a pause (a reading holds ReadingLock while it waits).
class RecordingPause {
public:
    explicit RecordingPause(Recorder &recorder);
    ~RecordingPause();
    RecordingPause(const RecordingPause &) = delete;
    RecordingPause &operator=(const RecordingPause &) = delete;

private:
    Recorder &m_recorder;
    std::unique_lock<std::mutex> m_lock;
};

/// Appends one Record per reading to the data file (SaveData) and keeps DataFilePath. Owned by
/// the application object. SaveData runs on the reading path with ReadingLock held; signals reach
/// the window queued.
class Recorder : public QObject {
    Q_OBJECT
public:
    Recorder(core::Settings &settings, core::SharedState &shared, const core::Clock &clock,
             QLocale locale, QObject *parent = nullptr);

    // Appends LatestReading with the set-point texts. Returns the failure's text, empty when the
    // Record is on disk; a failure is also reported through the signals below.
    QString SaveData();

    QString DataFilePath() const;
    void setDataFilePath(QString path);
    // Recomputes DataFilePath from the Settings and today's date (start, retention buttons).
    QString updateDataFilePath();

    // Publishes Label17's text for DataFilePath.
    void publishFileSize();

    bool RecordingPaused() const { return m_paused.load(); }
    // Readings waiting for a trim to finish before they are appended.
    int pendingAppends() const { return m_pendingAppends.load(); }

    // With false the Record is not forced to disk (benchmarks only measure the rest).
    void setSyncToDisk(bool sync) { m_syncToDisk = sync; }
    // Runs after each Record while cbHighChart is checked (the highchart page); failures ignored.
    void setAfterRecord(std::function<void()> hook) { m_afterRecord = std::move(hook); }

    // One open-append-sync-close. The Record starts on a line of its own even when the file
    // ends in a torn line. False and `error` filled on failure; the file then keeps its old end.
    static bool appendToFile(const QString &path, const QByteArray &line, bool syncToDisk,
                             QString *error);

Q_SIGNALS:
    void fileSizeTextChanged(const QString &caption); // Label17
    // Red text when a reading could not be recorded; empty (green) once recording works again.
    void recordingStatus(const QString &text, const QColor &colour);
    // The same failure text for a log (standard error without a window): at most once a minute.
    void failureReport(const QString &text);

private:
    friend class RecordingPause;
    qint64 stampNow() const;

    core::Settings &m_settings;
    core::SharedState &m_shared;
    const core::Clock &m_clock;
    QLocale m_locale;
    std::mutex m_recordLock; // recording against the trim
    mutable std::mutex m_pathLock;
    QString m_dataFilePath;
    std::atomic<bool> m_paused{false};
    std::atomic<int> m_pendingAppends{0};
    bool m_syncToDisk = true;
    bool m_lastFailed = false;
    QDateTime m_lastReport; // of the last failureReport
    std::function<void()> m_afterRecord;
};

} // namespace kelvora::store
