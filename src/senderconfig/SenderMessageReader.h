#pragma once
#include "senderconfig/PacketFramer.h"

#include <QByteArray>

#include <vector>

namespace kelvora::senderconfig {

/// Reads what the Sender writes on the cable: the handshake it sends when it boots
/// ("STARTtest" ... "ENDtest") and the echo of a stored configuration ("START" ... "END").
/// Both framers watch the whole stream; a handshake is never also taken as an echo.
class SenderMessageReader {
public:
    enum class Kind { Handshake, Echo };
    struct Message {
        Kind kind;
        QByteArray content; // without the start and stop strings
    };

    SenderMessageReader();

    // Returns the messages completed by `bytes`, in the order their stop strings arrived.
    std::vector<Message> feed(const QByteArray &bytes);
    void reset();

private:
    PacketFramer m_handshake;
    PacketFramer m_echo;
};

} // namespace kelvora::senderconfig
