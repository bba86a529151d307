#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kelvora::intake {

/// An open file handed from the handler to the server, which sends and then closes it.
class FileBody {
public:
    FileBody() = default;
    FileBody(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    FileBody(FileBody &&other) noexcept { *this = std::move(other); }
    FileBody &operator=(FileBody &&other) noexcept;
    FileBody(const FileBody &) = delete;
    FileBody &operator=(const FileBody &) = delete;
    ~FileBody() { reset(); }

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }
    // Gives up ownership of the descriptor (the server's response closes it).
    int release();
    void reset();

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

/// What the handler sets in a reply; the server adapter writes it.
struct HttpReply {
    int status = 200;
    QString contentType = QStringLiteral("text/html");
    QByteArray body;
    QString realm; // when set: 401 with WWW-Authenticate: Basic realm="<realm>"
    FileBody file; // when open, sent instead of `body`
};

} // namespace kelvora::intake
