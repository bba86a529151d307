#pragma once
#include "intake/HttpReply.h"
#include "intake/HttpRequest.h"
#include "intake/IntakeSettings.h"
#include "intake/MimeTable.h"
#include "intake/WebFolder.h"

#include <QLocale>
#include <QObject>

#include <atomic>

namespace kelvora::core {
struct SharedState;
class ReadingProcessor;
class SignalWatch;
} // namespace kelvora::core

namespace kelvora::intake {

/// Answers every HTTP request: the Sender's "/update" poll and data requests, and the files of
/// the Web folder. Runs on the server's threads, several at once; it touches no
/// widget. What the window must show goes out as signals (queued to the GUI thread).
class RequestHandler : public QObject {
    Q_OBJECT
public:
    RequestHandler(core::SharedState &state, const IntakeSettings &settings, const MimeTable &mime,
                   WebFolder webFolder, QLocale locale, QObject *parent = nullptr);

    // Hooks of the reading path, called with ReadingLock held. Either may be null: without a
    // processor an accepted reading stops at LatestReading.
    void setReadingProcessor(core::ReadingProcessor *processor) { m_processor = processor; }
    void setSignalWatch(core::SignalWatch *watch) { m_watch = watch; }

    void HTTPServerCommandGet(const HttpRequest &request, HttpReply &reply);
    // Whether the request is a data request, which may wait for ReadingLock and for the data
    // file's flush to disk; every other request is answered without waiting.
    static bool isDataRequest(const HttpRequest &request);

    static QByteArray authenticationFailedBody();
    static QByteArray errorBody(const QString &reason);

Q_SIGNALS:
    // The pending WiFi update has been handed to the Sender: hide Label92 and set its caption
    // to "UPDATE PENDING".
    void updatePollAnswered();

private:
    void answerUpdatePoll(const IntakeSettings::Snapshot &config, HttpReply &reply);
    void handleDataRequest(const HttpRequest &request, const IntakeSettings::Snapshot &config,
                           HttpReply &reply);
    void processReading(double rangeMin, double rangeMax, HttpReply &reply);
    void handleFileRequest(const HttpRequest &request, const IntakeSettings::Snapshot &config,
                           HttpReply &reply);

    core::SharedState &m_state;
    const IntakeSettings &m_settings;
    const MimeTable &m_mime;
    const WebFolder m_webFolder;
    const QLocale m_locale;
    std::atomic<core::ReadingProcessor *> m_processor{nullptr};
    std::atomic<core::SignalWatch *> m_watch{nullptr};
};

} // namespace kelvora::intake
