#pragma once
// A child program with its output read through pipes, started with posix_spawn.
//
// Not QProcess: Qt starts children through glibc's clone() with CLONE_VM | CLONE_VFORK, and
// ThreadSanitizer's clone() hook then does its after-fork bookkeeping inside the child, which
// shares the parent's memory. The thread that started the child is left marked as "after a
// fork": ThreadSanitizer no longer sees its mutexes, and every later lock taken on that
// thread (the test's main thread) is missing from its reports, which then show races that
// do not exist. posix_spawn starts the child without that hook.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace kelvora::alarms::test {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // kills a child still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts `program` (looked up in PATH) in `folder` (empty: the current one); false with
    // errorText() on failure.
    bool start(const QString &program, const QStringList &args, const QString &folder = {});
    bool running() const { return m_pid > 0; }
    // The next line of standard output without its line end; empty after `timeoutMs` or when
    // the child has closed its output.
    QString readLine(int timeoutMs);
    // Waits for the child to end, reading its output meanwhile; false on timeout (the child
    // keeps running).
    bool waitForFinished(int timeoutMs);
    int exitCode() const { return m_exitCode; } // -1 unless it ended through exit()
    void kill();
    QByteArray standardError() const { return m_err; }
    QString errorText() const { return m_error; }

private:
    // Reads what the pipes hold, waiting up to `timeoutMs`; false once both are closed.
    bool pump(int timeoutMs);
    void reap(bool block);

    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    QByteArray m_out;
    QByteArray m_err;
    int m_exitCode = -1;
    QString m_error;
};

} // namespace kelvora::alarms::test
