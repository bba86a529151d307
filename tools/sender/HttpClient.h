#pragma once
#include <map>
#include <string>
#include <vector>

namespace kelvora::sender {

struct HttpOptions {
    std::string method = "GET";       // GET, HEAD or POST
    std::string body;                 // sent with POST
    std::string userPassword;         // "user:password" for Basic authorization
    std::vector<std::string> headers; // further header lines as sent, e.g. "Authorization: ..."
    std::string sourceAddress;        // local address to connect from, e.g. "127.0.0.2"
    long timeoutMs = 10000;
};

struct HttpResult {
    bool ok = false; // a reply arrived
    std::string error;
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // names in lower case
    double seconds = 0.0;                       // from connect to the end of the reply
};

// One HTTP/1.1 request on a connection of its own ("Connection: close"). The path is sent as
// written (no "." or ".." folding), so tests can send exactly what a hostile client would.
HttpResult httpRequest(const std::string &url, const HttpOptions &options = {});

// A TCP port on 127.0.0.1 that is free at the moment of the call (for tests and benchmarks).
int freeLoopbackPort();

// Percent-encodes a query value.
std::string urlEncode(const std::string &text);

} // namespace kelvora::sender
