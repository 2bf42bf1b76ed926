// A point in every notation, both ways, from one table.
#include <gtest/gtest.h>

#include "coords.h"

namespace qxj {
namespace {

// One point in board coordinates and its three outside forms. y counts down from the top, so the
// bottom left is {1, 19}, while gmp and gtp count rows up from the bottom.
struct Notation {
    const char* name;
    Point point;
    int32_t gmp;
    const char* gtp;
    const char* sgf;
};

const Notation Notations[] = {
    {"pass", PassPoint, 0, "pass", "tt"},
    {"bottom left", {1, 19}, 1, "A1", "as"},
    {"bottom right", {19, 19}, 19, "T1", "ss"},
    {"second row, first column", {1, 18}, 20, "A2", "ar"},
    {"top left", {1, 1}, 343, "A19", "aa"},
    {"top right", {19, 1}, 361, "T19", "sa"},
    {"left of the missing I", {8, 10}, 8 + 19 * 9, "H10", "hj"},
    {"right of the missing I", {9, 10}, 9 + 19 * 9, "J10", "ij"},
    {"centre", {10, 10}, 181, "K10", "jj"},
    {"D4", {4, 16}, 4 + 19 * 3, "D4", "dp"},
};

class NotationTest : public testing::TestWithParam<Notation> {};

TEST_P(NotationTest, ConvertsBothWays) {
    const Notation& n = GetParam();
    EXPECT_EQ(GmpValue(n.point), n.gmp);
    EXPECT_EQ(PointOfGmpValue(n.gmp), n.point);
    EXPECT_EQ(GtpVertex(n.point), n.gtp);
    EXPECT_EQ(PointOfGtpVertex(n.gtp), n.point);
    EXPECT_EQ(SgfLetters(n.point), n.sgf);
    EXPECT_EQ(PointOfSgfLetters(n.sgf), n.point);
}

INSTANTIATE_TEST_SUITE_P(Points, NotationTest, testing::ValuesIn(Notations), [](const auto& info) {
    std::string name;
    // Googletest takes only letters, digits and underscores here: "top left" becomes top_left.
    for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(NotationTest, EveryPointRoundTripsAndTheValuesAreDistinct) {
    // One slot more than the 361 points, so that a value is its own index and 0 stays for the
    // pass. The asserts below end the test before a value out of range could index this.
    std::vector<bool> seen(BoardSize * BoardSize + 1);
    for (int32_t x = 1; x <= BoardSize; ++x)
        for (int32_t y = 1; y <= BoardSize; ++y) {
            const Point p{x, y};
            const int32_t v = GmpValue(p);
            ASSERT_GE(v, 1);
            ASSERT_LE(v, BoardSize * BoardSize);
            EXPECT_FALSE(seen[v]) << v;
            seen[v] = true;
            EXPECT_EQ(PointOfGmpValue(v), p);
            EXPECT_EQ(PointOfGtpVertex(GtpVertex(p)), p);
            EXPECT_EQ(PointOfSgfLetters(SgfLetters(p)), p);
        }
}

TEST(NotationTest, RefusesWhatIsNoPointOfThisBoard) {
    for (const Point p : {Point{0, 1}, Point{1, 0}, Point{20, 1}, Point{1, 20}, Point{-1, -1}}) {
        EXPECT_EQ(GmpValue(p), -1);
        EXPECT_EQ(GtpVertex(p), "");
        EXPECT_EQ(SgfLetters(p), "");
    }
    for (const int32_t v : {-1, 362, 1000}) EXPECT_EQ(PointOfGmpValue(v), std::nullopt) << v;
    for (const char* text : {"", "I5", "A0", "A20", "Z1", "resign", "A", "A1x", "11", "A-1", "A100"})
        EXPECT_EQ(PointOfGtpVertex(text), std::nullopt) << text;
    EXPECT_EQ(PointOfGtpVertex(" d4 \n"), (Point{4, 16}));
    EXPECT_EQ(PointOfGtpVertex("PASS"), PassPoint);
    // Column t would be the 20th, and the backquote comes just before a in ASCII. Capitals are
    // refused, though GTP vertices take either case.
    for (const char* text : {"a", "abc", "ta", "at", "AA", "zz", "a`"})
        EXPECT_EQ(PointOfSgfLetters(text), std::nullopt) << text;
    // Empty text is a pass here but no vertex in GTP.
    EXPECT_EQ(PointOfSgfLetters(""), PassPoint);
}

}  // namespace
}  // namespace qxj
