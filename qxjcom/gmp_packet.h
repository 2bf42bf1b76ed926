// Go Modem Protocol packets: four bytes, a 10-bit value, two sequence bits and a checksum.
// Pure code: no I/O, no clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qxj::gmp {

enum class Command : uint8_t {
    Ok = 0,
    Deny = 1,
    NewGame = 2,
    Query = 3,
    Answer = 4,
    Move = 5,
    Undo = 6,
    Extended = 7,
};

// Query numbers carried in the value of a QUERY.
enum QueryNumber : uint16_t {
    QueryGame = 0,
    QueryBufferSize = 1,
    QueryVersion = 2,
    QueryStones = 3,
    QueryBlackTime = 4,
    QueryWhiteTime = 5,
    QueryCharacterSet = 6,
    QueryRules = 7,
    QueryHandicap = 8,
    QueryBoardSize = 9,
    QueryTimeLimit = 10,
    QueryColour = 11,
    QueryWhoAreYou = 12,
};

// Colour answers: the answerer's own colour.
inline constexpr uint16_t AnswerWhite = 1;
inline constexpr uint16_t AnswerBlack = 2;

inline constexpr uint16_t ValueMask = 0x3FF;
inline constexpr uint16_t MoveWhiteBit = 0x200;  // in a MOVE value; clear for Black
inline constexpr uint16_t MovePointMask = 0x1FF;
inline constexpr int32_t BoardLines = 19;  // the board is BoardLines x BoardLines
inline constexpr int32_t LastPoint = BoardLines * BoardLines;

struct Packet {
    bool s = false;  // the sender's own sequence bit
    bool a = false;  // the sequence bit the sender last accepted from the other side
    Command command = Command::Ok;
    uint16_t value = 0;  // 0..1023
    friend bool operator==(const Packet&, const Packet&) = default;
};

using PacketBytes = std::array<uint8_t, 4>;

PacketBytes Encode(const Packet& packet);

// First bytes of packets are 0..3, the other three bytes have bit 7 set, anything else is talk.
constexpr bool IsStartByte(uint8_t b) { return b <= 0x03; }
constexpr bool IsBodyByte(uint8_t b) { return b >= 0x80; }

// Reassembles packets from the byte stream. Resynchronises on every start byte; a talk byte inside
// a packet, a wrong checksum or the reserved bit drops the packet without a word, as GMP has no
// negative acknowledgement.
class PacketReader {
public:
    std::optional<Packet> Feed(uint8_t byte);
    uint64_t Dropped() const { return dropped_; }  // packets begun but not delivered

private:
    PacketBytes bytes_{};
    int count_ = 0;
    uint64_t dropped_ = 0;
};

// Board points: x the column 1..19 from the left, y the row 1..19 from the top, (0, 0) a pass.
// GMP numbers rows from the bottom: point = x + 19 * (19 - y), 0 for the pass.
// Returns -1 for a pair that is neither a point nor the pass.
int32_t PointFromXY(int32_t x, int32_t y);
// False, writing nothing, for a number outside 0..361.
bool XYFromPoint(int32_t point, int32_t& x, int32_t& y);

// MOVE value for a stone or pass of colour (1 Black, 2 White) at point 0..361.
constexpr uint16_t MoveValue(int32_t colour, int32_t point) {
    return static_cast<uint16_t>((colour == 2 ? MoveWhiteBit : 0) | (point & MovePointMask));
}

}  // namespace qxj::gmp
