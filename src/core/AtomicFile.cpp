#include "core/AtomicFile.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace kelvora::core {

namespace {
// Forces the new contents to the disk. Kept here rather than with the other system calls
// because this folder stands alone; elsewhere QSaveFile's own sync is all there is.
bool syncToDisk(int fd, QString *error) {
#ifdef Q_OS_UNIX
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
#else
    Q_UNUSED(fd)
    Q_UNUSED(error)
#endif
    return true;
}
} // namespace

AtomicFile::AtomicFile(const QString &path, bool ownerOnly) : m_path(path), m_file(path) {
    // Unbuffered: every write reaches the system at once, so its failure is seen here. With a
    // buffer, a write that fails when the buffer is flushed at commit() is not reported by
    // QSaveFile, and an empty or cut file would replace the old one.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        fail(m_file.errorString());
        return;
    }
    if (ownerOnly && !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(m_file.errorString());
}

AtomicFile::~AtomicFile() {
    if (!m_done && m_file.isOpen())
        m_file.cancelWriting(); // QSaveFile then removes the temporary file
}

bool AtomicFile::fail(const QString &reason) {
    if (!m_failed) {
        m_failed = true;
        m_error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    }
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

bool AtomicFile::write(const char *data, qint64 size) {
    if (m_failed || m_done)
        return false;
    // A short count is a failure too (the disk filled up part-way).
    qint64 done = 0;
    while (done < size) {
        const qint64 n = m_file.write(data + done, size - done);
        if (n <= 0)
            return fail(m_file.errorString());
        done += n;
    }
    return true;
}

bool AtomicFile::write(const QByteArray &bytes) {
    return write(bytes.constData(), bytes.size());
}

bool AtomicFile::commit() {
    if (m_failed || m_done)
        return false;
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    // QSaveFile::commit() syncs too but renames even when the sync fails (a full disk, an I/O
    // error), putting a file in place whose blocks may never reach the disk: sync first here.
    QString syncError;
    if (!syncToDisk(m_file.handle(), &syncError))
        return fail(syncError);
    m_done = true;
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error,
                         bool ownerOnly) {
    AtomicFile file(path, ownerOnly);
    file.write(contents);
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace kelvora::core
