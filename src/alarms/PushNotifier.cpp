/*
 * Posts push notifications through libcurl and keeps the service's reply for the panel.
 * SendNotification locks out concurrent sends, checks the key, builds the form fields and calls
 * post. post returns the reply bytes or throws. showReply splits the reply into the four labels
 * and the remaining-notifications text, and emits both; sendAsync runs the same path on a
 * one-thread pool and turns exceptions into failed().
 */
#include "alarms/PushNotifier.h"

#include "alarms/AlertFormat.h"
#include "alarms/CurlSession.h"
#include "alarms/PushRequest.h"
#include "core/Settings.h"

#include <stdexcept>

namespace kelvora::alarms {

namespace {

// libcurl's write callback appends each reply chunk; returning the full count tells libcurl every
// byte was taken.
size_t collect(char *data, size_t size, size_t count, void *user) {
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

PushNotifier::PushNotifier(core::Settings &settings, const core::Clock &clock, QLocale locale,
                           QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_locale(std::move(locale)) {
    m_pool.setMaxThreadCount(1);
    // The remaining-notifications text persists through its setting, written on our thread.
    connect(
        this, &PushNotifier::remainingChanged, this,
        [this](const QString &text) { m_settings.set(core::Key::PushRemaining, text); },
        Qt::QueuedConnection);
}

PushNotifier::~PushNotifier() {
    m_pool.waitForDone();
}

bool PushNotifier::keyValid() const {
    // Only the length is tested: 19 characters fails, 20 passes.
    return m_settings.edUserKey().size() >= minimumKeyLength;
}

void PushNotifier::SendNotification(const QString &message, const QString &icon) {
    std::lock_guard lock(m_sendMutex);
    // A short key ends the send quietly, with no exception and no reply shown.
    if (!keyValid())
        return;
    PushRequest::Fields fields;
    fields.device = m_settings.edDeviceID();
    fields.title = AlertFormat::pushTitle(m_clock.now(), m_locale);
    fields.message = message;
    fields.key = m_settings.edUserKey();
    fields.icon = icon;
    showReply(QString::fromUtf8(post(PushRequest::body(fields))));
}

QByteArray PushNotifier::post(const QByteArray &body) {
    // Once closing, nothing is opened; a post already running ends through abortWhen.
    if (m_aborted)
        throw std::runtime_error("Not sent: Kelvora is closing.");
    const QByteArray url = m_settings.PushUrl().toUtf8();
    CurlSession curl;
    curl.abortWhen(m_aborted);
    curl.set(CURLOPT_URL, url.constData());
    curl.set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl.set(CURLOPT_POST, 1L);
    // CURLOPT_POSTFIELDS does not copy, so body must outlive perform, which it does as the
    // caller's argument.
    curl.set(CURLOPT_POSTFIELDS, body.constData());
    curl.set(CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_slist *headers =
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl.set(CURLOPT_HTTPHEADER, headers);
    curl.set(CURLOPT_USERAGENT, "Kelvora/1.2");
    // An HTTP status of 400 or above fails the transfer instead of returning the error page as a
    // reply.
    curl.set(CURLOPT_FAILONERROR, 1L);
    // Sends are serialised: a silent service must not hold back the ones queued after it.
    curl.set(CURLOPT_CONNECTTIMEOUT_MS, m_connectMs.load());
    curl.set(CURLOPT_TIMEOUT_MS, m_totalMs.load());
    QByteArray reply;
    curl.set(CURLOPT_WRITEFUNCTION, &collect);
    curl.set(CURLOPT_WRITEDATA, &reply);
    const QString error = curl.perform();
    // Freed only after perform, since the handle reads the list during the transfer; perform
    // returns rather than throws, so this line is always reached.
    curl_slist_free_all(headers);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return reply;
}

void PushNotifier::showReply(const QString &reply) {
    const QStringList parts = PushRequest::splitReply(reply);
    // Labels are filled in order; a short reply leaves the rest as they were and fails.
    for (int i = 0; i < 4; ++i) {
        // Example: a reply of three parts updates labels 0 to 2, keeps label 3, emits the panel
        // and throws.
        if (i >= parts.size()) {
            emit replyLabelsChanged(replyLabels());
            throw std::runtime_error(QStringLiteral("Unexpected reply from the push service: %1")
                                         .arg(reply)
                                         .toStdString());
        }
        setReplyLabel(i, parts[i]);
    }
    emit replyLabelsChanged(replyLabels());
    // The third part of the reply carries what becomes the remaining-notifications text.
    emit remainingChanged(PushRequest::remainingText(parts[2]));
}

void PushNotifier::setReplyLabel(int index, const QString &text) {
    std::lock_guard lock(m_labelMutex);
    m_labels[index] = text;
}

QStringList PushNotifier::replyLabels() const {
    std::lock_guard lock(m_labelMutex);
    return m_labels;
}

void PushNotifier::sendAsync(const QString &message, const QString &icon) {
    m_pool.start([this, message, icon] {
        try {
            SendNotification(message, icon);
        } catch (const std::exception &e) {
            emit failed(QString::fromUtf8(e.what()));
        }
        emit finished();
    });
}

bool PushNotifier::btnNotificationTestClick() {
    // Checked before queueing, so the button learns at once that nothing was sent.
    if (!keyValid())
        return false;
    sendAsync(QStringLiteral("Test message from Kelvora."), m_settings.TestIcon());
    return true;
}

void PushNotifier::clearReply() {
    {
        std::lock_guard lock(m_labelMutex);
        // Emptied under the lock; the signal then carries a fresh copy taken through replyLabels.
        for (QString &label : m_labels)
            label.clear();
    }
    emit replyLabelsChanged(replyLabels());
}

} // namespace kelvora::alarms
