#pragma once
#include "intake/ServerLimits.h"

#include <QString>

#include <functional>
#include <memory>

struct MHD_Daemon;

namespace kelvora::intake {

struct HttpRequest;
struct HttpReply;
class ConnectionTable;

/// The HTTP listener on libmicrohttpd: one binding (IPv4 address and port), a thread per
/// connection, one request per connection. It turns each request into an HttpRequest, calls
/// the handler on the connection's thread and sends the HttpReply with "Connection: close".
/// A ConnectionTable decides which connections to take and ends those past their deadline.
class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest &, HttpReply &)>;

    explicit HttpServer(Handler handler, ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on `ipv4`:`port`. On failure returns false with the reason in `error` (for a
    // port in use, the system's message) and stays inactive.
    bool start(const QString &ipv4, int port, QString *error = nullptr);
    // Stops listening; waits for the handlers in flight to finish.
    void stop();
    bool isActive() const { return m_daemon != nullptr; }
    // Told of every connection the server takes on (true) and closes (false), on the
    // connection's thread. Set it before start().
    void setConnectionObserver(std::function<void(bool opened)> observer) {
        m_observer = std::move(observer);
    }
    // The message for a failed start: the library's (or the system's) reason, and for a port
    // below 1024 refused for want of rights, what to do about it.
    static QString startFailureText(const QString &ipv4, int port, int error,
                                    const QString &libraryMessage);
    // The port actually bound (useful when started on port 0).
    int boundPort() const;
    const ServerLimits &limits() const { return m_limits; }
    // Open connections, and those from one IPv4 address (dotted text); 0 while stopped.
    std::size_t connectionCount() const;
    std::size_t connectionsFrom(const QString &ipv4) const;

    struct StartLog;

private:
    struct Glue;
    Handler m_handler;
    std::function<void(bool)> m_observer;
    ServerLimits m_limits;
    std::unique_ptr<StartLog> m_log;
    std::unique_ptr<ConnectionTable> m_table; // outlives the daemon that reports to it
    MHD_Daemon *m_daemon = nullptr;
};

} // namespace kelvora::intake
