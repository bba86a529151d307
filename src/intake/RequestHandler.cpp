#include "intake/RequestHandler.h"

#include "core/LocaleFormat.h"
#include "core/ReadingHooks.h"
#include "core/SharedState.h"
#include "intake/FixDecimalSeparator.h"

#include <cmath>
#include <exception>
#include <mutex>

namespace kelvora::intake {

namespace {
// ServerBusy counts the handlers in flight, so it reads clear only when none runs.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<int> &busy) : m_busy(busy) { ++m_busy; }
    ~BusyGuard() { --m_busy; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    std::atomic<int> &m_busy;
};

const QString kProgramName = QStringLiteral("Kelvora");

// A decimal number as a Sender writes it: an optional sign, digits and at most one decimal
// point or comma. Everything else (exponents, "nan", "inf", blanks, a second separator) is not.
bool isPlainNumber(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    int digits = 0;
    bool separator = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separator)
            separator = true;
        else
            return false;
    }
    return digits > 0;
}

bool hasControlCharacter(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Why the texts of a data request cannot be taken as a reading; empty when they can. The texts
// go into the data file as they are, so a control character could forge a Record of its own.
QString refusalReason(const HttpRequest &request) {
    for (const char *name : {"leftaxis", "rightaxis", "rssi"}) {
        const QString value = request.parameter(QLatin1String(name));
        if (!value.isEmpty() && !isPlainNumber(value))
            return QStringLiteral("Refused: %1 is not a number").arg(QLatin1String(name));
    }
    for (const char *name : {"id", "time"})
        if (hasControlCharacter(request.parameter(QLatin1String(name))))
            return QStringLiteral("Refused: %1 holds a control character").arg(QLatin1String(name));
    return {};
}

bool readValue(const QString &text, const QLocale &locale, double &value) {
    const auto number = text.isEmpty() ? std::nullopt : core::parseNumber(text, locale);
    if (number)
        value = *number;
    return number.has_value();
}

// A number read from a plain number text that is not a finite 32-bit float is out of reach.
bool isFiniteFloat(double value) {
    return std::isfinite(static_cast<float>(value));
}
} // namespace

RequestHandler::RequestHandler(core::SharedState &state, const IntakeSettings &settings,
                               const MimeTable &mime, WebFolder webFolder, QLocale locale,
                               QObject *parent)
    : QObject(parent), m_state(state), m_settings(settings), m_mime(mime),
      m_webFolder(std::move(webFolder)), m_locale(std::move(locale)) {}

QByteArray RequestHandler::authenticationFailedBody() {
    return QByteArrayLiteral("<html><head><title>Error</title></head><body><h1>Authentication "
                             "failed</h1></body></html>");
}

QByteArray RequestHandler::errorBody(const QString &reason) {
    return "<html><head><title>Error</title></head><body><h1>" + reason.toUtf8() +
           "</h1></body></html>";
}

void RequestHandler::HTTPServerCommandGet(const HttpRequest &request, HttpReply &reply) {
    BusyGuard busy(m_state.ServerBusy);
    const IntakeSettings::Snapshot config = m_settings.snapshot();

    // Only one poll may take a pending update, even when two arrive together.
    if (request.document == QLatin1String("/update") && m_state.UpdatePending.load()) {
        bool expected = true;
        if (m_state.UpdatePending.compare_exchange_strong(expected, false)) {
            answerUpdatePoll(config, reply);
            return;
        }
    }
    if (isDataRequest(request))
        handleDataRequest(request, config, reply);
    else
        handleFileRequest(request, config, reply);
}

bool RequestHandler::isDataRequest(const HttpRequest &request) {
    return request.method == QLatin1String("GET") && !request.parameters.empty();
}

void RequestHandler::answerUpdatePoll(const IntakeSettings::Snapshot &config, HttpReply &reply) {
    reply.status = 200;
    reply.body = QStringLiteral("UPDATE%1!%2%%3")
                     .arg(config.resolutionText)
                     .arg(config.spSample)
                     .arg(config.spTimeout)
                     .toUtf8();
    Q_EMIT updatePollAnswered();
}

