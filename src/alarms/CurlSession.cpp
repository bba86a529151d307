/*
 * Wraps one libcurl easy handle. The constructor turns on certificate checks and adds an extra
 * authority when one is named; abortWhen ties a progress callback to an atomic flag; perform turns
 * the result into an error text.
 */
#include "alarms/CurlSession.h"

#include <QFile>

namespace kelvora::alarms {

CurlSession::CurlSession() {
    m_curl = curl_easy_init();
    set(CURLOPT_ERRORBUFFER, m_error);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    trustExtraAuthority();
}

CurlSession::~CurlSession() {
    curl_easy_cleanup(m_curl);
}

void CurlSession::trustExtraAuthority() {
    const QString extra = qEnvironmentVariable(extraCaVariable);
    if (extra.isEmpty())
        return;
    QFile extraFile(extra);
    if (!extraFile.open(QIODevice::ReadOnly))
        return;
    // A CA blob replaces the default bundle, so carry the system's authorities along.
    const char *systemBundle = nullptr;
    // CURLINFO_CAINFO gives the default bundle's path; when that path is unknown or unreadable,
    // the blob holds only the extra file's certificates.
    if (curl_easy_getinfo(m_curl, CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle) {
        QFile system(QString::fromLocal8Bit(systemBundle));
        if (system.open(QIODevice::ReadOnly))
            m_caBundle = system.readAll() + '\n';
    }
    m_caBundle += extraFile.readAll();
    // CURL_BLOB_NOCOPY makes libcurl read m_caBundle in place, so that member must stay unchanged
    // while the handle lives.
    curl_blob blob{m_caBundle.data(), size_t(m_caBundle.size()), CURL_BLOB_NOCOPY};
    curl_easy_setopt(m_curl, CURLOPT_CAINFO_BLOB, &blob);
}

namespace {
// A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int abortIfSet(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}
} // namespace

void CurlSession::abortWhen(const std::atomic<bool> &flag) {
    set(CURLOPT_XFERINFOFUNCTION, &abortIfSet);
    set(CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(&flag));
    set(CURLOPT_NOPROGRESS, 0L);
}

QString CurlSession::perform() {
    // Cleared first, so that a failure without details shows no text left over from an earlier
    // transfer.
    m_error[0] = '\0';
    const CURLcode code = curl_easy_perform(m_curl);
    if (code == CURLE_OK)
        return {};
    const QString detail = QString::fromUtf8(m_error).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

} // namespace kelvora::alarms
