#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvora::platform {

// The few file-system calls that differ between systems. Everything above this folder uses
// these instead of calling the system directly.

/// Forces the data written through `fd` to the disk. Returns false with `error` set on failure.
bool syncData(int fd, QString *error);

/// Forces the directory entry of a new file at `filePath` to the disk (best effort).
void syncDirectoryOf(const QString &filePath);

/// Gives the file at `existing` a second name `newPath` on the same file system. False with
/// `error` where the system or the file system refuses; callers then copy instead.
bool hardLink(const QString &existing, const QString &newPath, QString *error);

/// Renames `from` to `to`, replacing `to` in one step where it exists.
bool replaceFile(const QString &from, const QString &to, QString *error);

/// Forces the data of the file at `path` to the disk.
bool syncFile(const QString &path, QString *error);

/// The absolute path of `path` with every symbolic link resolved; empty when it does not exist.
QByteArray realPath(const QString &path);

/// Makes `path` a folder that only this user can read, write or enter, or checks that it
/// already is one: a real folder (not a symbolic link) owned by this user; group and other
/// rights on such a folder are taken away. Anything else there (a file, a link, a folder of
/// another user) is refused with the reason in `error`, never used or changed.
bool makePrivateFolder(const QString &path, QString *error);

/// A short text that tells this user's files apart from other users' in a shared folder (the
/// numeric user id where the system has one).
QString userTag();

/// Closes a descriptor handed out by openRegularFile().
void closeFile(int fd);

/// An open regular file: its descriptor (to be closed with closeFile) and its size.
struct OpenedFile {
    int fd = -1;
    std::uint64_t size = 0;
};

/// Opens `path` for reading when it is a regular file. The last component is not followed when
/// it is a symbolic link, and opening never waits (a FIFO or a device is refused, not read).
std::optional<OpenedFile> openRegularFile(const QByteArray &path);

/// A file's bytes, mapped read-only where the system allows it and read into memory otherwise.
class MappedFile {
public:
    explicit MappedFile(const QString &path);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    std::string_view view() const { return m_view; }
    // Empty when the file could be read (an empty file included).
    const QString &error() const { return m_error; }

private:
    void *m_map = nullptr;
    QByteArray m_bytes;
    std::string_view m_view;
    QString m_error;
};

} // namespace kelvora::platform
