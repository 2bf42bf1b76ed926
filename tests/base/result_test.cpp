/*
 * Checks that a Result or a Status tests true or ok on success and otherwise hands back the exact
 * failure text, using a move-only value and a status without one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "result.h"

namespace qxj {
namespace {

Result<std::unique_ptr<int>> Parse(int v) {
    if (v < 0) return Fail("negative: " + std::to_string(v));
    return std::make_unique<int>(v);
}

Status Check(bool good) {
    if (!good) return Fail("not good");
    return {};
}

TEST(ResultTest, CarriesTheValueOrTheWords) {
    auto good = Parse(4);
    ASSERT_TRUE(good);
    EXPECT_EQ(**good, 4);
    // A unique_ptr cannot be copied, so the value must be moved out.
    std::unique_ptr<int> taken = std::move(good).value();
    EXPECT_EQ(*taken, 4);

    const auto bad = Parse(-2);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "negative: -2");

    EXPECT_TRUE(Check(true).ok());
    const Status failed = Check(false);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "not good");
}

}  // namespace
}  // namespace qxj
