/*
 * Moves and frees the file descriptor a FileBody owns, so that only one owner ever closes it.
 */
#include "intake/HttpReply.h"

#include "platform/FileSystem.h"

namespace kelvora::intake {

FileBody &FileBody::operator=(FileBody &&other) noexcept {
    if (this != &other) {
        // Closes any descriptor this body held before taking the other's.
        reset();
        m_fd = other.m_fd;
        m_size = other.m_size;
        other.m_fd = -1;
        other.m_size = 0;
    }
    return *this;
}

int FileBody::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileBody::reset() {
    if (m_fd >= 0)
        platform::closeFile(m_fd);
    m_fd = -1;
    m_size = 0;
}

} // namespace kelvora::intake
