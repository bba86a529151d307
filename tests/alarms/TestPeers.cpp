#include "alarms/TestPeers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

namespace kelvora::alarms::test {

QString pythonWith(const QString &module) {
    QStringList candidates;
    if (qEnvironmentVariableIsSet("KELVORA_PYTHON"))
        candidates << qEnvironmentVariable("KELVORA_PYTHON");
    candidates << QStringLiteral("/usr/bin/python3") << QStringLiteral("python3");
    for (const QString &python : candidates) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return python;
    }
    return {};
}

PeerProcess::~PeerProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool PeerProcess::start(const QString &python, const QString &script, const QStringList &args,
                        const QStringList &tags) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python, QStringList{QStringLiteral("-u"), script} + args);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    for (const QString &tag : tags) {
        const QString line = nextLine(20000);
        const QStringList parts = line.split(u' ');
        if (parts.size() != 2 || parts[0] != tag) {
            m_error = QStringLiteral("peer did not start: ") + line +
                      QString::fromUtf8(m_process.readAllStandardError());
            return false;
        }
        m_ports.insert(tag, parts[1].toInt());
    }
    return true;
}

QString PeerProcess::nextLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return {};
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QJsonObject PeerProcess::nextRecord(int timeoutMs) {
    return QJsonDocument::fromJson(nextLine(timeoutMs).toUtf8()).object();
}

namespace {

bool run(const QStringList &args, const QString &folder, QString *error) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), args);
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2")
                     .arg(args.join(u' '), QString::fromUtf8(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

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
    args.replaceInStrings(QStringLiteral("{cert}"), certs.certFile);
    args.replaceInStrings(QStringLiteral("{key}"), certs.keyFile);
    if (!process.start(python, script, args, tags))
        error = process.errorText().toStdString();
}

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
