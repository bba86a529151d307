#pragma once
#include <QLocale>
#include <QObject>
#include <QString>

namespace kelvora::core {
class Settings;
struct SharedState;
} // namespace kelvora::core
namespace kelvora::chart {
class ChartModel;
}

namespace kelvora::store {

class Recorder;

/// What one replay did.
struct RestoreResult {
    bool fileFound = false;
    qint64 records = 0;       // replayed
    qint64 skipped = 0;       // malformed lines left out
    qint64 daysAvailable = 0; // whole days between the first and the last record
};

/// Rebuilds the chart from a data file (RestoreData): every Record is replayed as the live plot
/// would have drawn it, with the labels taken from its time stamp. Runs on the GUI thread and
/// holds ReadingLock for the replay, so a live reading is plotted before or after it, never in
/// between. Owned by the application object.
class Restorer : public QObject {
    Q_OBJECT
public:
    Restorer(chart::ChartModel &model, Recorder &recorder, core::Settings &settings,
             core::SharedState &shared, QLocale locale, QObject *parent = nullptr);

    // Throws std::runtime_error when the replay ends early (an empty file, a set-point text that
    // is not a number); the points replayed before stay on the chart.
    RestoreResult RestoreData(const QString &path);

    int RestoreLastHour() const { return m_restoreLastHour; }
    void setRestoreLastHour(int hour) { m_restoreLastHour = hour; } // -1 at start
    qint64 DaysAvailable() const { return m_daysAvailable; }

    static QString daysAvailableText(qint64 days);

Q_SIGNALS:
    void daysAvailableTextChanged(const QString &text); // Label66
    // After every complete replay: the lines that were left out, with a text for the window
    // (empty when none was).
    void linesSkipped(qint64 count, const QString &text);
    // After a complete replay: render the chart image and enable its timer.
    void replayFinished();

private:
    chart::ChartModel &m_model;
    Recorder &m_recorder;
    core::Settings &m_settings;
    core::SharedState &m_shared;
    QLocale m_locale;
    int m_restoreLastHour = -1;
    qint64 m_daysAvailable = 0;
};

} // namespace kelvora::store
