/*
 * Gives callers one set of file-system calls: on Unix they go to the POSIX calls, and elsewhere to
 * Qt equivalents or a fixed answer (syncs report success, hardLink and openRegularFile refuse).
 * Failures come back as false or empty, with errno's text put into the caller's error string.
 * MappedFile owns either a read-only mapping or a byte buffer and exposes whichever it got through
 * one string_view.
 */
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvora::platform {

bool syncData(int fd, QString *error) {
#ifdef Q_OS_UNIX
    // fdatasync flushes the file's data and the metadata needed to read it back, without forcing
    // timestamps to disk.
    if (::fdatasync(fd) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
#else
    Q_UNUSED(fd)
    Q_UNUSED(error)
#endif
    return true;
}

void syncDirectoryOf(const QString &filePath) {
#ifdef Q_OS_UNIX
    // Syncing the parent folder makes a new or renamed entry survive a crash; a folder that cannot
    // be opened is skipped silently.
    const int dir = ::open(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#else
    Q_UNUSED(filePath)
#endif
}

bool hardLink(const QString &existing, const QString &newPath, QString *error) {
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(newPath).constData()) !=
        0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#else
    Q_UNUSED(existing)
    Q_UNUSED(newPath)
    *error = QStringLiteral("not supported");
    return false;
#endif
}

bool replaceFile(const QString &from, const QString &to, QString *error) {
#ifdef Q_OS_UNIX
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#else
    // QFile::rename does not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    if (!QFile::rename(from, to)) {
        *error = QStringLiteral("cannot rename %1").arg(from);
        return false;
    }
    return true;
#endif
}

bool syncFile(const QString &path, QString *error) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The sync acts on the file itself, so a read-only descriptor is enough; when it fails,
    // syncData has already filled the error.
    const bool ok = syncData(fd, error);
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path)
    Q_UNUSED(error)
    return true;
#endif
}

QByteArray realPath(const QString &path) {
#ifdef Q_OS_UNIX
    char resolved[PATH_MAX];
    // realpath fails when any component is missing, which gives the empty array.
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return {};
    return QByteArray(resolved);
#else
    return QFileInfo(path).canonicalFilePath().toUtf8();
#endif
}

bool makePrivateFolder(const QString &path, QString *error) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // The 0700 mode is further reduced by the umask, which can only take rights away.
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Something is there already: open it without following a link and check what it is
    // through the descriptor, so that the checks and the repair apply to the same thing.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW fails with ELOOP on a symbolic link, and O_DIRECTORY fails with ENOTDIR on a
    // file.
    if (fd < 0) {
        *error = errno == ENOTDIR || errno == ELOOP
                     ? QStringLiteral("not a folder (a file or a symbolic link)")
                     : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The owner is checked before the mode, so another user's folder is never chmodded. For
    // example, mode 0755 masked with 077 gives 055, which is not zero, so the mode is set to 0700;
    // mode 0700 gives 0 and is left as it is.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
    } else if (st.st_uid != ::geteuid()) {
        *error = QStringLiteral("owned by another user (uid %1)").arg(st.st_uid);
        ok = false;
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    ::close(fd);
    return ok;
#else
    // Elsewhere the user's temporary folder is private already.
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return true;
    *error = QStringLiteral("cannot create the folder");
    return false;
#endif
}

QString userTag() {
#ifdef Q_OS_UNIX
    // For example, "1000" for effective user id 1000.
    return QString::number(::geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

void closeFile(int fd) {
#ifdef Q_OS_UNIX
    // Negative descriptors, such as the -1 of a default OpenedFile, are ignored.
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(fd)
#endif
}

std::optional<OpenedFile> openRegularFile(const QByteArray &path) {
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps open() from waiting on a FIFO with no writer; the fstat check then refuses
    // anything that is not a regular file and closes its descriptor.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Regular files ignore O_NONBLOCK for reads, but the descriptor is handed on: clear it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return OpenedFile{fd, static_cast<std::uint64_t>(st.st_size)};
#else
    Q_UNUSED(path)
    return std::nullopt;
#endif
}

MappedFile::MappedFile(const QString &path) {
#ifdef Q_OS_UNIX
    // Mapped and read ahead in one go: far cheaper than copying a large history into a buffer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A zero-length file is not mapped, because mmap rejects a zero length; it falls through to
    // the QFile path, which yields an empty view with no error.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
        void *p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                         MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            m_map = p;
            m_view = std::string_view(static_cast<const char *>(p),
                                      static_cast<std::size_t>(st.st_size));
        }
    }
    // The mapping stays valid after its descriptor is closed.
    if (fd >= 0)
        ::close(fd);
    if (m_map)
        return;
#endif
    // Reached off Unix, or when open, fstat or mmap failed; on a read failure m_error is set and
    // the view stays empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return;
    }
    m_bytes = file.readAll();
    m_view = std::string_view(m_bytes.constData(), static_cast<std::size_t>(m_bytes.size()));
}

MappedFile::~MappedFile() {
#ifdef Q_OS_UNIX
    if (m_map)
        ::munmap(m_map, m_view.size());
#endif
}

} // namespace kelvora::platform
