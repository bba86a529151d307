#pragma once
#include "highchart/DataFileTail.h"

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

namespace kelvora::highchart {

/// Generates the highchart page (CreateHighChart): the records of the chosen period as two
/// script arrays in the User template or our Built-in one, written over the page in the Web
/// folder. Reads only the tail of the data file that the period needs; the page is the one a
/// full read gives. Runs may come from any thread; they are serialised. Owned by the
/// application object.
class PageGenerator : public QObject {
    Q_OBJECT
public:
    PageGenerator(core::Settings &settings, core::SharedState &shared, const core::Clock &clock,
                  QString webFolder, QObject *parent = nullptr);

    // Where the data file is (DataFilePath) and whether the signal-lost indicator shows.
    void setDataFilePath(std::function<QString()> path) { m_dataFilePath = std::move(path); }
    void setSignalLost(std::function<bool()> lost) { m_signalLost = std::move(lost); }

    // One run. False when it stops quietly (no data file, a page name shorter than 5 characters
    // or the template's name, an empty data file); throws std::runtime_error when it fails
    // (a record with fewer than three fields, an unreadable template, a page that cannot be
    // written). Either way the previous page stays unless a new one was written.
    bool CreateHighChart();

    // With false every run reads the whole data file (the reference the tail reading matches).
    void setTailReading(bool on) { m_tailReading = on; }
    const DataFileTail &tail() const { return m_tail; }

    // Whole days between the first and the last record; also set by the chart's restore.
    qint64 DaysAvailable() const { return m_daysAvailable.load(); }
    void setDaysAvailable(qint64 days);

    QString webFolder() const { return m_webFolder; }
    QString pagePath() const;     // the page named by the Settings, in the Web folder
    QString templatePath() const; // the User template
    // btnTemplateClick's write: the Built-in template over the User template file.
    bool writeBuiltInTemplate(QString *error = nullptr) const;

    static QString noDataText(); // NoDataText while the signal is lost

Q_SIGNALS:
    // DaysAvailable and the caption of Label66 that goes with it.
    void daysAvailableChanged(qint64 days, const QString &caption);

private:
    QByteArray loadTemplate() const;

    core::Settings &m_settings;
    core::SharedState &m_shared;
    const core::Clock &m_clock;
    QString m_webFolder;
    std::function<QString()> m_dataFilePath;
    std::function<bool()> m_signalLost;
    std::mutex m_runLock; // one run at a time; guards m_tail
    DataFileTail m_tail;
    bool m_tailReading = true;
    std::atomic<qint64> m_daysAvailable{0};
};

} // namespace kelvora::highchart
