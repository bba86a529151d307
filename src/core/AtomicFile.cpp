#include "core/AtomicFile.h"

#include <QSaveFile>

namespace kelvora::core {

bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error,
                         bool ownerOnly) {
    QSaveFile file(path);
    auto fail = [&] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail();
    if (file.write(contents) != contents.size())
        return fail();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kelvora::core
