/*
 * Implements the framer as two states over one buffer. While searching, the buffer keeps only the
 * bytes that could still begin the start string. Once the start string is seen, the buffer is
 * cleared and collects content until the stop string, the excluded prefix or the size limit ends
 * it. After each of these the framer searches again.
 */
#include "senderconfig/PacketFramer.h"

namespace kelvora::senderconfig {

PacketFramer::PacketFramer(QByteArray start, QByteArray stop, QByteArray excludedPrefix,
                           int maxContent)
    : m_start(std::move(start)), m_stop(std::move(stop)), m_excluded(std::move(excludedPrefix)),
      m_maxContent(maxContent) {}

void PacketFramer::reset() {
    m_collecting = false;
    m_buffer.clear();
}

std::optional<QByteArray> PacketFramer::push(char byte) {
    m_buffer.append(byte);
    if (!m_collecting) {
        if (m_buffer.endsWith(m_start)) {
            m_collecting = true;
            m_buffer.clear();
        } else if (m_buffer.size() >= m_start.size()) {
            // Keeps the last start.size()-1 bytes: with "START", after five bytes that do not end
            // in it, the last four remain.
            m_buffer.remove(0, m_buffer.size() - (m_start.size() - 1));
        }
        return std::nullopt;
    }
    // The prefix is compared once, when exactly as many content bytes as it has have arrived.
    if (!m_excluded.isEmpty() && m_buffer.size() == m_excluded.size() && m_buffer == m_excluded) {
        reset();
        return std::nullopt;
    }
    if (m_buffer.endsWith(m_stop)) {
        QByteArray content = m_buffer.left(m_buffer.size() - m_stop.size());
        reset();
        return content;
    }
    // With the default limit and "END", content is dropped once the buffer passes 1024 + 3 bytes.
    if (m_buffer.size() > m_maxContent + m_stop.size())
        reset();
    return std::nullopt;
}

} // namespace kelvora::senderconfig
