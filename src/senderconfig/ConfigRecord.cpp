/*
 * Builds the Sender's configuration record from Settings, turns it into bytes with kSeparator
 * between fields and kEnd after the last one, and splits an echo back into pieces to find the
 * first field that differs from the expected record.
 */
#include "senderconfig/ConfigRecord.h"

#include "core/Settings.h"

namespace kelvora::senderconfig {

QString resolutionText(int index) {
    // For example, index 3 gives "12".
    return QString::number(9 + index);
}

ConfigRecord ConfigRecord::fromSettings(const core::Settings &settings) {
    ConfigRecord r;
    r.fields[ServerAddress] = settings.edComputerIP() + QLatin1Char(':') + settings.edServerPort();
    r.fields[Ssid] = settings.edSSID();
    r.fields[Password] = settings.edRouterPassword();
    r.fields[SenderId] = settings.edESPid();
    // Both numbers travel as the boxes show them, within the ranges the Sender accepts.
    r.fields[Timeout] = QString::number(qBound(5, settings.spTimeout(), 300));
    r.fields[Resolution] = resolutionText(settings.cbRes());
    r.fields[SampleInterval] = QString::number(qBound(5, settings.spSample(), 60));
    return r;
}

QByteArray ConfigRecord::toBytes() const {
    QByteArray out;
    for (int i = 0; i < kFieldCount; ++i) {
        out += fields[i].toLatin1(); // the Sender stores single-byte text
        out += i + 1 < kFieldCount ? kSeparator : kEnd;
    }
    return out;
}

int ConfigRecord::fieldWithFramingByte() const {
    // Returns the index of the first field that holds either framing byte, or -1 when none does.
    for (int i = 0; i < kFieldCount; ++i)
        if (fields[i].contains(QLatin1Char(kSeparator)) || fields[i].contains(QLatin1Char(kEnd)))
            return i;
    return -1;
}

EchoCheck EchoCheck::compare(const QByteArray &echoContent, const ConfigRecord &expected) {
    EchoCheck check;
    // Empty pieces are dropped, so two separators in a row yield no piece.
    for (const QByteArray &piece : echoContent.split(ConfigRecord::kSeparator))
        if (!piece.isEmpty())
            check.pieces << QString::fromLatin1(piece);
    for (int i = 0; i < ConfigRecord::kFieldCount; ++i) {
        // A short echo mismatches at its first missing field, so four matching pieces give 4; when
        // every field matches, firstMismatch keeps its initial value.
        if (i >= check.pieces.size() || check.pieces[i] != expected.fields[i]) {
            check.firstMismatch = i;
            break;
        }
    }
    return check;
}

} // namespace kelvora::senderconfig
