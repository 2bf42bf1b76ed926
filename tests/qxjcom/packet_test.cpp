// Packet bytes and board points against the packets GNU Go sent and accepted on the wire.
#include <gtest/gtest.h>

#include <vector>

#include "gmp_packet.h"

namespace {

using qxj::gmp::Command;
using qxj::gmp::MoveWhiteBit;
using qxj::gmp::Packet;
using qxj::gmp::PacketBytes;

// Each row is used in both directions: the packet must encode to exactly these bytes, and the
// bytes must decode to exactly this packet.
struct Wire {
    // The first byte carries the two flags in its low bits, the third the command and the top
    // three value bits, the fourth the low seven; the second is the sum of the others modulo 128
    // with the top bit set. So 01 92 d4 bd is command 5 with 4 * 128 + 61, the white bit and point
    // 61, and 0x01 + 0xd4 + 0xbd = 0x192 gives 0x92.
    PacketBytes bytes;
    Packet packet;
};

// Every packet here was seen on the wire between GNU Go 3.8 and a GMP peer.
const Wire GnuGoPackets[] = {
    {{0x01, 0xa1, 0xa0, 0x80}, {true, false, Command::NewGame, 0}},
    {{0x03, 0xba, 0xb0, 0x87}, {true, true, Command::Query, 7}},
    {{0x00, 0xb9, 0xb0, 0x89}, {false, false, Command::Query, 9}},
    {{0x03, 0xbb, 0xb0, 0x88}, {true, true, Command::Query, 8}},
    {{0x00, 0xbb, 0xb0, 0x8b}, {false, false, Command::Query, 11}},
    {{0x00, 0xb0, 0xb0, 0x80}, {false, false, Command::Query, 0}},
    {{0x02, 0xc3, 0xc0, 0x81}, {false, true, Command::Answer, 1}},
    {{0x01, 0xd4, 0xc0, 0x93}, {true, false, Command::Answer, 19}},
    {{0x01, 0xc3, 0xc0, 0x82}, {true, false, Command::Answer, 2}},
    {{0x02, 0x88, 0x87, 0xff}, {false, true, Command::Ok, 0x3ff}},
    {{0x01, 0x87, 0x87, 0xff}, {true, false, Command::Ok, 0x3ff}},
    {{0x02, 0x82, 0x80, 0x80}, {false, true, Command::Ok, 0}},
    {{0x03, 0x83, 0x80, 0x80}, {true, true, Command::Ok, 0}},
    {{0x00, 0xe3, 0xd1, 0x92}, {false, false, Command::Move, 146}},
    {{0x01, 0x92, 0xd4, 0xbd}, {true, false, Command::Move, MoveWhiteBit | 61}},
    {{0x00, 0xff, 0xd2, 0xad}, {false, false, Command::Move, 301}},
    {{0x03, 0xd3, 0xd0, 0x80}, {true, true, Command::Move, 0}},
    {{0x02, 0xd6, 0xd4, 0x80}, {false, true, Command::Move, MoveWhiteBit}},
    {{0x02, 0x88, 0xd1, 0xb5}, {false, true, Command::Move, 181}},
};

TEST(PacketTest, EncodesAndDecodesGnuGoPackets) {
    for (const Wire& w : GnuGoPackets) {
        EXPECT_EQ(qxj::gmp::Encode(w.packet), w.bytes);
        qxj::gmp::PacketReader reader;
        std::optional<Packet> got;
        for (uint8_t b : w.bytes) {
            // Runs before each Feed, so it sees the results of the first three bytes; the fourth
            // is left to the check after the loop.
            EXPECT_FALSE(got.has_value()) << "packet before its last byte";
            got = reader.Feed(b);
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, w.packet);
    }
}

TEST(PacketTest, EveryValueAndCommandSurvivesTheRoundTrip) {
    for (int c = 0; c < 8; ++c)
        for (int v = 0; v <= 0x3ff; ++v)
            for (int bits = 0; bits < 4; ++bits) {
                // Bit 0 of bits is the first flag and bit 1 the second. With 8 commands and 1024
                // values that makes 32768 packets.
                const Packet p{(bits & 1) != 0, (bits & 2) != 0, static_cast<Command>(c),
                               static_cast<uint16_t>(v)};
                const PacketBytes b = qxj::gmp::Encode(p);
                // The reader finds its place again by these two byte classes: a start byte inside
                // a body would cut the packet short.
                ASSERT_TRUE(qxj::gmp::IsStartByte(b[0]));
                ASSERT_TRUE(qxj::gmp::IsBodyByte(b[1]) && qxj::gmp::IsBodyByte(b[2]) &&
                            qxj::gmp::IsBodyByte(b[3]));
                qxj::gmp::PacketReader reader;
                std::optional<Packet> got;
                for (uint8_t byte : b) got = reader.Feed(byte);
                ASSERT_EQ(got, p);
            }
}

struct StreamCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<Packet> packets;
    // Counts packets begun and not completed. Bytes outside a packet add nothing, so talk before a
    // packet gives 0, and 01 01 01 a1 a0 80 gives 2.
    uint64_t dropped;
};

const Packet NewGame{true, false, Command::NewGame, 0};
const Packet QueryRules{true, true, Command::Query, 7};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StreamCase.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, Resynchronises) {
    const StreamCase& c = GetParam();
    qxj::gmp::PacketReader reader;
    std::vector<Packet> got;
    for (uint8_t b : c.bytes)
        if (auto p = reader.Feed(b)) got.push_back(*p);
    EXPECT_EQ(got, c.packets) << c.what;
    EXPECT_EQ(reader.Dropped(), c.dropped) << c.what;
}

// The index is the name because GoogleTest takes only letters, digits and underscores there. The
// reserved-bit case has a correct checksum (0x01 + 0xa8 + 0x80 = 0x129, so 0xa9), which leaves
// that bit alone to get it rejected.
INSTANTIATE_TEST_SUITE_P(
    Packets, StreamTest,
    ::testing::Values(
        StreamCase{"talk before a packet", {'h', 'i', 0x01, 0xa1, 0xa0, 0x80}, {NewGame}, 0},
        StreamCase{"two packets back to back",
                   {0x01, 0xa1, 0xa0, 0x80, 0x03, 0xba, 0xb0, 0x87},
                   {NewGame, QueryRules},
                   0},
        StreamCase{"a start byte cuts a packet short", {0x01, 0xa1, 0x03, 0xba, 0xb0, 0x87}, {QueryRules}, 1},
        StreamCase{"talk inside a packet", {0x01, 0xa1, 'x', 0xa0, 0x80, 0x03, 0xba, 0xb0, 0x87}, {QueryRules}, 1},
        StreamCase{"wrong checksum", {0x01, 0xa2, 0xa0, 0x80, 0x01, 0xa1, 0xa0, 0x80}, {NewGame}, 1},
        StreamCase{"reserved bit set", {0x01, 0xa9, 0xa8, 0x80}, {}, 1},
        StreamCase{"body bytes without a start", {0x80, 0xa1, 0xff, 0x01, 0xa1, 0xa0, 0x80}, {NewGame}, 0},
        StreamCase{"start byte repeated", {0x01, 0x01, 0x01, 0xa1, 0xa0, 0x80}, {NewGame}, 2}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::to_string(info.index); });

}  // namespace
