#pragma once
#include <QByteArray>
#include <QString>

namespace kelvora::core {

// Replaces the file at `path` with `contents` through a temporary file in the same folder and a
// rename, so that a crash or a concurrent reader never sees half a file. With `ownerOnly` the
// file is readable and writable by its owner only. Returns false and fills `error` on failure;
// the old file is then left as it was.
bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error = nullptr,
                         bool ownerOnly = false);

} // namespace kelvora::core
