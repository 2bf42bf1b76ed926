/*
 * Encode packs a packet into four bytes and Feed rebuilds it one byte at a time; both rely on the
 * same bit layout and Checksum, so they must change together.
 */
#include "gmp_packet.h"

namespace qxj::gmp {

namespace {

constexpr uint8_t Checksum(uint8_t b0, uint8_t b2, uint8_t b3) {
    // Bit 7 makes the checksum a body byte, never mistaken for a start byte.
    return static_cast<uint8_t>(0x80 | ((b0 + b2 + b3) & 0x7F));
}

constexpr uint8_t ReservedBit = 0x08;  // in byte 2

}  // namespace

PacketBytes Encode(const Packet& p) {
    const uint16_t value = p.value & ValueMask;
    const uint8_t b0 = static_cast<uint8_t>((p.s ? 1 : 0) | (p.a ? 2 : 0));
    // The value's top three bits go here, the low seven in b3: a Move of 300 gives 0xD2 and 0xAC.
    const uint8_t b2 =
        static_cast<uint8_t>(0x80 | (static_cast<uint8_t>(p.command) << 4) | (value >> 7));
    const uint8_t b3 = static_cast<uint8_t>(0x80 | (value & 0x7F));
    return {b0, Checksum(b0, b2, b3), b2, b3};
}

std::optional<Packet> PacketReader::Feed(uint8_t byte) {
    if (IsStartByte(byte)) {
        if (count_ > 0) ++dropped_;
        bytes_[0] = byte;
        count_ = 1;
        return std::nullopt;
    }
    if (!IsBodyByte(byte)) {  // talk
        if (count_ > 0) ++dropped_;
        count_ = 0;
        return std::nullopt;
    }
    if (count_ == 0) return std::nullopt;  // body byte without a start: noise
    bytes_[count_++] = byte;
    if (count_ < 4) return std::nullopt;
    // Cleared before the checks, so a rejected packet also leaves the reader empty and the index
    // stays below 4.
    count_ = 0;
    const auto [b0, b1, b2, b3] = bytes_;
    if (b1 != Checksum(b0, b2, b3) || (b2 & ReservedBit)) {
        ++dropped_;
        return std::nullopt;
    }
    Packet p;
    p.s = b0 & 1;
    p.a = b0 & 2;
    p.command = static_cast<Command>((b2 >> 4) & 0x07);
    p.value = static_cast<uint16_t>(((b2 & 0x07) << 7) | (b3 & 0x7F));
    return p;
}

}  // namespace qxj::gmp
