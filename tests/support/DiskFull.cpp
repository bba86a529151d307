/*
 * Makes writes below one folder fail as if the disk were full, by defining write, fsync and
 * fdatasync so every call in the process reaches these versions. The DiskFull constructor stores
 * the resolved folder and a byte budget under g_mutex and arms the wrappers; the destructor
 * disarms them. Each wrapper reads g_armed without the lock, then under the lock resolves the
 * descriptor's path through /proc/self/fd. Other descriptors, and every call while disarmed, go to
 * the next definition found with dlsym(RTLD_NEXT).
 */
#include "support/DiskFull.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
QByteArray g_folder; // guarded by g_mutex
// Bytes still allowed below the folder; a successful write subtracts what it stored, and at zero
// or less each further write fails.
long long g_room = 0;

// Whether `fd` names a file below the armed folder.
bool underFolder(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    // The character after the prefix must be '/', so a folder /tmp/a does not match a file in
    // /tmp/ab, and a path equal to the folder itself never matches.
    return std::strncmp(target, g_folder.constData(), static_cast<size_t>(g_folder.size())) == 0 &&
           target[g_folder.size()] == '/';
}

template <typename F> F next(const char *name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buf, size_t count) {
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (g_armed.load()) {
        std::lock_guard lock(g_mutex);
        if (underFolder(fd)) {
            if (g_room <= 0) {
                errno = ENOSPC;
                return -1;
            }
            // A write larger than the budget is cut short: with room 10, a 25-byte write stores 10
            // bytes and returns 10, and the next write fails with ENOSPC.
            count = std::min<size_t>(count, static_cast<size_t>(g_room));
            const ssize_t written = real(fd, buf, count);
            if (written > 0)
                g_room -= written;
            return written;
        }
    }
    return real(fd, buf, count);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    if (g_armed.load()) {
        std::lock_guard lock(g_mutex);
        if (underFolder(fd)) {
            errno = ENOSPC;
            return -1;
        }
    }
    return real(fd);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (g_armed.load()) {
        std::lock_guard lock(g_mutex);
        if (underFolder(fd)) {
            errno = ENOSPC;
            return -1;
        }
    }
    return real(fd);
}

} // extern "C"

namespace kelvora::test {

DiskFull::DiskFull(const QString &folder, long long room) {
    std::lock_guard lock(g_mutex);
    char resolved[4096];
    const QByteArray path = QFile::encodeName(folder);
    g_folder = ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
    g_room = room;
    g_armed = true;
}

DiskFull::~DiskFull() {
    std::lock_guard lock(g_mutex);
    g_armed = false;
}

} // namespace kelvora::test
