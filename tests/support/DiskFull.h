#pragma once
#include <QString>

namespace kelvora::test {

/// Makes the disk look full below one folder while it lives: write() to a file there stores at
/// most `room` more bytes and then fails with ENOSPC, and fsync()/fdatasync() of such a file fail
/// the same way. Works on the program's real write path (Qt and the system calls), so every
/// writer is tested as it runs. Link DiskFull.cpp into the test executable: it replaces the
/// process's write(), fsync() and fdatasync() with versions that pass through unless armed.
class DiskFull {
public:
    explicit DiskFull(const QString &folder, long long room = 0);
    ~DiskFull();
    DiskFull(const DiskFull &) = delete;
    DiskFull &operator=(const DiskFull &) = delete;
};

} // namespace kelvora::test
