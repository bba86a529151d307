// The Sender's byte stream cut into handshakes and echoes, and the record's byte form.
#include "core/Settings.h"
#include "senderconfig/ConfigRecord.h"
#include "senderconfig/SenderMessageReader.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelvora::senderconfig;
using Kind = SenderMessageReader::Kind;

namespace {

struct StreamCase {
    const char *name;
    QByteArray stream;
    std::vector<std::pair<Kind, QByteArray>> expected;
};

// Feeds the stream to a fresh reader in slices of pieceSize bytes and collects the kind and
// content of every message in arrival order. The last slice may be shorter, since mid stops at the
// end of the stream.
std::vector<std::pair<Kind, QByteArray>> readAll(const QByteArray &stream, int pieceSize) {
    SenderMessageReader reader;
    std::vector<std::pair<Kind, QByteArray>> out;
    for (int i = 0; i < stream.size(); i += pieceSize)
        for (const auto &m : reader.feed(stream.mid(i, pieceSize)))
            out.emplace_back(m.kind, m.content);
    return out;
}

class StreamCases : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamCases, SameMessagesWhateverTheReadSizes) {
    const StreamCase &c = GetParam();
    // Sizes 1 to 7 split the START and END markers across reads, and 1000 delivers each stream in
    // one piece.
    for (int piece : {1, 2, 3, 7, 1000})
        EXPECT_EQ(readAll(c.stream, piece), c.expected) << "read size " << piece;
}

// Seven fields separated by 0x01, with no end byte. The literal is split after each \x01 that is
// followed by a digit, because the hex escape would otherwise take in that digit.
const QByteArray kEcho = QByteArrayLiteral("192.168.1.20:80\x01Home\x01pw\x01"
                                           "Fridge\x01"
                                           "5\x01"
                                           "10\x01"
                                           "5");

// A handshake is framed by STARTtest and ENDtest, and an echo by START and END. The markers are
// case-sensitive and bytes outside a frame are ignored. The first END closes an echo, a broken
// START such as STARSTART still lets the real one be found, and a frame that is never closed
// yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Framing, StreamCases,
    ::testing::Values(
        StreamCase{
            "HandshakeIsOnlyAHandshake", "STARTtestCheckENDtest", {{Kind::Handshake, "Check"}}},
        StreamCase{"EmptyHandshake", "STARTtestENDtest", {{Kind::Handshake, ""}}},
        StreamCase{"EchoWithBootChatterAround",
                   "\r\nets Jan  8 2013,rst cause:2\r\nSTART" + kEcho + "END\r\ntail",
                   {{Kind::Echo, kEcho}}},
        StreamCase{"HandshakeThenEchoInOrder",
                   "noiseSTARTtestxENDtestgarbageSTART" + kEcho + "END",
                   {{Kind::Handshake, "x"}, {Kind::Echo, kEcho}}},
        StreamCase{"StopStringsAreCaseSensitive",
                   "startAend STARTtestAendtestENDtest STARTbEnDcEND",
                   {{Kind::Handshake, "Aendtest"}, {Kind::Echo, "bEnDc"}}},
        StreamCase{"FirstStopStringEndsTheEcho", "STARTaENDbEND", {{Kind::Echo, "a"}}},
        StreamCase{"NearMissStartsAreSkipped", "STARSTARTaEND", {{Kind::Echo, "a"}}},
        StreamCase{"UnfinishedMessageDeliversNothing", "STARTtestabcENDtesSTARTabc", {}}),
    [](const auto &param) { return std::string(param.param.name); });

// After 100000 bytes with no END, the reader drops the open message, and a later complete frame is
// still read.
TEST(Framing, RunawayMessageIsDroppedAndTheNextOneStillArrives) {
    SenderMessageReader reader;
    EXPECT_TRUE(reader.feed("START" + QByteArray(100000, 'x')).empty());
    const auto after = reader.feed("STARTokEND");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].content, "ok");
}

// The same seven fields as kEcho, in ConfigRecord's field order.
ConfigRecord sampleRecord() {
    ConfigRecord r;
    r.fields = {"192.168.1.20:80", "Home", "pw", "Fridge", "5", "10", "5"};
    return r;
}

