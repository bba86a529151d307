#pragma once
// Real peers for the alert tests, all on 127.0.0.1: Python servers started as child
// processes, and a throw-away certificate authority made with openssl.
#include "alarms/ChildProcess.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace kelvora::alarms::test {

// A python3 that can import `module` (the Debian interpreter carries python3-aiosmtpd), or an
// empty string.
QString pythonWith(const QString &module);

/// A child process that prints "<TAG> <port>" lines when ready and then one JSON object per
/// line for each thing it received.
class PeerProcess {
public:
    // Starts the script and waits for the port lines named by `tags`; false on failure.
    bool start(const QString &python, const QString &script, const QStringList &args,
               const QStringList &tags);
    int port(const QString &tag) const { return m_ports.value(tag, 0); }
    // The next JSON record, or an empty object after `timeoutMs`.
    QJsonObject nextRecord(int timeoutMs = 5000);
    QString errorText() const { return m_error; }

private:
    ChildProcess m_process;
    QHash<QString, int> m_ports;
    QString m_error;
};

/// A certificate authority and a server certificate for 127.0.0.1 and localhost, plus a
/// second authority that signed nothing (a client trusting only it must refuse the server).
struct TestCertificates {
    QTemporaryDir dir;
    QString caFile, otherCaFile, certFile, keyFile;
    bool make(QString *error);
};

/// A peer started once for a test suite, with the certificates it serves.
struct SuitePeer {
    TestCertificates certs;
    PeerProcess process;
    std::string error; // empty once the peer runs
    // Runs `script` with a python3 that can import `module`; "{cert}" and "{key}" in `args`
    // stand for the server certificate files.
    void start(const QString &module, const QString &script, QStringList args,
               const QStringList &tags);
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value);
    ~ScopedEnv();

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace kelvora::alarms::test
