#pragma once
#include <QString>

namespace kelvora::core {

// The computer's local IPv4 address: KELVORA_LOCAL_IP when set, else the first non-loopback
// IPv4 address of an interface that is up, else "127.0.0.1".
QString localIPv4Address();

// Four parts separated by ".", each an integer 0..255; blanks around the whole text ignored.
bool isValidIPv4(const QString &text);

} // namespace kelvora::core
