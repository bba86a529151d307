#include "store/Retention.h"

#include "chart/ChartModel.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/LocaleFormat.h"
#include "core/Settings.h"
#include "platform/FileSystem.h"
#include "store/DataFileName.h"
#include "store/Recorder.h"
#include "store/Restorer.h"
#include "store/TrimRule.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kelvora::store {

namespace {
qint64 wholeMinutes(const QDateTime &at) {
    return core::wallClockStamp(at) / 60;
}
} // namespace

Retention::Retention(core::Settings &settings, Recorder &recorder, Restorer &restorer,
                     chart::ChartModel &model, const core::Clock &clock, QLocale locale,
                     QObject *parent)
    : QObject(parent), m_settings(settings), m_recorder(recorder), m_restorer(restorer),
      m_model(model), m_clock(clock), m_locale(std::move(locale)) {
    qRegisterMetaType<TrimReport>();
    m_worker.setMaxThreadCount(1);
    m_tmrDaily.setInterval(60000);
    // A precise timer keeps its one-minute rhythm, so no minute is skipped or seen twice.
    m_tmrDaily.setTimerType(Qt::PreciseTimer);
    connect(&m_tmrDaily, &QTimer::timeout, this, &Retention::tmrDailyTimer);
    // A click on a choice unchecks the others first; only the one being checked acts.
    using core::Key;
    for (Key key : {Key::rbSaveData, Key::rbDontTrim, Key::rbNewData})
        m_settings.onChange(key, this, [this, key] {
            if (m_settings.flag(key))
                retentionModeClicked();
        });
    m_settings.onChange(Key::rbMonth, this, [this] {
        if (m_settings.rbNewData())
            retentionModeClicked();
    });
}

Retention::~Retention() {
    m_tmrDaily.stop();
    m_worker.waitForDone();
}

void Retention::start() {
    m_trimTime = m_settings.TrimTime();
    m_tmrDaily.start();
}

void Retention::tmrDailyTimer() {
    if (!m_settings.rbSaveData() || m_settings.rbDontTrim() || !m_trimTime.isValid())
        return;
    const QDateTime now = m_clock.now();
    if (now.time().hour() != m_trimTime.hour() || now.time().minute() != m_trimTime.minute())
        return;
    const qint64 minute = wholeMinutes(now);
    if (minute == m_lastTrimMinute)
        return;
    if (TrimDataFile())
        m_lastTrimMinute = minute;
}

bool Retention::TrimDataFile() {
    if (m_running.exchange(true))
        return false;
    Q_EMIT statusTextChanged(QStringLiteral("Trimming"), QColor());
    const QString dataPath = m_recorder.DataFilePath();
    const QString backupPath = m_settings.TrimBackupPath();
    const qint64 now = core::wallClockStamp(m_clock.now());
    const int days = m_settings.spTrimDays();
    m_worker.start([this, dataPath, backupPath, now, days] {
        const TrimReport report = trimFile(dataPath, backupPath, now, days, m_recorder);
        QMetaObject::invokeMethod(
            this, [this, report] { finishTrim(report); }, Qt::QueuedConnection);
    });
    return true;
}

void Retention::waitForTrim() {
    m_worker.waitForDone();
}

void Retention::finishTrim(const TrimReport &report) {
    m_running = false;
    switch (report.status) {
    case TrimReport::Status::NoFile:
        break; // nothing to trim; the panel keeps "Trimming"
    case TrimReport::Status::Trimmed:
        Q_EMIT statusTextChanged(lastTrimmedText(m_clock.now(), m_locale), QColor());
        m_recorder.publishFileSize();
        break;
    case TrimReport::Status::Failed: {
        const QString text = QStringLiteral("Trim failed: ") + report.error;
        std::fprintf(stderr, "Kelvora: %s\n", qPrintable(text));
        Q_EMIT statusTextChanged(text, QColor(Qt::red));
        Q_EMIT trimFailed(text);
        break;
    }
    }
    Q_EMIT trimFinished(report);
}

