// The game's terms in one place: the usual komi, the one komi grammar with the values each part
// takes and the words it refuses with, the handicap at GMP's edge, and a new game on its terms.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game.h"
#include "history.h"
#include "terms.h"

namespace {

using namespace qxj;

TEST(GameTerms, UsualKomiGoesWithTheHandicap) {
    EXPECT_EQ(UsualKomi(0), 5.5);
    EXPECT_EQ(UsualKomi(1), 5.5) << "GMP's none";
    for (int32_t stones = 2; stones <= 9; ++stones) EXPECT_EQ(UsualKomi(stones), 0.5) << stones;
    EXPECT_EQ(UsualKomi(0), DefaultKomi);
    EXPECT_EQ(KomiOf({}), 5.5);
    EXPECT_EQ(KomiOf({4, std::nullopt}), 0.5);
    EXPECT_EQ(KomiOf({4, 7.5}), 7.5);
    EXPECT_EQ(KomiOf({0, 0.0}), 0.0);
}

// Each text against the three parts that read a komi: the board (menu, command line, launcher),
// the bridge's command line, and a record. nullopt: refused.
TEST(GameTerms, OneKomiGrammarAndTheValuesEachPartTakes) {
    const struct {
        const char* text;
        std::optional<double> board, engine, record;
    } cases[] = {
        {"5.5", 5.5, 5.5, 5.5},
        {"0", 0.0, 0.0, 0.0},
        {"0.5", 0.5, 0.5, 0.5},
        {"9.5", 9.5, 9.5, 9.5},
        {"6", std::nullopt, 6.0, 6.0},
        {"10.5", std::nullopt, 10.5, 10.5},
        {"-0.5", std::nullopt, -0.5, -0.5},
        {"-100", std::nullopt, -100.0, -100.0},
        {"100.5", std::nullopt, std::nullopt, 100.5},
        {"6.3", std::nullopt, std::nullopt, 6.3},
        {"375", std::nullopt, std::nullopt, 375.0},
        // The widest of the four old grammars: a sign, blanks around, trailing zeros, an exponent.
        {"+6.5", 6.5, 6.5, 6.5},
        {" 7.5 ", 7.5, 7.5, 7.5},
        {"5.50", 5.5, 5.5, 5.5},
        {"55e-1", 5.5, 5.5, 5.5},
        {".5", 0.5, 0.5, 0.5},
        {"-0", 0.0, 0.0, -0.0},
        // No number, or more than one.
        {"", std::nullopt, std::nullopt, std::nullopt},
        {" ", std::nullopt, std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt, std::nullopt},
        {"5.5x", std::nullopt, std::nullopt, std::nullopt},
        {"5,5", std::nullopt, std::nullopt, std::nullopt},
        {"5.5 6", std::nullopt, std::nullopt, std::nullopt},
        {"+-5", std::nullopt, std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt, std::nullopt},
        {"infinity", std::nullopt, std::nullopt, std::nullopt},
        {"0x5", std::nullopt, std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<double> number = KomiNumber(c.text);
        EXPECT_EQ(number.has_value(), c.record.has_value());
        if (number && c.record) {
            EXPECT_EQ(*number, *c.record);
        }
        const struct {
            KomiUse use;
            std::optional<double> want;
            const char* refused;
        } uses[] = {{KomiUse::Board, c.board, "0 or a half point from 0.5 to 9.5"},
                    {KomiUse::Engine, c.engine, "a multiple of 0.5 from -100 to 100"},
                    {KomiUse::Record, c.record, "a number"}};
        for (const auto& u : uses) {
            const Result<double> komi = ParseKomi(c.text, u.use);
            ASSERT_EQ(komi.ok(), u.want.has_value()) << static_cast<int>(u.use);
            if (komi) {
                EXPECT_EQ(*komi, *u.want);
                EXPECT_FALSE(std::signbit(*komi) && *komi == 0.0) << "a zero is written 0";
            } else {
                EXPECT_EQ(komi.error(), u.refused);
                EXPECT_EQ(KomiRule(u.use), komi.error());
            }
        }
        if (c.board) {
            EXPECT_TRUE(ValidKomi(*c.board));
        }
    }
    // What is read back is what was written.
    for (const double komi : {0.0, 0.5, 5.5, 9.5, -3.0, 6.75, 375.0}) EXPECT_EQ(KomiNumber(KomiText(komi)), komi);
    EXPECT_EQ(KomiText(ParseKomi("-0", KomiUse::Board).value()), "0");
}

TEST(GameTerms, NoHandicapIsZeroInsideAndOneOnTheLine) {
    EXPECT_EQ(ProtocolHandicap(0), 1);
    EXPECT_EQ(ProtocolHandicap(1), 1);
    EXPECT_EQ(ProtocolHandicap(2), 2);
    EXPECT_EQ(ProtocolHandicap(9), 9);
    EXPECT_EQ(HandicapFromProtocol(1), 0);
    EXPECT_EQ(HandicapFromProtocol(0), 0);
    EXPECT_EQ(HandicapFromProtocol(2), 2);
    EXPECT_EQ(HandicapFromProtocol(9), 9);
    EXPECT_EQ(HandicapFromProtocol(10), 0) << "no count the board can place";
    EXPECT_EQ(HandicapFromProtocol(-3), 0);
    for (int32_t stones = 0; stones <= 9; ++stones) EXPECT_EQ(HandicapFromProtocol(ProtocolHandicap(stones)), stones < 2 ? 0 : stones);
}

TEST(GameTerms, ANewGameBeginsOnItsTerms) {
    const GameHistory even = NewGameHistory({});
    EXPECT_EQ(even, GameHistory{});
    EXPECT_EQ(NewGameHistory({1, std::nullopt}), GameHistory{}) << "1 is none";
    EXPECT_EQ(NewGameHistory({12, std::nullopt}), GameHistory{}) << "no such handicap";

    const GameHistory four = NewGameHistory({4, std::nullopt});
    EXPECT_EQ(four.handicap, 4);
    EXPECT_EQ(four.komi, 0.5);
    EXPECT_EQ(SideToMove(four), White);
    // Column by column, as the game keeps its setup: D16 D4 Q16 Q4.
    EXPECT_EQ(four.setup, (std::vector<SetupStone>{{{4, 4}, Black}, {{4, 16}, Black}, {{16, 4}, Black}, {{16, 16}, Black}}));
    EXPECT_FALSE(IsContinued(four));

    GameData game;
    BeginNewGame(game, {3, 2.5});
    EXPECT_EQ(HistoryOf(game), NewGameHistory({3, 2.5}));
    EXPECT_EQ(HistoryOf(game).komi, 2.5);
    int32_t stones = 0;
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) stones += game.Board[x][y] == Black;
    EXPECT_EQ(stones, 3);
    // The same game as a handicap placed on an even one, komi and all.
    GameData placed;
    ResetGame(placed);
    PlaceHandicap(placed, 3);
    EXPECT_EQ(HistoryOf(placed), NewGameHistory({3, std::nullopt}));
    EXPECT_EQ(placed.Board, (BeginNewGame(game, {3, std::nullopt}), game.Board));
}

}  // namespace
