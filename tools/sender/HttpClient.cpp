/*
 * Sends single HTTP requests through libcurl and supplies two small helpers for tests, a free
 * loopback port and a percent-encoder. httpRequest builds a fresh easy handle for each call, so
 * calls share no connection state and can run from several threads. Two callbacks fill the
 * HttpResult while curl_easy_perform runs: one appends the body, the other files each header under
 * a lower-case name. The global libcurl setup runs once per process, before the first handle is
 * made, and each handle and header list is freed before the result is returned.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace kelvora::sender {

namespace {
void initCurl() {
    static std::once_flag once;
    // The global init runs once even when several threads make their first request at the same
    // moment.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning the full byte count tells libcurl that all data was taken; any other count would make
// it abort the transfer.
size_t appendBody(char *data, size_t size, size_t count, void *out) {
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

// Lines without a colon, such as the status line and the blank line that ends the headers, are
// skipped. "Content-Type:  text/plain\r\n" becomes "content-type" = "text/plain", and a repeated
// name keeps only its last value.
size_t appendHeader(char *data, size_t size, size_t count, void *out) {
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        // A value of only blanks leaves first at npos and is stored as an empty string.
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        (*static_cast<std::map<std::string, std::string> *>(out))[name] = value;
    }
    return size * count;
}
} // namespace

HttpResult httpRequest(const std::string &url, const HttpOptions &options) {
    initCurl();
    HttpResult result;
    CURL *curl = curl_easy_init();
    if (!curl) {
        result.error = "curl_easy_init failed";
        return result;
    }
    // "Connection: close" always goes first; the caller's lines follow in their given order.
    curl_slist *headers = curl_slist_append(nullptr, "Connection: close");
    for (const std::string &line : options.headers)
        headers = curl_slist_append(headers, line.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // No connection is kept for later requests, no signals are used, which keeps timeouts usable
    // from the worker threads of a load run, and any proxy from the environment is bypassed.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &appendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    // HEAD asks for no body, POST passes an explicit size so that the body's bytes are sent
    // exactly, GET is the default, and any other method text is sent as a custom request verb.
    if (options.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (options.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(options.body.size()));
    } else if (options.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    }
    if (!options.userPassword.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERPWD, options.userPassword.c_str());
    }
    // The "host!" prefix makes libcurl read the value as a local address, not an interface name;
    // source is declared outside the if so its text stays alive through curl_easy_perform.
    const std::string source = "host!" + options.sourceAddress;
    if (!options.sourceAddress.empty())
        curl_easy_setopt(curl, CURLOPT_INTERFACE, source.c_str());
    const CURLcode code = curl_easy_perform(curl);
    // ok means only that a reply arrived; a 404 or 500 also gives ok with that status.
    if (code == CURLE_OK) {
        result.ok = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &result.seconds);
    } else {
        result.error = curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0;
    ::close(fd);
    return ok ? ntohs(a.sin_port) : 0;
}

// Letters, digits and - . _ ~ pass unchanged, and every other byte becomes %XX in upper-case hex:
// "21,50" gives "21%2C50", and each byte of a multi-byte character is encoded on its own.
std::string urlEncode(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace kelvora::sender
