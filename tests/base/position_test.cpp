// The check two ends compare before they continue a game, and the fixed handicap's points (which
// tests/bridge holds against GNU Go's own fixed_handicap).
#include <gtest/gtest.h>

#include <set>

#include "coords.h"
#include "position.h"

namespace {

using qxj::PositionCells;
using qxj::CellIndex;

TEST(PositionCheckTest, TellsPositionsAndSidesApartAndFitsTwoAnswers) {
    PositionCells empty{};
    PositionCells one{};
    one[CellIndex(4, 4)] = qxj::Black;
    PositionCells other{};
    other[CellIndex(4, 4)] = qxj::White;
    PositionCells noise = one;
    noise[CellIndex(10, 10)] = 7;  // not a colour: an empty point
    std::set<int32_t> seen;
    // The first entry names std::pair to give the bare braces after it their type. The five differ
    // in a stone, its colour or the side to move, so five distinct checks must come out.
    for (const auto& [cells, toMove] : {std::pair{empty, qxj::Black}, {empty, qxj::White}, {one, qxj::White},
                                         {one, qxj::Black}, {other, qxj::Black}}) {
        const int32_t check = qxj::PositionCheck(cells, toMove);
        // Neither half may be 0, and the whole stays within 20 bits, at most 1048575.
        EXPECT_GE(qxj::CheckLow(check), 1);
        EXPECT_GE(qxj::CheckHigh(check), 1);
        EXPECT_LE(check, (1 << 20) - 1);
        EXPECT_EQ(check, qxj::PositionCheck(cells, toMove)) << "the same position, the same value";
        seen.insert(check);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(qxj::PositionCheck(noise, qxj::White), qxj::PositionCheck(one, qxj::White));
    // A handicap of 1 places no stones and leaves Black to start; from the 4 stones tested below,
    // White moves first.
    EXPECT_EQ(qxj::NewGameCheck(1), qxj::PositionCheck(empty, qxj::Black));
}

TEST(FixedHandicapTest, CornersThenSidesThenTheCentre) {
    const auto vertices = [](int32_t n) {
        std::string text;
        for (const qxj::Point p : qxj::FixedHandicap(n)) text += (text.empty() ? "" : " ") + qxj::GtpVertex(p);
        return text;
    };
    EXPECT_EQ(vertices(1), "");
    EXPECT_EQ(vertices(10), "");
    EXPECT_EQ(vertices(2), "D4 Q16");
    EXPECT_EQ(vertices(3), "D4 Q16 D16");
    // The centre comes last for an odd count from 5 up, so a longer list need not extend a shorter
    // one: K10 is fifth of 5 but ninth of 9, after the four side points.
    EXPECT_EQ(vertices(5), "D4 Q16 D16 Q4 K10");
    EXPECT_EQ(vertices(9), "D4 Q16 D16 Q4 D10 Q10 K4 K16 K10");
    PositionCells four{};
    for (const qxj::Point p : qxj::FixedHandicap(4)) four[CellIndex(p.x, p.y)] = qxj::Black;
    EXPECT_EQ(qxj::NewGameCheck(4), qxj::PositionCheck(four, qxj::White));
}

}  // namespace
