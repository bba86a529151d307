#pragma once
#include "intake/ServerLimits.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct MHD_Daemon;

namespace kelvora::intake {

struct HttpRequest;
struct HttpReply;
class ConnectionTable;
class HandlerPool;

/// The HTTP listener on libmicrohttpd: one binding (IPv4 address and port), a few event
/// threads that serve all connections, one request per connection. It turns each request
/// into an HttpRequest, calls the handler and sends the HttpReply with "Connection: close".
/// A data request (which may wait for ReadingLock and the disk) runs on its event thread only
/// when that keeps no other client waiting, else on a HandlerPool thread while its connection
/// is suspended; every other request runs on its event thread. A ConnectionTable
/// decides which connections to take and ends those past their deadline.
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
    // Told of every connection the server takes on (true) and closes (false), on an event
    // thread. Set it before start().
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
    bool takeInlineTurn(const void *connection);
    Handler m_handler;
    std::function<void(bool)> m_observer;
    ServerLimits m_limits;
    std::unique_ptr<StartLog> m_log;
    std::unique_ptr<ConnectionTable> m_table; // outlives the daemon that reports to it
    std::unique_ptr<HandlerPool> m_pool;      // the same
    std::atomic<int> m_inlineReadings{0};     // data requests running on an event thread
    MHD_Daemon *m_daemon = nullptr;
};

} // namespace kelvora::intake
