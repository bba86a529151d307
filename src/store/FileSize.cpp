/*
 * Reads a file's size from its metadata and renders it in 1024-based units for size captions.
 */
#include "store/FileSize.h"

#include <QFileInfo>

#include <array>
#include <cmath>

namespace kelvora::store {

qint64 GetFileSize(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return 0;
    return info.size();
}

QString FormatFileSize(qint64 size, const QLocale &locale) {
    static const std::array<const char *, 9> units = {"Bytes", "KB", "MB", "GB", "TB",
                                                      "PB",    "EB", "ZB", "YB"};
    std::size_t i = 0;
    const double bytes = static_cast<double>(size);
    // A unit is taken only when the size exceeds it, so 1024 bytes stays "1024 Bytes" while 1536
    // gives 1.5 KB.
    while (i + 1 < units.size() && bytes > std::pow(1024.0, static_cast<double>(i + 1)))
        ++i;
    const double quotient = bytes / std::pow(1024.0, static_cast<double>(i));
    // Rounding can reach the next unit's size: 1048575 bytes gives 1024 KB.
    const double rounded = std::round(quotient * 100.0) / 100.0; // half away from zero
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(rounded, 'f', 2);
    const QString point = plain.decimalPoint();
    // Trailing zeros of the two decimals go, with the point when both are zero: "1.50" becomes
    // "1.5", "3.00" becomes "3".
    if (text.endsWith(QLatin1String("00")))
        text.chop(2 + point.size());
    else if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text + QLatin1Char(' ') + QLatin1String(units[i]);
}

QString fileSizeCaption(const QString &path, const QLocale &locale) {
    return QStringLiteral("(File size: ") + FormatFileSize(GetFileSize(path), locale) +
           QLatin1Char(')');
}

} // namespace kelvora::store
