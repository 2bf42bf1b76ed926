// Two copies of qxjcom.dll, each with its own state and thread, joined by a socat null-modem
// cable: a game each way, and the colour conflict of two Blacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "line.h"
#include "random_game.h"

namespace {

using namespace qxj::test;

constexpr int StonesEach = 40;

class PairTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string a = dir.path + "/com1", b = dir.path + "/com2";
        cable = std::make_unique<Child>(std::vector<std::string>{"socat", "PTY,link=" + a + ",raw,echo=0",
                                                                 "PTY,link=" + b + ",raw,echo=0"},
                                        -1, dir.path + "/socat.err");
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(a) && std::filesystem::exists(b); },
                              20000ms));
        setenv("QXJCOM_COM1", a.c_str(), 1);
        setenv("QXJCOM_COM2", b.c_str(), 1);
        ASSERT_TRUE(one.Complete());
        ASSERT_TRUE(two.Complete());
    }

    TempDir dir;
    std::unique_ptr<Child> cable;
    Library one{true}, two{true};  // private copies: two libraries, not one loaded twice
};

struct GameCase {
    int32_t oneColour;  // `two` plays the other colour
    bool blackFirst;    // Black's newgame starts before White's
};

TEST_F(PairTest, PlaysAGameEachWay) {
    for (const GameCase c : {GameCase{1, false}, GameCase{2, true}}) {
        SCOPED_TRACE("one plays " + std::to_string(c.oneColour));
        ASSERT_EQ(one->initcom(1), 1);
        ASSERT_EQ(two->initcom(2), 1);
        const Library& black = c.oneColour == 1 ? one : two;
        const Library& white = c.oneColour == 1 ? two : one;
        if (c.blackFirst) {
            auto started = std::async(std::launch::async, [&] { return black->newgame(1); });
            std::this_thread::sleep_for(200ms);  // White is late, as a person would be
            EXPECT_EQ(white->newgame(2), 1);
            ASSERT_EQ(started.get(), 1);
        } else {
            EXPECT_EQ(white->newgame(2), 1);
            ASSERT_EQ(black->newgame(1), 1);
        }

        qxj::GameData game;
        qxj::ResetGame(game);
        std::mt19937 rng(static_cast<uint32_t>(c.oneColour));
        int32_t toMove = qxj::Black;
        for (int n = 0; n < 2 * StonesEach + 2; ++n) {
            const bool end = n >= 2 * StonesEach;
            const Point m = end ? Point{0, 0} : PlayRandomMove(game, rng, toMove);
            const Library& mover = toMove == qxj::Black ? black : white;
            const Library& other = toMove == qxj::Black ? white : black;
            ASSERT_EQ(mover->sendxy(m.first, m.second), 1);
            const auto got = other.Receive(20000ms);
            ASSERT_TRUE(got.has_value()) << "move " << n << " did not arrive";
            ASSERT_EQ(*got, m) << "move " << n;
            toMove = qxj::Opponent(toMove);
        }
        EXPECT_FALSE(one.Receive(300ms).has_value());
        EXPECT_FALSE(two.Receive(10ms).has_value());
        one->closecom();
        two->closecom();
    }
}

TEST_F(PairTest, TwoBlacksBothFail) {
    ASSERT_EQ(one->initcom(1), 1);
    ASSERT_EQ(two->initcom(2), 1);
    auto first = std::async(std::launch::async, [&] { return one->newgame(1); });
    auto second = std::async(std::launch::async, [&] { return two->newgame(1); });
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
}

}  // namespace
