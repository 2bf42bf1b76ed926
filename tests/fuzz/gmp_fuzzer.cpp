// Hostile bytes from the line, for libFuzzer: the packet reader against a plain reference reader, and
// one end of the line driven by the bytes while a board plays along.
//
// Input: one byte of settings, then the bytes that arrive from the peer. Settings: bit 0 our colour
// (0 Black, 1 White), bits 1-2 the time between two bytes (1, 10, 100 or 1000 ms), bit 3 a board
// that plays only when told to (else it answers every move at once). Some chat bytes, which the
// line ignores, also stand for what happens around it:
//   0x10-0x1f  the board hands over a move of its own, whoever is to move (low bits pick it)
//   0x05       Start again: a fresh session of the same colour
//   0x60-0x7f  a pause of 1-32 half-seconds, the session ticking every 50 ms
//
// What must hold: every packet we send is well formed, with a right checksum, a command we send at
// all and, in a MOVE, our colour and a point 0..361; a move reaches the board only if the peer sent a
// well formed MOVE of its colour to that point, only on its turn, and never after two passes; no
// crash, no undefined behaviour, no leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "coords.h"
#include "gmp_packet.h"
#include "gmp_session.h"
#include "position.h"

namespace {

using namespace qxj::gmp;
using qxj::CheckHigh;
using qxj::CheckLow;
const int32_t EmptyBoardCheck = qxj::NewGameCheck(1);

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// The packet rules written out plainly, to compare the reader with.
class ReferenceReader {
public:
    std::optional<PacketBytes> Feed(uint8_t b) {
        if (b <= 0x03) {
            have_ = 1;
            bytes_[0] = b;
            return std::nullopt;
        }
        if (b < 0x80) {
            have_ = 0;
            return std::nullopt;
        }
        if (have_ == 0) return std::nullopt;
        bytes_[have_++] = b;
        if (have_ < 4) return std::nullopt;
        have_ = 0;
        const int sum = (bytes_[0] + bytes_[2] + bytes_[3]) & 0x7f;
        if (bytes_[1] != (0x80 | sum) || (bytes_[2] & 0x08)) return std::nullopt;
        return bytes_;
    }

private:
    PacketBytes bytes_{};
    int have_ = 0;
};

int Command3(const PacketBytes& b) { return (b[2] >> 4) & 7; }
int Value10(const PacketBytes& b) { return ((b[2] & 7) << 7) | (b[3] & 0x7f); }

// Every byte we put on the line, checked packet by packet.
void CheckOutput(const std::vector<uint8_t>& out, int32_t colour) {
    Check(out.size() % 4 == 0, "output is not whole packets");
    ReferenceReader reader;
    for (size_t i = 0; i < out.size(); i += 4) {
        std::optional<PacketBytes> p;
        for (size_t k = i; k < i + 4; ++k) p = reader.Feed(out[k]);
        Check(p.has_value(), "we sent a packet that does not read back");
        const int command = Command3(*p), value = Value10(*p);
        const bool known = command != static_cast<int>(Command::Undo) &&
                           command != static_cast<int>(Command::Extended);
        Check(known, "we sent a command we never send");
        if (command == static_cast<int>(Command::Move)) {
            const bool white = (value & MoveWhiteBit) != 0;
            Check(white == (colour == qxj::White), "our move has the wrong colour");
            Check((value & MovePointMask) <= LastPoint, "our move is off the board");
        }
        if (command == static_cast<int>(Command::NewGame)) Check(colour == qxj::Black, "White offered a game");
        // Black asks the colour; White the handicap, the board size and the two halves of the
        // position check.
        if (command == static_cast<int>(Command::Query))
            Check(colour == qxj::Black ? value == QueryColour
                                       : value == QueryHandicap || value == QueryBoardSize || value == QueryCheckLow ||
                                             value == QueryCheckHigh,
                  "we asked what we never ask");
        // Our answers: game, rules, handicap (1, the default), size and colour, and the halves of
        // the default position check (an empty board, Black to move).
        if (command == static_cast<int>(Command::Answer))
            Check(value == 0 || value == 1 || value == 2 || value == 19 || value == CheckLow(EmptyBoardCheck) ||
                      value == CheckHigh(EmptyBoardCheck),
                  "we answered what we never answer");
    }
}

struct Board {
    int32_t colour = qxj::Black;
    int passesInRow = 0;
    bool ourTurn = true;       // as far as moves that were handed over and delivered tell
    int nextPoint = 0;         // cycles over the board for our own moves
    bool termsSeen = false;    // the first mover is the one the two ends agreed on
    int moves = 0;
    std::deque<int> offered;   // points of well formed opponent MOVEs not yet matched by a delivery
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t settings = data[0];
    ++data;
    --size;

