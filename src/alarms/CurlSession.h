#pragma once
#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <atomic>

namespace kelvora::alarms {

/// One libcurl easy handle for one transfer, with certificate verification on and an
/// optional extra certificate authority (the file named by KELVORA_EXTRA_CA_FILE) trusted in
/// addition to the system's.
class CurlSession {
public:
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    CURL *handle() const { return m_curl; }
    template <typename T> void set(CURLoption option, T value) {
        curl_easy_setopt(m_curl, option, value);
    }
    // Ends the transfer (with an error) soon after `flag` turns true; libcurl looks at it at
    // least once a second, also while it waits for a silent peer.
    void abortWhen(const std::atomic<bool> &flag);
    // Runs the transfer; returns an empty string on success, else the error's text.
    QString perform();

    static constexpr const char *extraCaVariable = "KELVORA_EXTRA_CA_FILE";

private:
    void trustExtraAuthority();

    CURL *m_curl = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
    QByteArray m_caBundle;
};

} // namespace kelvora::alarms
