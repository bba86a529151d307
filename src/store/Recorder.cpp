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

void Recorder::setDataFilePath(const QString &path) {
    std::lock_guard lock(m_pathLock);
    m_dataFilePath = path;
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(line) != line.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    if (syncToDisk && !platform::syncData(file.handle(), error))
        return false;
    file.close();
    if (syncToDisk && created)
        platform::syncDirectoryOf(path); // a new file's directory entry must reach the disk too
    return true;
}

void Recorder::SaveData() {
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
    if (!ok) {
        m_lastFailed = true;
        Q_EMIT recordingStatus(QStringLiteral("Reading not recorded in %1: %2").arg(path, error),
                               QColor(Qt::red));
    } else if (m_lastFailed) {
        m_lastFailed = false;
        Q_EMIT recordingStatus(QString(), QColor(Qt::darkGreen));
    }
    publishFileSize();
    if (m_settings.cbHighChart() && m_afterRecord) {
        try {
            m_afterRecord();
        } catch (...) {
        }
    }
}

} // namespace kelvora::store