    // The reader alone, byte for byte against the reference.
    {
        PacketReader reader;
        ReferenceReader reference;
        for (size_t i = 0; i < size; ++i) {
            const auto got = reader.Feed(data[i]);
            const auto want = reference.Feed(data[i]);
            Check(got.has_value() == want.has_value(), "reader and reference disagree on a packet");
            if (got) Check(Encode(*got) == *want, "a packet does not encode back to its bytes");
        }
    }

    // The session, with a board that plays whenever it is to move.
    const int32_t colour = (settings & 1) ? qxj::White : qxj::Black;
    const int stepMs[] = {1, 10, 100, 1000};
    const auto step = std::chrono::milliseconds(stepMs[(settings >> 1) & 3]);
    const bool slowBoard = settings & 8;
    Time now = Time{} + std::chrono::hours(1);
    std::optional<Session> session;
    Board board;
    ReferenceReader peer;
    uint64_t packetsIn = 0, ticks = 0, handedOver = 0, begins = 0, packetsOut = 0;

    auto start = [&] {
        session.emplace(now);
        session->Begin(colour, now);
        board = Board{};
        board.colour = colour;
        board.ourTurn = colour == qxj::Black;
        ++begins;
    };
    auto handOver = [&](int32_t x, int32_t y) {
        ++handedOver;
        if (!session->QueueMove({x, y}, now)) return false;  // the board shows "sendxy error!!"
        board.passesInRow = (x == 0 && y == 0) ? board.passesInRow + 1 : 0;
        board.ourTurn = false;
        ++board.moves;
        return true;
    };
    // Takes what the session has for the line and for the board; the board answers every move it
    // gets, and opens the game as Black.
    auto settle = [&] {
        for (;;) {
            const std::vector<uint8_t> out = session->TakeOutput();
            CheckOutput(out, colour);
            packetsOut += out.size() / 4;
            Check(packetsOut <= 3 * packetsIn + 2 * ticks + handedOver + begins,
                  "more packets out than the line calls for");
            session->TakeNotes();
            if (!board.termsSeen) {
                if (const auto terms = session->agreedTerms()) {
                    board.termsSeen = true;
                    if (board.moves == 0) board.ourTurn = terms->firstColour == colour;
                }
            }
            while (const auto move = session->TakeMove()) {
                const bool pass = move->x == 0 && move->y == 0;
                Check(pass || (move->x >= 1 && move->x <= 19 && move->y >= 1 && move->y <= 19),
                      "a move off the board reached the board");
                Check(!board.ourTurn, "a move reached the board out of turn");
                Check(board.passesInRow < 2, "a move reached the board after the end");
                const int point = pass ? 0 : move->x + 19 * (19 - move->y);
                bool sent = false;
                for (auto it = board.offered.begin(); it != board.offered.end(); ++it) {
                    if (*it == point) {
                        board.offered.erase(it);
                        sent = true;
                        break;
                    }
                }
                Check(sent, "a move reached the board that the peer never sent");
                board.passesInRow = pass ? board.passesInRow + 1 : 0;
                board.ourTurn = true;
                ++board.moves;
            }
            if (slowBoard || !board.ourTurn || board.passesInRow >= 2 || session->phase() != Phase::Playing)
                return;
            const int p = board.nextPoint;
            board.nextPoint = (board.nextPoint + 37) % 362;
            const qxj::Point move = qxj::PointOfGmpValue(p).value_or(qxj::PassPoint);
            if (!handOver(move.x, move.y)) return;
        }
    };
    auto pass = [&](std::chrono::milliseconds span) {
        for (auto t = std::chrono::milliseconds(0); t < span; t += std::chrono::milliseconds(50)) {
            now += std::chrono::milliseconds(50);
            session->Tick(now);
            ++ticks;
            settle();
        }
    };

    start();
    settle();
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (const auto p = peer.Feed(b)) {
            ++packetsIn;
            const int value = Value10(*p);
            const bool theirs = ((value & MoveWhiteBit) != 0) == (colour == qxj::Black);
            const bool onBoard = (value & MovePointMask) <= LastPoint;
            if (Command3(*p) == static_cast<int>(Command::Move) && theirs && onBoard)
                board.offered.push_back(value & MovePointMask);
        }
        now += step;
        session->Receive(&b, 1, now);
        session->Tick(now);
        ++ticks;
        settle();
        if (b >= 0x10 && b <= 0x1f) {
            const int32_t x = (b & 0x0f) + 1, y = ((b * 7) & 0x0f) + 1;
            handOver(b & 1 ? x : 0, b & 1 ? y : 0);
            settle();
        } else if (b == 0x05) {
            start();
            settle();
        } else if (b >= 0x60 && b <= 0x7f) {
            pass(std::chrono::milliseconds(500 * (b - 0x5f)));
        }
    }
    return 0;
}
