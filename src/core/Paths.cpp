#include "core/Paths.h"

#include <QFileInfo>

namespace kelvora::core {

Paths Paths::forExecutable(const QString &executablePath) {
    const QFileInfo info(executablePath);
    Paths p;
    p.programFolder = info.absolutePath();
    p.executableBase = p.programFolder + QLatin1Char('/') + info.completeBaseName();
    return p;
}

} // namespace kelvora::core
