/*
 * Feeds every byte to the handshake framer and then to the echo framer, collecting what each
 * completes. A message therefore comes out on the byte that ends its stop string, and both framers
 * keep their own partial state across feed calls until reset.
 */
#include "senderconfig/SenderMessageReader.h"

namespace kelvora::senderconfig {

namespace {
const QByteArray kHandshakeStart = QByteArrayLiteral("STARTtest");
const QByteArray kEchoStart = QByteArrayLiteral("START");
} // namespace

SenderMessageReader::SenderMessageReader()
    : m_handshake(kHandshakeStart, QByteArrayLiteral("ENDtest")),
      // "STARTtest" is "START" followed by "test": such a message is the handshake's.
      m_echo(kEchoStart, QByteArrayLiteral("END"), kHandshakeStart.mid(kEchoStart.size())) {}

std::vector<SenderMessageReader::Message> SenderMessageReader::feed(const QByteArray &bytes) {
    std::vector<Message> out;
    for (const char byte : bytes) {
        if (auto handshake = m_handshake.push(byte))
            out.push_back({Kind::Handshake, *handshake});
        if (auto echo = m_echo.push(byte))
            out.push_back({Kind::Echo, *echo});
    }
    return out;
}

void SenderMessageReader::reset() {
    m_handshake.reset();
    m_echo.reset();
}

} // namespace kelvora::senderconfig
