// Our rules against GNU Go's: seeded random games replayed in GNU Go must be accepted move for move
// and end in the same position with the same prisoners; every move our rules refuse, GNU Go refuses.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "game.h"
#include "gnugo.h"
#include "random_game.h"

using namespace qxj;
using namespace qxj::test;

namespace {

const char* Name(int32_t colour) { return colour == Black ? "black" : "white"; }

}  // namespace

TEST(GnuGoOracle, RandomGamesEndInTheSamePositionAndRefusalsAgree) {
    GtpClient gnugo;
    gnugo.Ask("boardsize 19");
    int totalMoves = 0, totalRefused = 0, koRefusals = 0, captures = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GameData game;
        NullObserver view;
        const int length = 150 + static_cast<int>(seed * 37 % 450);
        const RandomGame g = PlayRandomGame(game, view, seed, length);
        gnugo.Ask("clear_board");

        size_t nextRefused = 0;
        for (size_t i = 0; i <= g.played.size(); ++i) {
            // Each move our rules refused in this position must be illegal for GNU Go too.
            for (; nextRefused < g.refused.size() && g.refused[nextRefused].before == i; ++nextRefused) {
                const Move& r = g.refused[nextRefused].move;
                const std::string legal =
                    gnugo.Ask(std::string("is_legal ") + Name(r.colour) + " " + GtpVertex(r.point));
                ASSERT_EQ(legal, "0") << "GNU Go would allow " << Name(r.colour) << " "
                                      << GtpVertex(r.point) << " before move " << i + 1;
                ++totalRefused;
                koRefusals += g.refused[nextRefused].atLatestCapture;
            }
            if (i == g.played.size()) break;
            const Move& m = g.played[i];
            std::string answer;
            ASSERT_TRUE(gnugo.Send(std::string("play ") + Name(m.colour) + " " + GtpVertex(m.point), &answer))
                << "GNU Go refuses move " << i + 1 << ": " << Name(m.colour) << " " << GtpVertex(m.point)
                << " (" << answer << ")";
        }
        totalMoves += static_cast<int>(g.played.size());
        ASSERT_EQ(gnugo.ListStones(Black), GtpClient::Stones(game, Black));
        ASSERT_EQ(gnugo.ListStones(White), GtpClient::Stones(game, White));
        ASSERT_EQ(std::stoi(gnugo.Ask("captures black")), game.Hama[White]);
        ASSERT_EQ(std::stoi(gnugo.Ask("captures white")), game.Hama[Black]);
        captures += game.Hama[Black] + game.Hama[White];
    }
    std::printf("%d moves, %d refusals checked (%d ko retakes), %d stones captured\n", totalMoves, totalRefused,
                koRefusals, captures);
    EXPECT_GT(koRefusals, 100) << "the games should hold plenty of ko fights";
}
