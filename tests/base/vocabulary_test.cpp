// The words every module reads numbers and orders points with.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "number.h"
#include "stone.h"

namespace qxj {
namespace {

// Table-driven: each row gives a text, the inclusive bounds and the expected result. Leading zeros
// and a minus sign are accepted, so "007" in 0 to 9 reads as 7, while a valid number outside its
// bounds, such as "10" in 2 to 9, gives nothing.
TEST(ParseInteger, TheWholeTextInBoundsOrNothing) {
    constexpr int32_t Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
    const struct {
        // Holds its own length, so the row with a zero byte after the 5 stays two characters long;
        // a plain C string would end at that byte and read as a valid 5.
        std::string text;
        int32_t low, high;
        // Empty means refused, which keeps a refusal apart from a text that reads as 0.
        std::optional<int32_t> read;
    } cases[] = {
        {"0", Min, Max, 0},
        {"7", 2, 9, 7},
        {"007", 0, 9, 7},
        {"-0", 0, 9, 0},
        {"-12", Min, Max, -12},
        {"2147483647", Min, Max, Max},
        {"-2147483648", Min, Max, Min},
        {"2", 2, 9, 2},     // both bounds belong
        {"9", 2, 9, 9},
        {"1", 2, 9, std::nullopt},
        {"10", 2, 9, std::nullopt},
        {"-1", 0, 9, std::nullopt},
        {"2147483648", Min, Max, std::nullopt},  // past int32_t
        {"99999999999999999999", Min, Max, std::nullopt},
        {"", Min, Max, std::nullopt},
        {"-", Min, Max, std::nullopt},
        {"+5", Min, Max, std::nullopt},  // a caller that takes a plus sign takes it off itself
        {" 5", Min, Max, std::nullopt},
        {"5 ", Min, Max, std::nullopt},
        {"5x", Min, Max, std::nullopt},
        {"x5", Min, Max, std::nullopt},
        {"5.0", Min, Max, std::nullopt},
        {"0x10", Min, Max, std::nullopt},
        {"1e3", Min, Max, std::nullopt},
        {std::string("5\0", 2), Min, Max, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text, c.low, c.high), c.read) << '"' << c.text << '"';
    // Only the view's own characters are read: a number followed by more text in memory is whole.
    const std::string longer = "123456";
    EXPECT_EQ(ParseInteger(std::string_view(longer).substr(0, 3)), 123);
    // The empty view still points at the "4" in memory, so reading even one character past its end
    // would show here.
    EXPECT_EQ(ParseInteger(std::string_view(longer).substr(3, 0)), std::nullopt);
}

TEST(ColumnOrder, ColumnByColumnFromTheLeftEachFromTheTop) {
    const std::vector<Point> ordered = {{0, 0}, {1, 1}, {1, 2}, {1, 19}, {2, 1}, {4, 16}, {16, 4}, {16, 16}, {19, 1}, {19, 19}};
    std::vector<Point> points = ordered;
    std::reverse(points.begin(), points.end());
    // Reversed and then rotated by three, the list starts at {16, 4} and is neither ascending nor
    // descending when it reaches the sort.
    std::rotate(points.begin(), points.begin() + 3, points.end());
    std::sort(points.begin(), points.end(), ColumnOrder{});
    EXPECT_EQ(points, ordered);

    const ColumnOrder before;
    // Every pair is tried both ways round, each point with itself included.
    for (const Point a : ordered)
        for (const Point b : ordered) {
            SCOPED_TRACE(testing::Message() << a.x << "," << a.y << " and " << b.x << "," << b.y);
            EXPECT_FALSE(before(a, b) && before(b, a));
            // Neither comes first exactly when the points are equal: a tie between different
            // points would leave their sorted order open.
            EXPECT_EQ(!before(a, b) && !before(b, a), a == b);
        }

    // Stones by their points alone: the colour does not order them.
    std::vector<Stone> stones = {{{16, 4}, White}, {{4, 16}, Black}, {{4, 4}, White}, {{16, 16}, Black}};
    std::sort(stones.begin(), stones.end(), ColumnOrder{});
    EXPECT_EQ(stones, (std::vector<Stone>{{{4, 4}, White}, {{4, 16}, Black}, {{16, 4}, White}, {{16, 16}, Black}}));
    EXPECT_FALSE(before(Stone{{3, 3}, Black}, Stone{{3, 3}, White}));
    EXPECT_FALSE(before(Stone{{3, 3}, White}, Stone{{3, 3}, Black}));
    // Equality still sees the colour, so two stones can tie in the order without being equal.
    EXPECT_NE((Stone{{3, 3}, Black}), (Stone{{3, 3}, White}));
}

}  // namespace
}  // namespace qxj
