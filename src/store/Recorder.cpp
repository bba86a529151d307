#include "store/Recorder.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/FileSystem.h"
#include "store/DataFileName.h"
#include "store/FileSize.h"
#include "store/RecordFormat.h"

#include <QFile>
#include <QFileInfo>

namespace kelvora::store {

RecordingPause::RecordingPause(Recorder &recorder)
    : m_recorder(recorder), m_lock(recorder.m_recordLock) {
    m_recorder.m_paused = true;
}

RecordingPause::~RecordingPause() {
    m_recorder.m_paused = false;
}

Recorder::Recorder(core::Settings &settings, core::SharedState &shared, const core::Clock &clock,
                   QLocale locale, QObject *parent)
    : QObject(parent), m_settings(settings), m_shared(shared), m_clock(clock),
      m_locale(std::move(locale)) {}

QString Recorder::DataFilePath() const {
    std::lock_guard lock(m_pathLock);
    return m_dataFilePath;
}

void Recorder::setDataFilePath(QString path) {
    // Moved in, so the old text is released here (where the thread checker sees its reference
    // count) rather than inside Qt's copy assignment.
    std::lock_guard lock(m_pathLock);
    m_dataFilePath = std::move(path);
}

QString Recorder::updateDataFilePath() {
    const QString path = dataFilePath(m_settings, m_clock.now().date());
    setDataFilePath(path);
    return path;
}

void Recorder::publishFileSize() {
    Q_EMIT fileSizeTextChanged(fileSizeCaption(DataFilePath(), m_locale));
}

qint64 Recorder::stampNow() const {
    // Whole seconds, rounded to the nearest (a half to the even second).
    const QDateTime now = m_clock.now();
    qint64 stamp = core::wallClockStamp(now);
    const int ms = now.time().msec();
    if (ms > 500 || (ms == 500 && stamp % 2 != 0))
        ++stamp;
    return stamp;
}

bool Recorder::appendToFile(const QString &path, const QByteArray &line, bool syncToDisk,
                            QString *error) {
    const bool created = !QFileInfo::exists(path);
    QFile file(path);
    // Unbuffered, so that a failing write is seen at the write and not at a later flush.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    QByteArray bytes;
    // A crash or a failed write can leave the file without its final line end: the Record
    // must not be glued onto that torn line.
    char last = '\n';
    if (size > 0 && (!file.seek(size - 1) || file.read(&last, 1) != 1))
        last = '\0';
    if (last != '\n')
        bytes = "\r\n";
    bytes += line;
    // On failure the file is cut back to its old end, so no half Record is left behind.
    auto fail = [&](const QString &reason) {
        *error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
        file.resize(size);
        return false;
    };
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return fail(file.errorString());
        done += n;
    }
    if (syncToDisk) {
        QString reason;
        if (!platform::syncData(file.handle(), &reason))
            return fail(reason);
    }
    file.close();
    if (syncToDisk && created)
        platform::syncDirectoryOf(path); // a new file's directory entry must reach the disk too
    return true;
}

QString Recorder::SaveData() {
    const qint64 stamp = stampNow();
    const QByteArray line =
        formatRecord(stamp, m_shared.reading.LeftText, m_shared.reading.RightText,
                     m_settings.edHigh(), m_settings.edLow(), m_settings.edBattVolts());
    QString path;
    QString error;
    bool ok = false;
    {
        ++m_pendingAppends;
        std::lock_guard recording(m_recordLock); // waits while a trim rewrites the file
        --m_pendingAppends;
        if (retentionMode(m_settings) != RetentionMode::Unset)
            updateDataFilePath();
        path = DataFilePath();
        ok = appendToFile(path, line, m_syncToDisk, &error);
    }
    QString failure;
    if (!ok) {
        m_lastFailed = true;
        failure = QStringLiteral("Reading not recorded in %1: %2").arg(path, error);
        Q_EMIT recordingStatus(failure, QColor(Qt::red));
        // Where nobody watches a window, the same text goes to a log: once a minute at most,
        // so a full disk does not flood it with one line per reading.
        const QDateTime now = m_clock.now();
        if (!m_lastReport.isValid() || m_lastReport.secsTo(now) >= 60 || now < m_lastReport) {
            m_lastReport = now;
            Q_EMIT failureReport(failure);
        }
    } else if (m_lastFailed) {
        m_lastFailed = false;
        m_lastReport = QDateTime();
        Q_EMIT recordingStatus(QString(), QColor(Qt::darkGreen));
    }
    publishFileSize();
    if (m_settings.cbHighChart() && m_afterRecord) {
        try {
            m_afterRecord();
        } catch (...) {
        }
    }
    return failure;
}

} // namespace kelvora::store
