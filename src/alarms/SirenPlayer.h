#pragma once
#include "alarms/AlertChannels.h"

#include <QObject>
#include <QSoundEffect>
#include <QTemporaryDir>

#include <atomic>
#include <functional>

namespace kelvora::core {
class Settings;
}

namespace kelvora::alarms {

/// Plays the siren once, asynchronously, through Qt Multimedia; playing again restarts it.
/// Lives on the GUI thread; play() and stop() may be called from any thread. A machine
/// without a sound device plays nothing and reports nothing. Also runs the siren buttons.
class SirenPlayer : public QObject, public Siren {
    Q_OBJECT
public:
    // Writes the siren file into a private temporary folder that lives as long as the player.
    explicit SirenPlayer(core::Settings &settings, QObject *parent = nullptr);

    void play() override;
    void stop() override;
    // A short 800 Hz beep (a refused key); GUI thread.
    void beep();

    QString wavPath() const { return m_wavPath; }
    int playCount() const { return m_playCount; }
    bool isPlaying() const { return m_effect.isPlaying(); }

    void btnCancelClick() { stop(); }
    void btnTestSoundClick();
    void cbSoundAlarmClick();
    QString testSoundCaption() const { return m_testCaption; }

Q_SIGNALS:
    void testSoundCaptionChanged(const QString &caption); // btnTestSound
    void cancelVisibleChanged(bool visible);              // btnCancel

private:
    core::Settings &m_settings;
    QTemporaryDir m_folder;
    QString m_wavPath;
    QSoundEffect m_effect;
    QSoundEffect m_beep;
    std::atomic<int> m_playCount{0};
    QString m_testCaption = QStringLiteral("Test Sound");
};

} // namespace kelvora::alarms
