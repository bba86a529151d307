/*
 * Runs a program as a child process for tests, with standard input read from /dev/null and
 * standard output and error each sent into a pipe that the parent reads. start spawns the child
 * and keeps the read ends of the pipes. pump polls those ends, appends what arrives to m_out or
 * m_err, and closes each pipe at end of file. readLine and waitForFinished both loop over pump
 * until their deadline; readLine takes lines from m_out, while waitForFinished then reaps the
 * child for its exit code. kill, also run by the destructor, ends the child and closes both pipes.
 */
#include "alarms/ChildProcess.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child inherits the test's environment.
extern char **environ;

namespace kelvora::alarms::test {

namespace {

// Resets fd to -1 whether or not anything was closed, and pump and the wait loops use -1 as the
// closed mark.
void closeFd(int &fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ChildProcess::~ChildProcess() {
    kill();
}

bool ChildProcess::start(const QString &program, const QStringList &args, const QString &folder) {
    int out[2];
    int err[2];
    // O_CLOEXEC keeps every pipe end out of the child. Only the copies that dup2 makes onto
    // descriptors 1 and 2 survive exec, because dup2 clears that flag on them.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return m_error = QString::fromLocal8Bit(std::strerror(errno)), false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return m_error = QString::fromLocal8Bit(std::strerror(errno)), false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const QByteArray dir = folder.toLocal8Bit();
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());

    // words owns the bytes that argv points into, so it must stay unchanged until the spawn.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString &arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // posix_spawnp searches PATH when the program name has no slash.
    const int rc = ::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The write ends were closed in the parent just above, so once the child exits, reads return 0
    // and pump sees end of file. posix_spawnp returns the error number itself instead of setting
    // errno.
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        m_pid = -1;
        m_error = program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    m_outFd = out[0];
    m_errFd = err[0];
    return true;
}

bool ChildProcess::pump(int timeoutMs) {
    pollfd fds[2];
    int n = 0;
    for (int fd : {m_outFd, m_errFd})
        if (fd >= 0)
            fds[n++] = {fd, POLLIN, 0};
    if (n == 0)
        return false;
    // A timeout or a poll failure reads nothing but still returns true, so callers keep looping
    // until their own deadline.
    if (::poll(fds, nfds_t(n), timeoutMs) <= 0)
        return true;
    for (int i = 0; i < n; ++i) {
        if (fds[i].revents == 0)
            continue;
        const bool isOut = fds[i].fd == m_outFd;
        char buffer[4096];
        // Reads at most 4096 bytes per ready pipe per call, and the rest waits for the next pump.
        // A hang-up with no data left makes read return 0.
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0)
            (isOut ? m_out : m_err).append(buffer, qsizetype(got));
        else if (got == 0 || errno != EINTR)
            closeFd(isOut ? m_outFd : m_errFd);
    }
    // Returns false only once both pipes are closed.
    return m_outFd >= 0 || m_errFd >= 0;
}

// Returns the next complete stdout line, trimmed, after removing it and its newline from m_out:
// with m_out holding "ok\r\nmore", it returns "ok" and keeps "more". Text after the last newline
// is never returned. An empty string comes back on timeout or once stdout is closed.
QString ChildProcess::readLine(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qsizetype end = m_out.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_out.left(end);
            m_out.remove(0, end + 1);
            return QString::fromUtf8(line).trimmed();
        }
        if (m_outFd < 0 || deadline.hasExpired())
            return {};
        // Waits at least 1 ms, since remainingTime gives -1 for a deadline that never expires, and
        // poll would take -1 as waiting forever.
        pump(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

bool ChildProcess::waitForFinished(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Drains both pipes to end of file, so their output stays available in the buffers after the
    // wait.
    while (m_outFd >= 0 || m_errFd >= 0) {
        // On timeout the child is left running and is not reaped.
        if (deadline.hasExpired())
            return false;
        pump(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    // Both pipes are closed: the child is ending.
    reap(true);
    return true;
}

void ChildProcess::reap(bool block) {
    if (m_pid <= 0)
        return;
    int status = 0;
    pid_t done;
    // Retries on EINTR. With WNOHANG a child that is still running gives 0, which leaves m_pid as
    // it was.
    do
        done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done != m_pid)
        return;
    // A child ended by a signal gets -1.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
}

void ChildProcess::kill() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        // A blocking wait after SIGKILL collects the child. A second kill then finds m_pid at -1
        // and only resets the descriptors.
        reap(true);
    }
    closeFd(m_outFd);
    closeFd(m_errFd);
}

} // namespace kelvora::alarms::test
