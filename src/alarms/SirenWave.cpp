#include "alarms/SirenWave.h"

#include "core/AtomicFile.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora::alarms {

namespace {

void put32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// 16-bit stereo PCM at 44.1 kHz, the same value on both channels; `wave(t)` gives the
// sample at t seconds in -1..1.
template <typename Wave> QByteArray pcmFile(double seconds, Wave wave) {
    constexpr int rate = SirenWave::sampleRate, channels = SirenWave::channels;
    constexpr int bits = SirenWave::bitsPerSample;
    const int frames = int(rate * seconds);
    const quint32 dataBytes = quint32(frames) * channels * (bits / 8);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * bits / 8);
    put16(out, channels * bits / 8);
    put16(out, bits);
    out += "data";
    put32(out, dataBytes);
    for (int i = 0; i < frames; ++i) {
        const auto sample =
            qint16(std::lround(std::clamp(wave(double(i) / rate), -1.0, 1.0) * 32767.0));
        put16(out, quint16(sample));
        put16(out, quint16(sample));
    }
    return out;
}

// Rises to full volume and falls back over `ramp` seconds at both ends, so no click.
double envelope(double t, double length, double ramp) {
    return std::min({1.0, t / ramp, (length - t) / ramp});
}

} // namespace

QByteArray SirenWave::generate() {
    // The pitch sweeps 600..1300 Hz and back once per 1.6 s; a few harmonics give it an
    // edge. The phase is accumulated so the sweep stays smooth.
    constexpr double low = 600.0, high = 1300.0, sweep = 1.6;
    const double twoPi = 2.0 * std::numbers::pi;
    double phase = 0.0;
    return pcmFile(seconds, [&](double t) {
        const double cycle = std::fmod(t, sweep) / sweep;
        const double shape = cycle < 0.5 ? cycle * 2.0 : (1.0 - cycle) * 2.0;
        phase = std::fmod(phase + twoPi * (low + (high - low) * shape) / sampleRate, twoPi);
        const double v = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        return 0.45 * v * envelope(t, seconds, 0.02);
    });
}

QByteArray SirenWave::beep() {
    constexpr double frequency = 800.0, length = 0.08;
    return pcmFile(length, [](double t) {
        return 0.4 * std::sin(2.0 * std::numbers::pi * frequency * t) * envelope(t, length, 0.005);
    });
}

bool SirenWave::writeFile(const QString &path, const QByteArray &wav, QString *error) {
    return core::writeFileAtomically(path, wav, error);
}

} // namespace kelvora::alarms
