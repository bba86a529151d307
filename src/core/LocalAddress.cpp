/*
 * Finds the computer's local IPv4 address and checks whether a text is a dotted IPv4 address.
 */
#include "core/LocalAddress.h"

#include <QNetworkInterface>

namespace kelvora::core {

QString localIPv4Address() {
    const QByteArray forced = qgetenv("KELVORA_LOCAL_IP");
    // An environment override skips the interface scan and is returned without any check.
    if (!forced.isEmpty())
        return QString::fromLatin1(forced);
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

bool isValidIPv4(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        // toInt rejects empty parts, so "1..2.3" fails, while a part such as "010" passes as 10.
        const int v = part.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
    }
    return true;
}

} // namespace kelvora::core
