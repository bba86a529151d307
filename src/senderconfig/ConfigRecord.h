#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace kelvora::core {
class Settings;
}

namespace kelvora::senderconfig {

/// The seven values the Sender is configured with, in the order they travel on the cable,
/// and the two byte forms: the record Kelvora sends (each of the first six fields followed by
/// SOH, the seventh by STX) and the echo the Sender returns (fields separated by SOH).
struct ConfigRecord {
    enum Field { ServerAddress, Ssid, Password, SenderId, Timeout, Resolution, SampleInterval };
    static constexpr int kFieldCount = 7;
    static constexpr char kSeparator = '\x01'; // SOH
    static constexpr char kEnd = '\x02';       // STX

    std::array<QString, kFieldCount> fields;

    // The record as the current Settings give it: the local address ":" the server port, the
    // WiFi name and password, the id, the timeout, the resolution in bits and the interval.
    static ConfigRecord fromSettings(const core::Settings &settings);

    QByteArray toBytes() const;
    // The first field holding SOH or STX (which would cut the record short), or -1.
    int fieldWithFramingByte() const;
};

/// What an echo told: its pieces and whether they are the values that were sent.
struct EchoCheck {
    QStringList pieces;     // the echo split at SOH, empty pieces dropped
    int firstMismatch = -1; // index of the first field that differs or is missing; -1: none

    // Exactly seven pieces, each equal (case-sensitively) to the field sent.
    bool matches() const { return pieces.size() == ConfigRecord::kFieldCount && firstMismatch < 0; }
    bool complete() const { return pieces.size() == ConfigRecord::kFieldCount; }

    static EchoCheck compare(const QByteArray &echoContent, const ConfigRecord &expected);
};

// The resolution text of a list position: 0..3 give "9".."12".
QString resolutionText(int index);

} // namespace kelvora::senderconfig