namespace {
// The copy taken before a trim. Every Record was flushed to disk when it was appended, so the
// data file's bytes already are a safe copy: the copy is a second name for them (a hard link),
// which costs nothing however long the history is. Where links are refused (another file
// system), the bytes are written out through a temporary file instead. `linked` tells the
// caller that the data file must get new bytes of its own.
bool writeTrimBackup(const QString &dataPath, const QString &backupPath, std::string_view text,
                     bool &linked, QString *error) {
    const QString temporary = backupPath + QStringLiteral(".trim-new");
    QFile::remove(temporary);
    QString ignored;
    linked =
        platform::syncFile(dataPath, &ignored) && platform::hardLink(dataPath, temporary, &ignored);
    if (linked) {
        if (platform::replaceFile(temporary, backupPath, error)) {
            // A rename between two names of one file leaves both; the spare one goes.
            QFile::remove(temporary);
            platform::syncDirectoryOf(backupPath);
            return true;
        }
        QFile::remove(temporary);
        linked = false;
        return false;
    }
    return core::writeFileAtomically(
        backupPath, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
        error);
}
} // namespace

TrimReport Retention::trimFile(const QString &dataPath, const QString &backupPath, qint64 now,
                               int trimDays, Recorder &recorder) {
    TrimReport report;
    // From here to the rename no reading is appended; those that come wait and follow.
    RecordingPause pause(recorder);
    if (!QFileInfo::exists(dataPath))
        return report;
    report.status = TrimReport::Status::Failed;
    const platform::MappedFile file(dataPath);
    if (!file.error().isEmpty()) {
        report.error = QStringLiteral("cannot read %1: %2").arg(dataPath, file.error());
        return report;
    }
    const std::string_view text = file.view();
    QString error;
    // The copy first: the data file is only replaced once its copy is safely on disk.
    bool linked = false;
    if (!writeTrimBackup(dataPath, backupPath, text, linked, &error)) {
        report.error = QStringLiteral("cannot write the copy %1: %2 (the data file is unchanged)")
                           .arg(backupPath, error);
        return report;
    }
    const TrimRule rule(now, TrimRule::limitFor(now, trimDays));
    const QByteArray after = rule.apply(text, &report.kept, &report.removed);
    // Nothing removed and nothing re-ended: the file already is its own trim, unless it shares
    // its bytes with the copy (later Records must not reach the copy).
    const bool unchanged =
        !linked && report.removed == 0 && after.size() == static_cast<qsizetype>(text.size());
    if (!unchanged) {
        if (!core::writeFileAtomically(dataPath, after, &error)) {
            report.error = QStringLiteral("cannot rewrite %1: %2 (the data file is unchanged)")
                               .arg(dataPath, error);
            return report;
        }
        platform::syncDirectoryOf(dataPath);
    }
    report.status = TrimReport::Status::Trimmed;
    return report;
}

void Retention::retentionModeClicked() {
    const QString path = m_recorder.updateDataFilePath();
    Q_EMIT dataFilePathShown(path);
    m_model.clearSeries();
    if (!m_windowVisible || !m_windowVisible())
        return;
    try {
        m_restorer.RestoreData(path);
    } catch (const std::exception &e) {
        Q_EMIT restoreFailed(QString::fromStdString(e.what()));
    }
}

QString Retention::trimDaysCaption(int days) {
    return days == 1 ? QStringLiteral("day and trim daily at")
                     : QStringLiteral("days and trim daily at");
}

QString Retention::withoutTrailingSeparator(const QString &folder) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder.chopped(1);
    return folder;
}

QString Retention::lastTrimmedText(const QDateTime &at, const QLocale &locale) {
    return QStringLiteral("Last trimmed: ") +
           core::formatDateTime(QStringLiteral("mmm dd  HH:mm"), at, locale);
}

} // namespace kelvora::store
