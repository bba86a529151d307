#pragma once
#include "alarms/AlertChannels.h"

#include <QObject>
#include <QSoundEffect>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>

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
    // Writes the sound files into `soundFolder`, made private to this user and kept from run
    // to run (so a killed run leaves nothing new behind). A path that is not this user's own
    // folder is not used: the files then go to a private temporary folder that lives as long
    // as the player.
    explicit SirenPlayer(core::Settings &settings,
                         const QString &soundFolder = defaultSoundFolder(),
                         QObject *parent = nullptr);

    // $XDG_RUNTIME_DIR/kelvora where the session has a runtime folder, else kelvora-<uid> in
    // the temporary folder.
    static QString defaultSoundFolder();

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
    static void load(QSoundEffect &effect, const QString &path);

    core::Settings &m_settings;
    std::unique_ptr<QTemporaryDir> m_fallbackFolder;
    QString m_wavPath;
    QString m_beepPath;
    QSoundEffect m_effect;
    QSoundEffect m_beep;
    std::atomic<int> m_playCount{0};
    QString m_testCaption = QStringLiteral("Test Sound");
};

} // namespace kelvora::alarms
