#include "intake/IntakeTestServer.h"

#include <QDir>
#include <QFile>

#include <future>
#include <stdexcept>

namespace kelvora::intake::test {

void RecordingProcessor::PlotAndSave() {
    // Another thread must not get the lock while a reading is processed.
    const bool free = std::async(std::launch::async, [this] {
                          // The probe runs on its own thread because the question is whether some
                          // other thread could take the lock; a successful try_lock is released at
                          // once.
                          if (!m_state.ReadingLock.try_lock())
                              return false;
                          m_state.ReadingLock.unlock();
                          return true;
                      }).get();
    // lockWasHeld starts true and is only ever cleared, so a single call made without the lock
    // marks the whole run.
    if (free)
        lockWasHeld = false;
    ++calls;
    seen.push_back(m_state.reading);
    if (onPlot)
        onPlot();
}

namespace {
MimeTable::Entries platformOnce() {
    static const MimeTable::Entries entries = MimeTable::platformEntries();
    return entries;
}
} // namespace

// Members are initialised in header order, so dir exists before web is derived from it, and
// handler exists before the server lambda forwards requests to it.
IntakeTestServer::IntakeTestServer(const QLocale &locale, ServerLimits limits)
    : web(dir.path() + QStringLiteral("/Web")), mime(platformOnce()),
      handler(state, intakeSettings, mime, WebFolder(web), locale),
      server([this](const HttpRequest &request,
                    HttpReply &reply) { handler.HTTPServerCommandGet(request, reply); },
             limits) {
    QDir().mkpath(web + QStringLiteral("/js"));
    settings.set(core::Key::edESPid, QStringLiteral("Fridge"));
    handler.setReadingProcessor(&processor);
    handler.setSignalWatch(&watch);
    QString error;
    // Port 0 lets the system pick a free port, which port() reads back; failing to start throws,
    // so no test runs without a server.
    if (!server.start(QStringLiteral("127.0.0.1"), 0, &error))
        throw std::runtime_error(error.toStdString());
}

std::string IntakeTestServer::url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

void IntakeTestServer::writeWebFile(const QString &name, const QByteArray &bytes) const {
    QFile file(web + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

} // namespace kelvora::intake::test
