// Go Modem Protocol packets: four bytes, a 10-bit value, two sequence bits and a checksum.
// Pure code: no I/O, no clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "point.h"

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
    // Our own, outside the numbers GMP gives (0-12, and 0x200 up for extended support): the two
    // halves of the position check (base/position.h). Others answer them 0, "unknown".
    QueryCheckLow = 0x1A0,
    QueryCheckHigh = 0x1A1,
};

// Colour answers: the answerer's own colour.
inline constexpr uint16_t AnswerWhite = 1;
inline constexpr uint16_t AnswerBlack = 2;

inline constexpr uint16_t ValueMask = 0x3FF;
inline constexpr uint16_t MoveWhiteBit = 0x200;  // in a MOVE value; clear for Black
inline constexpr uint16_t MovePointMask = 0x1FF;
inline constexpr int32_t LastPoint = BoardSize * BoardSize;  // the highest point a MOVE names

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

// MOVE value for a stone or pass of `colour` at GMP point 0..361 (base/coords.h converts).
constexpr uint16_t MoveValue(int32_t colour, int32_t point) {
    return static_cast<uint16_t>((colour == White ? MoveWhiteBit : 0) | (point & MovePointMask));
}

}  // namespace qxj::gmp
