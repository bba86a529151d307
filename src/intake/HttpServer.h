#pragma once
#include <QString>

#include <functional>
#include <memory>

struct MHD_Daemon;

namespace kelvora::intake {

struct HttpRequest;
struct HttpReply;

/// Limits that keep idle, slow or greedy clients from starving the Sender. A connection is one
/// thread; the Sender needs one connection for a few milliseconds per sample interval.
struct ServerLimits {
    // Total connections; beyond it new ones are closed at once. Far above what browsers on a
    // home network open, so a few hundred stuck connections still leave room for the Sender.
    unsigned connectionLimit = 512;
    // Connections from one address: a browser opens about six, so one misbehaving host cannot
    // take more than a small share of the total.
    unsigned perAddressLimit = 32;
    // Seconds without any traffic after which a connection is dropped.
    unsigned timeoutSeconds = 15;
    // Bytes per connection for the request line, headers and reply headers.
    std::size_t connectionMemory = 32 * 1024;
    // Stack of each connection thread. The system's 8 MiB default is too big for the C
    // library to keep freed stacks for reuse, so every connection paid for mapping a fresh
    // one (a third of the throughput). 512 KiB is ample for the reading path (chart, data
    // file, e-mail over TLS) and is what some systems give every secondary thread.
    std::size_t threadStackBytes = 512 * 1024;
};

/// The HTTP listener on libmicrohttpd: one binding (IPv4 address and port), a thread per
/// connection, one request per connection. It turns each request into an HttpRequest, calls
/// the handler on the connection's thread and sends the HttpReply with "Connection: close".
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
    // The port actually bound (useful when started on port 0).
    int boundPort() const;
    const ServerLimits &limits() const { return m_limits; }

    struct StartLog;

private:
    struct Glue;
    Handler m_handler;
    std::function<void(bool)> m_observer;
    ServerLimits m_limits;
    std::unique_ptr<StartLog> m_log;
    MHD_Daemon *m_daemon = nullptr;
};

} // namespace kelvora::intake
