#include "alarms/SirenPlayer.h"

#include "alarms/GuiThread.h"
#include "alarms/SirenWave.h"
#include "core/Settings.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace kelvora::alarms {

SirenPlayer::SirenPlayer(core::Settings &settings, const QString &soundFolder, QObject *parent)
    : QObject(parent), m_settings(settings), m_effect(this), m_beep(this) {
    QString folder = soundFolder;
    QString error;
    if (!platform::makePrivateFolder(folder, &error)) {
        // Someone else's folder or a link at our name: leave it alone.
        std::fprintf(stderr, "Kelvora: sound folder %s not used: %s\n", qPrintable(folder),
                     qPrintable(error));
        m_fallbackFolder = std::make_unique<QTemporaryDir>();
        folder = m_fallbackFolder->isValid() ? m_fallbackFolder->path() : QString();
    }
    if (!folder.isEmpty()) {
        // Written at every start: the folder outlives the run, its files are always ours.
        m_wavPath = folder + QStringLiteral("/siren.wav");
        if (!SirenWave::writeFile(m_wavPath, SirenWave::generate()))
            m_wavPath.clear();
        m_beepPath = folder + QStringLiteral("/beep.wav");
        if (!SirenWave::writeFile(m_beepPath, SirenWave::beep()))
            m_beepPath.clear();
    }
    m_effect.setLoopCount(1);
    m_settings.onChange(core::Key::cbSoundAlarm, this, [this] { cbSoundAlarmClick(); });
}

QString SirenPlayer::defaultSoundFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/kelvora");
    return QDir::tempPath() + QStringLiteral("/kelvora-") + platform::userTag();
}

// The sound is loaded when it is first wanted: most runs never sound the siren, and a sound
// effect torn down while the multimedia library is still loading it leaves that load behind.
// A sound that is still loading plays as soon as it is ready.
void SirenPlayer::load(QSoundEffect &effect, const QString &path) {
    if (effect.source().isEmpty() && !path.isEmpty())
        effect.setSource(QUrl::fromLocalFile(path));
}

void SirenPlayer::play() {
    ++m_playCount;
    onOwnerThread(this, [this] {
        // Fire and forget: without a sound device QSoundEffect stays silent.
        load(m_effect, m_wavPath);
        m_effect.stop();
        m_effect.play();
    });
}

void SirenPlayer::stop() {
    onOwnerThread(this, [this] { m_effect.stop(); });
}

void SirenPlayer::beep() {
    load(m_beep, m_beepPath);
    m_beep.stop();
    m_beep.play();
}

void SirenPlayer::btnTestSoundClick() {
    if (m_testCaption == QStringLiteral("Test Sound")) {
        play();
        m_testCaption = QStringLiteral("Stop Sound");
    } else {
        stop();
        m_testCaption = QStringLiteral("Test Sound");
    }
    emit testSoundCaptionChanged(m_testCaption);
}

void SirenPlayer::cbSoundAlarmClick() {
    emit cancelVisibleChanged(m_settings.cbSoundAlarm());
}

} // namespace kelvora::alarms