void RequestHandler::handleDataRequest(const HttpRequest &request,
                                       const IntakeSettings::Snapshot &config, HttpReply &reply) {
    const QString id = request.parameter(QStringLiteral("id"));
    if (id != config.edESPid) {
        reply.status = 200; // not a reading: nothing else changes
        return;
    }
    if (const QString reason = refusalReason(request); !reason.isEmpty()) {
        reply.status = 400;
        reply.body = reason.toUtf8();
        return; // nothing recorded, plotted or checked; the watchdog keeps counting
    }
    const QString leftText =
        FixDecimalSeparator(request.parameter(QStringLiteral("leftaxis")), m_locale);
    const QString rightText =
        FixDecimalSeparator(request.parameter(QStringLiteral("rightaxis")), m_locale);
    // A text that is not a number in the system's format leaves its value as it was.
    double leftValue = 0.0, rightValue = 0.0;
    const bool hasLeft = readValue(leftText, m_locale, leftValue);
    const bool hasRight = readValue(rightText, m_locale, rightValue);
    if (!isFiniteFloat(leftValue) || !isFiniteFloat(rightValue)) {
        reply.status = 400;
        reply.body = QByteArrayLiteral("Refused: the value is out of range");
        return;
    }

    reply.status = 200;
    reply.body = (QLatin1Char('"') + kProgramName + QStringLiteral("\" received: ") + id +
                  QStringLiteral(",  ") + leftText + QStringLiteral(",   ") + rightText)
                     .toUtf8();

    // The reading's values and its processing stay together under the lock, so two readings
    // arriving at once never mix.
    std::lock_guard lock(m_state.ReadingLock);
    core::LatestReading &reading = m_state.reading;
    reading.LeftText = leftText;
    reading.RightText = rightText;
    reading.RssiText = request.parameter(QStringLiteral("rssi"));
    reading.TimeText = request.parameter(QStringLiteral("time"));
    if (hasLeft)
        reading.LeftValue = static_cast<float>(leftValue);
    if (hasRight)
        reading.RightValue = static_cast<float>(rightValue);
    processReading(config.RangeMin, config.RangeMax, reply);
}

// Called with ReadingLock held.
void RequestHandler::processReading(double rangeMin, double rangeMax, HttpReply &reply) {
    m_state.NoDataText.clear();
    if (core::SignalWatch *watch = m_watch.load())
        watch->readingArrived();
    const double left = m_state.reading.LeftValue;
    core::ReadingProcessor *processor = m_processor.load();
    // Written so that NaN (and a NaN bound) counts as out of range.
    const bool inRange = left >= rangeMin && left <= rangeMax;
    if (!processor || !inRange)
        return; // kept in LatestReading only: neither plotted, recorded nor checked
    try {
        processor->PlotAndSave();
    } catch (const std::exception &e) {
        reply.status = 500;
        reply.body = QByteArray(e.what());
    } catch (...) {
        reply.status = 500;
        reply.body = QByteArrayLiteral("Internal Server Error");
    }
}

void RequestHandler::handleFileRequest(const HttpRequest &request,
                                       const IntakeSettings::Snapshot &config, HttpReply &reply) {
    if (config.cbServerLogin &&
        !request.authorization.matches(config.edServerUser, config.edServerPass)) {
        reply.status = 401;
        reply.realm = QStringLiteral("MJPEG-Cam");
        reply.body = authenticationFailedBody();
        return;
    }
    if (auto file = m_webFolder.open(request.document)) {
        reply.status = 200;
        reply.contentType = m_mime.GetMIMEType(file->path);
        reply.file = std::move(file->body);
        return;
    }
    reply.status = 404;
    if (request.method != QLatin1String("GET"))
        reply.body = errorBody(QStringLiteral("Not Found"));
}

} // namespace kelvora::intake
