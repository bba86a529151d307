#pragma once
// The whole intake on 127.0.0.1: Settings, shared state, the request handler and the real
// HTTP server on a free port, with a Web folder in a temporary directory.
#include "core/ReadingHooks.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "intake/HttpServer.h"
#include "intake/IntakeSettings.h"
#include "intake/MimeTable.h"
#include "intake/RequestHandler.h"

#include <HttpClient.h>

#include <QLocale>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace kelvora::intake::test {

// Records what PlotAndSave saw; runs under ReadingLock, so the vector needs no lock of its own.
class RecordingProcessor : public core::ReadingProcessor {
public:
    explicit RecordingProcessor(core::SharedState &state) : m_state(state) {}
    void PlotAndSave() override;

    std::function<void()> onPlot; // runs inside PlotAndSave (may throw)
    std::atomic<int> calls{0};
    std::vector<core::LatestReading> seen;
    std::atomic<bool> lockWasHeld{true};

private:
    core::SharedState &m_state;
};

class CountingWatch : public core::SignalWatch {
public:
    void readingArrived() override { ++calls; }
    std::atomic<int> calls{0};
};

class IntakeTestServer {
public:
    explicit IntakeTestServer(const QLocale &locale = QLocale(QLocale::English,
                                                              QLocale::UnitedStates),
                              ServerLimits limits = {});

    std::string url(const std::string &path) const;
    sender::HttpResult get(const std::string &path, const sender::HttpOptions &options = {}) const {
        return sender::httpRequest(url(path), options);
    }
    void writeWebFile(const QString &name, const QByteArray &bytes) const;
    int port() const { return server.boundPort(); }

    QTemporaryDir dir;
    QString web;
    core::Settings settings;
    core::SharedState state;
    IntakeSettings intakeSettings{settings};
    MimeTable mime;
    RecordingProcessor processor{state};
    CountingWatch watch;
    RequestHandler handler;
    HttpServer server;
};

} // namespace kelvora::intake::test
