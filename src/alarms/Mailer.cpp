/*
 * Sends alarm e-mails through libcurl's SMTP. sendMail locks out concurrent sends and builds a
 * MailMessage from the current Settings and the clock. send then sets up one CurlSession with the
 * URL, limits, login and envelope, and streams the MIME text through readUpload. The status line
 * is updated before and after each send; PostEmail latches only on success, and postEmailAsync
 * runs the same path on a one-thread pool.
 */
#include "alarms/Mailer.h"

#include "core/LocaleFormat.h"

#include "alarms/AlertFormat.h"
#include "alarms/CurlSession.h"
#include "alarms/MailMessage.h"
#include "core/Settings.h"

#include <cstring>

namespace kelvora::alarms {

namespace {

struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

// libcurl's read callback copies up to size*count bytes of what is left and advances pos;
// returning 0 at the end finishes the upload.
size_t readUpload(char *buffer, size_t size, size_t count, void *user) {
    auto *upload = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(upload->data.size() - upload->pos));
    std::memcpy(buffer, upload->data.constData() + upload->pos, n);
    upload->pos += qsizetype(n);
    return n;
}

struct CurlList {
    curl_slist *list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    // curl_slist_append copies the text, so the temporary UTF-8 bytes may go.
    void append(const QString &s) { list = curl_slist_append(list, s.toUtf8().constData()); }
};

} // namespace

Mailer::Mailer(core::Settings &settings, AlarmLatches &latches, const core::Clock &clock,
               QLocale locale, QObject *parent)
    : QObject(parent), m_settings(settings), m_latches(latches), m_clock(clock),
      m_locale(std::move(locale)) {
    // A single thread, so asynchronous sends run one at a time.
    m_pool.setMaxThreadCount(1);
}

Mailer::~Mailer() {
    // Pooled sends use this object, so they must end before it does.
    m_pool.waitForDone();
}

void Mailer::PostEmail(const QString &text) {
    if (sendMail(text))
        m_latches.mailSent(text);
}

bool Mailer::sendMail(const QString &text) {
    // Serialises sends from the alarm engine and from the pool's thread; a second caller waits
    // until the first send ends.
    std::lock_guard lock(m_sendMutex);
    const QDateTime now = m_clock.now();
    MailMessage message;
    // Addresses and subject are read from the Settings on every send, so a change there applies to
    // the next mail.
    message.from = MailMessage::bareAddress(m_settings.edMailFrom());
    MailMessage::parseAddressList(m_settings.edMailTo(), message.recipients, message.toItems);
    message.subject = m_settings.edMailSubject();
    message.body = AlertFormat::mailTimeLine(now, m_locale) + u'\n' + text;

    setStatus(QStringLiteral("Sending email..."), false);
    const QString error = send(message, now);
    if (!error.isEmpty()) {
        setStatus(error, true);
        return false;
    }
    setStatus(QStringLiteral("Email sent."), false);
    return true;
}

QString Mailer::send(const MailMessage &message, const QDateTime &now) {
    const QString portText = m_settings.edMailPort();
    bool ok = false;
    const long port = portText.trimmed().toLong(&ok);
    // A bad port fails before any connection: " 465" parses as 465 after trimming, but "465a"
    // returns the not-an-integer text.
    if (!ok)
        return core::notAnIntegerText(portText);

    // Once closing, no session is opened; a send already running ends through abortWhen.
    if (m_aborted)
        return QStringLiteral("Not sent: Kelvora is closing.");
    CurlSession curl;
    curl.abortWhen(m_aborted);
    const bool tls = m_settings.cbUseSSL();
    const QByteArray url = ((tls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) +
                            m_settings.edMailServer().trimmed())
                               .toUtf8();
    curl.set(CURLOPT_URL, url.constData());
    curl.set(CURLOPT_PORT, port);
    curl.set(CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectMs);
    curl.set(CURLOPT_SERVER_RESPONSE_TIMEOUT, m_limits.replySeconds);
    curl.set(CURLOPT_TIMEOUT_MS, m_limits.totalMs);

    const QByteArray user = m_settings.edMailUsername().toUtf8();
    const QByteArray password = m_settings.edMailPassword().toUtf8();
    if (m_settings.cbLogin()) {
        curl.set(CURLOPT_USERNAME, user.constData());
        curl.set(CURLOPT_PASSWORD, password.constData());
        curl.set(CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    // SMTP envelope addresses go in angle brackets.
    const QByteArray from = ('<' + message.from + '>').toUtf8();
    curl.set(CURLOPT_MAIL_FROM, from.constData());
    CurlList recipients;
    for (const QString &address : message.recipients)
        recipients.append(u'<' + address + u'>');
    curl.set(CURLOPT_MAIL_RCPT, recipients.list);

    // upload lives in this frame, and READDATA points at it until perform returns.
    Upload upload{message.mimeText(now)};
    curl.set(CURLOPT_READFUNCTION, &readUpload);
    curl.set(CURLOPT_READDATA, &upload);
    // UPLOAD makes libcurl send what readUpload hands out as the message data.
    curl.set(CURLOPT_UPLOAD, 1L);
    curl.set(CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    return curl.perform(); // the session ends with the handle, connected or not
}

void Mailer::postEmailAsync(const QString &text) {
    // text is captured by value for the pool thread; finished is emitted from that thread after
    // the send, whether it succeeded or failed.
    m_pool.start([this, text] {
        PostEmail(text);
        emit finished();
    });
}

void Mailer::clearStatus() {
    setStatus(QString(), false);
}

void Mailer::setStatus(const QString &text, bool error) {
    {
        std::lock_guard lock(m_statusMutex);
        m_status = text;
    }
    // Emitted outside the lock and on the sending thread, so receivers living on another thread
    // get it queued.
    emit statusChanged(text, error);
}

QString Mailer::status() const {
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

} // namespace kelvora::alarms
