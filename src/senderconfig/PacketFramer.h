#pragma once
#include <QByteArray>

#include <optional>

namespace kelvora::senderconfig {

/// Cuts a byte stream into messages between a start and a stop string. Bytes before a start
/// string are discarded; the bytes between the start and the first following stop string are
/// handed out without the two strings. Fed one byte at a time, so that several framers
/// watching the same stream deliver in the order their stop strings arrive.
class PacketFramer {
public:
    // `excludedPrefix`: a message whose content begins with it belongs to another framer
    // (the handshake "STARTtest" also begins with the echo's "START") and is dropped.
    // `maxContent`: a message that grows past it without a stop string is dropped, so that
    // a stream of noise cannot grow the buffer without bound.
    PacketFramer(QByteArray start, QByteArray stop, QByteArray excludedPrefix = {},
                 int maxContent = 1024);

    // Takes the next byte; returns a message when this byte completes its stop string.
    std::optional<QByteArray> push(char byte);
    void reset();

private:
    QByteArray m_start;
    QByteArray m_stop;
    QByteArray m_excluded;
    int m_maxContent;
    bool m_collecting = false;
    QByteArray m_buffer; // the tail that may begin a start string, or the content so far
};

} // namespace kelvora::senderconfig
