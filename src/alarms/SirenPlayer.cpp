#include "alarms/SirenPlayer.h"

#include "alarms/GuiThread.h"
#include "alarms/SirenWave.h"
#include "core/Settings.h"

#include <QUrl>

namespace kelvora::alarms {

SirenPlayer::SirenPlayer(core::Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_effect(this), m_beep(this) {
    if (m_folder.isValid()) {
        m_wavPath = m_folder.filePath(QStringLiteral("siren.wav"));
        if (SirenWave::writeFile(m_wavPath, SirenWave::generate()))
            m_effect.setSource(QUrl::fromLocalFile(m_wavPath));
        const QString beepPath = m_folder.filePath(QStringLiteral("beep.wav"));
        if (SirenWave::writeFile(beepPath, SirenWave::beep()))
            m_beep.setSource(QUrl::fromLocalFile(beepPath));
    }
    m_effect.setLoopCount(1);
    m_settings.onChange(core::Key::cbSoundAlarm, this, [this] { cbSoundAlarmClick(); });
}

void SirenPlayer::play() {
    ++m_playCount;
    onOwnerThread(this, [this] {
        // Fire and forget: without a sound device QSoundEffect stays silent.
        m_effect.stop();
        m_effect.play();
    });
}

void SirenPlayer::stop() {
    onOwnerThread(this, [this] { m_effect.stop(); });
}

void SirenPlayer::beep() {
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
