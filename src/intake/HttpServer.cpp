#include "intake/HttpServer.h"

#include "platform/FileSystem.h"

#include "intake/ConnectionTable.h"
#include "intake/HandlerPool.h"
#include "intake/HttpReply.h"
#include "intake/HttpRequest.h"
#include "intake/RequestHandler.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kelvora::intake {

namespace {

// Per request: the URI as it came (MHD hands the handler a decoded copy that stops at a
// decoded NUL, which must not shorten the path silently), and the reply of a handler that ran
// on the pool while the connection was suspended.
struct RequestContext {
    QByteArray rawUri;
    bool headersSeen = false;
    bool handedOff = false;
    HttpReply reply;
};

} // namespace

// Messages the library logs while the daemon starts; the last one explains a failure.
struct HttpServer::StartLog {
    std::mutex mutex;
    bool capturing = false;
    QString last;
};

namespace {

void logMessage(void *cls, const char *format, va_list args) {
    auto &log = *static_cast<HttpServer::StartLog *>(cls);
    std::lock_guard lock(log.mutex);
    if (!log.capturing)
        return; // runtime notices (limits reached, clients gone) are expected under load
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    log.last = QString::fromLocal8Bit(text).trimmed();
}

void *rememberUri(void *, const char *uri, MHD_Connection *) {
    auto *context = new RequestContext;
    context->rawUri = QByteArray(uri ? uri : "");
    return context;
}

void requestCompleted(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode) {
    delete static_cast<RequestContext *>(*context);
    *context = nullptr;
}

MHD_Result collectArgument(void *cls, MHD_ValueKind, const char *key, size_t keySize,
                           const char *value, size_t valueSize) {
    auto *parameters = static_cast<std::vector<std::pair<QString, QString>> *>(cls);
    parameters->emplace_back(QString::fromUtf8(key, static_cast<qsizetype>(keySize)),
                             value ? QString::fromUtf8(value, static_cast<qsizetype>(valueSize))
                                   : QString());
    return MHD_YES;
}

HttpRequest makeRequest(MHD_Connection *connection, const char *method,
                        const RequestContext &context) {
    HttpRequest request;
    request.method = QString::fromLatin1(method);
    QByteArray path = context.rawUri;
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    request.document = QString::fromUtf8(QByteArray::fromPercentEncoding(path));
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &collectArgument,
                                &request.parameters);
    // Read here rather than by the library, which accepts sloppy base64 and cuts the password
    // at a NUL byte.
    request.authorization = BasicAuthorization::parse(
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION));
    return request;
}

MHD_Result sendReply(MHD_Connection *connection, HttpReply &reply) {
    MHD_Response *response = nullptr;
    if (reply.file.isOpen()) {
        const std::uint64_t size = reply.file.size();
        const int fd = reply.file.release();
        response = MHD_create_response_from_fd64(size, fd);
        if (!response)
            platform::closeFile(fd);
    } else {
        response = MHD_create_response_from_buffer(static_cast<size_t>(reply.body.size()),
                                                   reply.body.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                            reply.contentType.toUtf8().constData());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued =
        reply.realm.isEmpty()
            ? MHD_queue_response(connection, static_cast<unsigned>(reply.status), response)
            : MHD_queue_basic_auth_fail_response(connection, reply.realm.toUtf8().constData(),
                                                 response);
    MHD_destroy_response(response);
    return queued;
}

} // namespace

struct HttpServer::Glue {
    static MHD_Result access(void *cls, MHD_Connection *connection, const char *,
                             const char *method, const char *, const char *, size_t *uploadSize,
                             void **context) {
        auto *server = static_cast<HttpServer *>(cls);
        auto *request = static_cast<RequestContext *>(*context);
        if (!request->headersSeen) {
            request->headersSeen = true;
            server->m_table->requestComplete(connection);
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            *uploadSize = 0; // request bodies carry nothing we use
            return MHD_YES;
        }
        if (request->handedOff) // resumed: the pool's handler has written the reply
            return sendReply(connection, request->reply);
        const QLatin1String m(method);
        if (m != QLatin1String("GET") && m != QLatin1String("POST") && m != QLatin1String("HEAD")) {
            request->reply.status = 501;
            request->reply.body = RequestHandler::errorBody(QStringLiteral("Not Implemented"));
            return sendReply(connection, request->reply);
        }
        HttpRequest parsed = makeRequest(connection, method, *request);
        if (!RequestHandler::isDataRequest(parsed)) {
            server->m_handler(parsed, request->reply);
            return sendReply(connection, request->reply);
        }
        if (server->takeInlineTurn(connection)) {
            server->m_handler(parsed, request->reply);
            --server->m_inlineReadings;
            return sendReply(connection, request->reply);
        }
        // This thread serves other connections (or another event thread is already in a
        // reading): the reading, which may wait for ReadingLock and the disk, runs on the pool
        // while the connection is suspended. The library keeps a suspended connection and its
        // context until it is resumed, and stop() resumes every one before the daemon goes.
        request->handedOff = true;
        MHD_suspend_connection(connection);
        server->m_pool->run([server, connection, request, parsed = std::move(parsed)] {
            server->m_handler(parsed, request->reply);
            MHD_resume_connection(connection);
        });
        return MHD_YES;
    }

