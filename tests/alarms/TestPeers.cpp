/*
 * Starts Python test servers as child processes and makes a throw-away openssl certificate
 * authority for them. SuitePeer::start ties the steps together: it finds an interpreter that can
 * import the needed module, has TestCertificates write the certificates into a temporary folder,
 * and puts their paths into the script arguments. It then lets PeerProcess start the script.
 * PeerProcess first reads one "<tag> <port>" line per tag, and each later line is read as one JSON
 * record. Failures end up as text in the error fields. ScopedEnv sets an environment variable and
 * puts back its earlier state when destroyed.
 */
#include "alarms/TestPeers.h"

#include <QFile>
#include <QJsonDocument>

namespace kelvora::alarms::test {

// Tries KELVORA_PYTHON first, then /usr/bin/python3, then python3 from the search path. Each
// candidate must finish `-c "import module"` within 20 s with exit code 0, and the first one that
// does is returned.
QString pythonWith(const QString &module) {
    QStringList candidates;
    if (qEnvironmentVariableIsSet("KELVORA_PYTHON"))
        candidates << qEnvironmentVariable("KELVORA_PYTHON");
    candidates << QStringLiteral("/usr/bin/python3") << QStringLiteral("python3");
    for (const QString &python : candidates) {
        ChildProcess probe;
        if (probe.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + module}) &&
            probe.waitForFinished(20000) && probe.exitCode() == 0)
            return python;
    }
    // An empty result makes SuitePeer::start record an error instead of starting anything.
    return {};
}

bool PeerProcess::start(const QString &python, const QString &script, const QStringList &args,
                        const QStringList &tags) {
    // Python's -u turns off output buffering, so each line reaches the pipe when printed rather
    // than when the script exits.
    if (!m_process.start(python, QStringList{QStringLiteral("-u"), script} + args)) {
        m_error = m_process.errorText();
        return false;
    }
    // Tags are read in the given order, one line each, and each line must have exactly two
    // space-separated parts with the tag first. For tag "x", the line "x 40123" stores 40123. A
    // non-number part stores 0, the same value port() gives for an unknown tag.
    for (const QString &tag : tags) {
        const QString line = m_process.readLine(20000);
        const QStringList parts = line.split(u' ');
        if (parts.size() != 2 || parts[0] != tag) {
            m_error = QStringLiteral("peer did not start: ") + line +
                      QString::fromUtf8(m_process.standardError());
            return false;
        }
        m_ports.insert(tag, parts[1].toInt());
    }
    return true;
}

QJsonObject PeerProcess::nextRecord(int timeoutMs) {
    // A line that is not a JSON object, including one missing after the timeout, yields an empty
    // object.
    return QJsonDocument::fromJson(m_process.readLine(timeoutMs).toUtf8()).object();
}

namespace {

// Runs openssl inside `folder`, so relative names such as ca.key, server.csr and server.ext are
// created there. Any failure to start, a run longer than 60 s or a non-zero exit sets *error with
// the arguments and stderr.
bool run(const QStringList &args, const QString &folder, QString *error) {
    ChildProcess openssl;
    if (!openssl.start(QStringLiteral("openssl"), args, folder) ||
        !openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2 %3")
                     .arg(args.join(u' '), openssl.errorText(),
                          QString::fromUtf8(openssl.standardError()));
        return false;
    }
    return true;
}

// Arguments for a self-signed authority with an unencrypted P-256 key, valid for two days and
// allowed to sign certificates.
QStringList selfSigned(const QString &name, const QString &key, const QString &cert) {
    return {QStringLiteral("req"),
            QStringLiteral("-x509"),
            QStringLiteral("-newkey"),
            QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),
            QStringLiteral("-days"),
            QStringLiteral("2"),
            QStringLiteral("-subj"),
            QStringLiteral("/CN=") + name,
            QStringLiteral("-addext"),
            QStringLiteral("basicConstraints=critical,CA:TRUE"),
            QStringLiteral("-addext"),
            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
            QStringLiteral("-keyout"),
            key,
            QStringLiteral("-out"),
            cert};
}

} // namespace

bool TestCertificates::make(QString *error) {
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString d = dir.path();
    caFile = dir.filePath(QStringLiteral("ca.pem"));
    otherCaFile = dir.filePath(QStringLiteral("other-ca.pem"));
    certFile = dir.filePath(QStringLiteral("server.pem"));
    keyFile = dir.filePath(QStringLiteral("server.key"));
    QFile ext(dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
              "basicConstraints=CA:FALSE\n"
              "extendedKeyUsage=serverAuth\n");
    ext.close();
    // && stops at the first failing command, so *error describes that one. The request must exist
    // before the last step signs it with ca.key; the other authority signs nothing.
    return run(selfSigned(QStringLiteral("Kelvora Test CA"), QStringLiteral("ca.key"), caFile), d,
               error) &&
           run(selfSigned(QStringLiteral("Kelvora Other CA"), QStringLiteral("other.key"),
                          otherCaFile),
               d, error) &&
           run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"),
                QStringLiteral("server.csr")},
               d, error) &&
           run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                QStringLiteral("server.csr"), QStringLiteral("-CA"), caFile,
                QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
                certFile},
               d, error);
}

// Each step runs only if the one before it succeeded; `error` stays empty only when the process
// has started and reported all its ports.
void SuitePeer::start(const QString &module, const QString &script, QStringList args,
                      const QStringList &tags) {
    const QString python = pythonWith(module);
    if (python.isEmpty()) {
        error = "no python3 that can import " + module.toStdString() +
                " (apt-get install python3-aiosmtpd)";
        return;
    }
    QString certError;
    if (!certs.make(&certError)) {
        error = certError.toStdString();
        return;
    }
    // Substrings are replaced inside each argument, so "--cert={cert}" becomes "--cert=" followed
    // by the certificate path.
    args.replaceInStrings(QStringLiteral("{cert}"), certs.certFile);
    args.replaceInStrings(QStringLiteral("{key}"), certs.keyFile);
    if (!process.start(python, script, args, tags))
        error = process.errorText().toStdString();
}

// Whether the variable was set is kept apart from its old value, because a variable set to an
// empty value differs from one that is not set.
ScopedEnv::ScopedEnv(const char *name, const QString &value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value.toUtf8());
}

ScopedEnv::~ScopedEnv() {
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace kelvora::alarms::test
