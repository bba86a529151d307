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

} // namespace

QByteArray SirenWave::generate() {
    const int frames = int(sampleRate * seconds);
    const quint32 dataBytes = quint32(frames) * channels * (bitsPerSample / 8);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, channels);
    put32(out, sampleRate);
    put32(out, sampleRate * channels * bitsPerSample / 8);
    put16(out, channels * bitsPerSample / 8);
    put16(out, bitsPerSample);
    out += "data";
    put32(out, dataBytes);

    // The pitch sweeps 600..1300 Hz and back once per 1.6 s; a few harmonics give it an
    // edge, and 20 ms ramps at both ends avoid clicks.
    constexpr double low = 600.0, high = 1300.0, sweep = 1.6, ramp = 0.02;
    const double twoPi = 2.0 * std::numbers::pi;
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        const double cycle = std::fmod(t, sweep) / sweep;
        const double shape = cycle < 0.5 ? cycle * 2.0 : (1.0 - cycle) * 2.0;
        phase += twoPi * (low + (high - low) * shape) / sampleRate;
        if (phase > twoPi)
            phase -= twoPi;
        double v = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        const double envelope = std::min({1.0, t / ramp, (seconds - t) / ramp});
        v *= 0.45 * envelope;
        const auto sample = qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
        put16(out, quint16(sample));
        put16(out, quint16(sample));
    }
    return out;
}

bool SirenWave::writeFile(const QString &path, QString *error) {
    return core::writeFileAtomically(path, generate(), error);
}

} // namespace kelvora::alarms
