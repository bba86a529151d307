#pragma once
#include <QLocale>
#include <QString>

namespace kelvora::store {

/// Size in bytes of the file at `path` without opening it; 0 when there is no such file.
qint64 GetFileSize(const QString &path);

/// "0 Bytes", "1.5 KB", "117.74 MB": 1024-based units, at most two decimals.
QString FormatFileSize(qint64 size, const QLocale &locale);

/// "(File size: " + FormatFileSize(GetFileSize(path)) + ")".
QString fileSizeCaption(const QString &path, const QLocale &locale);

} // namespace kelvora::store
