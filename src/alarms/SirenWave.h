#pragma once
#include <QByteArray>
#include <QString>

namespace kelvora::alarms {

/// Our siren: 8.0 seconds of a rising and falling wail as a 16-bit stereo PCM WAV file at
/// 44.1 kHz, synthesised here rather than carried as a recording.
class SirenWave {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;
    static constexpr int bitsPerSample = 16;
    static constexpr double seconds = 8.0;

    static QByteArray generate();
    // The key-refusal beep: 800 Hz for 80 ms, same format.
    static QByteArray beep();
    // Writes a file (atomically); false with the reason in `error` on failure.
    static bool writeFile(const QString &path, const QByteArray &wav, QString *error = nullptr);
};

} // namespace kelvora::alarms