// toBytes joins the fields with 0x01 and ends with a single 0x02. fieldWithFramingByte returns -1
// when no field holds a framing byte, and otherwise the index of the field that does.
TEST(Record, SixSeparatorsAndOneEndByte) {
    EXPECT_EQ(sampleRecord().toBytes(), kEcho + '\x02');
    ConfigRecord bad = sampleRecord();
    EXPECT_EQ(bad.fieldWithFramingByte(), -1);
    bad.fields[ConfigRecord::Ssid] = QStringLiteral("Ho\x02me");
    EXPECT_EQ(bad.fieldWithFramingByte(), ConfigRecord::Ssid);
}

TEST(Record, FromSettingsUsesTheBoxesAsTheySendThem) {
    kelvora::core::Settings s;
    s.set(kelvora::core::Key::edComputerIP, QStringLiteral("10.0.0.7"));
    s.set(kelvora::core::Key::edServerPort, QStringLiteral("8080"));
    s.set(kelvora::core::Key::edSSID, QStringLiteral("Net"));
    s.set(kelvora::core::Key::edRouterPassword, QStringLiteral("secret"));
    s.set(kelvora::core::Key::edESPid, QStringLiteral("Fridge"));
    s.set(kelvora::core::Key::spTimeout, 300);
    s.set(kelvora::core::Key::cbRes, 0);
    s.set(kelvora::core::Key::spSample, 60);
    // The field order is address:port, SSID, password, ID, timeout, the cbRes value and the sample
    // interval; cbRes 0 goes out as 9.
    EXPECT_EQ(ConfigRecord::fromSettings(s).toBytes(),
              QByteArray("10.0.0.7:8080\x01Net\x01secret\x01"
                         "Fridge\x01"
                         "300\x01"
                         "9\x01"
                         "60\x02"));
    // Values outside the boxes' ranges (a hand-edited Settings file) go as the boxes show them.
    s.set(kelvora::core::Key::spTimeout, 1);
    s.set(kelvora::core::Key::spSample, 99);
    const ConfigRecord clamped = ConfigRecord::fromSettings(s);
    // Timeout 1 goes out as 5 and sample 99 as 60, the limits of the boxes.
    EXPECT_EQ(clamped.fields[ConfigRecord::Timeout], "5");
    EXPECT_EQ(clamped.fields[ConfigRecord::SampleInterval], "60");
}

struct EchoCase {
    const char *name;
    QByteArray echo;
    int pieces;
    int firstMismatch;
    bool matches;
};

class EchoCases : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoCases, ComparedFieldByField) {
    const EchoCase &c = GetParam();
    // The echo is split on 0x01 with empty pieces dropped, and each piece is compared with the
    // record field at the same index.
    const EchoCheck check = EchoCheck::compare(c.echo, sampleRecord());
    EXPECT_EQ(check.pieces.size(), c.pieces);
    EXPECT_EQ(check.firstMismatch, c.firstMismatch);
    EXPECT_EQ(check.matches(), c.matches);
}

// firstMismatch is the first differing index. When the pieces run out it is the piece count, so
// six pieces give 6 and none give 0, and it is -1 when every record field matched. An eighth piece
// keeps -1, but matches() is still false. The comparison is case-sensitive, and a missing piece
// shifts the rest, so the mismatch appears at its index. The TimeoutDiffers literal is split so
// that \x01 does not swallow the digit.
INSTANTIATE_TEST_SUITE_P(
    Echo, EchoCases,
    ::testing::Values(
        EchoCase{"Same", kEcho, 7, -1, true},
        EchoCase{"EmptyPiecesDropped", "\x01" + kEcho + "\x01\x01", 7, -1, true},
        EchoCase{"PasswordCaseDiffers", QByteArray(kEcho).replace("pw", "PW"), 7, 2, false},
        EchoCase{"TimeoutDiffers",
                 QByteArray(kEcho).replace("\x01"
                                           "5\x01",
                                           "\x01"
                                           "6\x01"),
                 7, 4, false},
        EchoCase{"SixPiecesMissTheLast", kEcho.left(kEcho.lastIndexOf('\x01')), 6, 6, false},
        EchoCase{"PieceLeftOutShiftsTheRest", QByteArray(kEcho).replace("Home\x01", ""), 6, 1,
                 false},
        // Seven good pieces and an eighth: the Sender did not store what was sent.
        EchoCase{"EighthPieceIsNoMatch", kEcho + "\x01more", 8, -1, false},
        EchoCase{"Nothing", "", 0, 0, false}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