    static void connectionEvent(void *cls, MHD_Connection *connection, void **,
                                MHD_ConnectionNotificationCode code) {
        auto *server = static_cast<HttpServer *>(cls);
        const bool started = code == MHD_CONNECTION_NOTIFY_STARTED;
        if (started) {
            const MHD_ConnectionInfo *fd =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo *peer =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            server->m_table->opened(connection, fd ? fd->connect_fd : -1,
                                    peer ? ipv4Of(peer->client_addr) : 0);
        } else {
            // The library closes the socket only after this call.
            server->m_table->closed(connection);
        }
        if (server->m_observer)
            server->m_observer(started);
    }

    static MHD_Result admit(void *cls, const sockaddr *address, socklen_t) {
        auto *server = static_cast<HttpServer *>(cls);
        return server->m_table->admit(ipv4Of(address)) ? MHD_YES : MHD_NO;
    }

    static std::uint32_t ipv4Of(const sockaddr *address) {
        if (!address || address->sa_family != AF_INET)
            return 0;
        return ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
    }
};

// A reading answered on its event thread spares the hand-over to the pool and back, two
// wake-ups that each wait for their turn on a busy machine. That is safe while the thread
// serves no other connection (a thread that waits accepts none meanwhile) and while another
// event thread stays free to take new connections.
bool HttpServer::takeInlineTurn(const void *connection) {
    if (!m_table->aloneOnThisThread(connection))
        return false;
    int running = m_inlineReadings.load();
    const int allowed = static_cast<int>(m_limits.eventThreads) - 1;
    while (running < allowed)
        if (m_inlineReadings.compare_exchange_weak(running, running + 1))
            return true;
    return false;
}

HttpServer::HttpServer(Handler handler, ServerLimits limits)
    : m_handler(std::move(handler)), m_limits(limits), m_log(std::make_unique<StartLog>()) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::start(const QString &ipv4, int port, QString *error) {
    stop();
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (port < 0 || port > 65535)
        return fail(QStringLiteral("Port %1 is not in the range 0 to 65535.").arg(port));
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, ipv4.toLatin1().constData(), &address.sin_addr) != 1)
        return fail(QStringLiteral("%1 is not a valid IPv4 address.").arg(ipv4));

    StartLog &log = *m_log;
    std::unique_lock lock(log.mutex);
    log.capturing = true;
    log.last.clear();
    lock.unlock();
    errno = 0;
    m_table = std::make_unique<ConnectionTable>(m_limits);
    m_pool = std::make_unique<HandlerPool>(m_limits.handlerThreads);
    // A few event threads that live as long as the daemon: each waits in epoll and wakes at
    // once for a new connection, where a thread started per connection waits for its first
    // turn behind whatever keeps the processor busy. The table caps connections per address;
    // the library's own caps stay as a backstop (it divides the total among its threads).
    m_daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
            MHD_USE_ERROR_LOG,
        static_cast<uint16_t>(port), &Glue::admit, this, &Glue::access, this,
        MHD_OPTION_THREAD_POOL_SIZE, m_limits.eventThreads > 1 ? m_limits.eventThreads : 0u,
        MHD_OPTION_EXTERNAL_LOGGER, &logMessage, m_log.get(), MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_CONNECTION_LIMIT, m_limits.connectionLimit, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        m_limits.perAddressLimit, MHD_OPTION_CONNECTION_TIMEOUT, m_limits.timeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_limits.connectionMemory, MHD_OPTION_THREAD_STACK_SIZE,
        m_limits.threadStackBytes, MHD_OPTION_URI_LOG_CALLBACK, &rememberUri, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &requestCompleted, nullptr, MHD_OPTION_NOTIFY_CONNECTION,
        &Glue::connectionEvent, this, MHD_OPTION_END);
    const int savedErrno = errno;
    lock.lock();
    log.capturing = false;
    const QString message = log.last;
    lock.unlock();
    if (m_daemon)
        return true;
    m_pool.reset();
    m_table.reset();
    return fail(startFailureText(ipv4, port, savedErrno, message));
}

QString HttpServer::startFailureText(const QString &ipv4, int port, int error,
                                     const QString &libraryMessage) {
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    QString text = libraryMessage;
    if (text.isEmpty())
        text = QStringLiteral("Could not bind socket on %1:%2. %3")
                   .arg(ipv4)
                   .arg(port)
                   .arg(QString::fromLocal8Bit(std::strerror(error ? error : EINVAL)));
    // The default port 80 is one of these: say why a normal user cannot have it.
    if (port > 0 && port < 1024 && (error == EACCES || text.contains(denied)))
        text += QStringLiteral("\n\nOn Linux, ports below 1024 need extra rights (root, or the "
                               "CAP_NET_BIND_SERVICE capability). Choose a port such as 8080 "
                               "and start the server again.");
    return text;
}

void HttpServer::stop() {
    // The library must not be stopped with a connection suspended: the pool first runs every
    // handler handed to it, each resuming its connection (one handed over meanwhile runs on
    // its event thread), and only then does the daemon go.
    if (m_pool)
        m_pool->finish();
    if (m_daemon) {
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
    }
    m_pool.reset();
    m_table.reset();
}

std::size_t HttpServer::connectionCount() const {
    return m_table ? m_table->size() : 0;
}

std::size_t HttpServer::connectionsFrom(const QString &ipv4) const {
    in_addr address{};
    if (!m_table || ::inet_pton(AF_INET, ipv4.toLatin1().constData(), &address) != 1)
        return 0;
    return m_table->countFrom(ntohl(address.s_addr));
}

int HttpServer::boundPort() const {
    if (!m_daemon)
        return 0;
    const MHD_DaemonInfo *info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}

} // namespace kelvora::intake
