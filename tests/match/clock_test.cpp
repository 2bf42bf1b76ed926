// The two clocks on a fake time source: who is charged and when, and which read-out moves.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "match_rig.h"

using namespace qxj;
using namespace qxj::test;

namespace {

using Act = Event;

struct ClockStep {
    double advance;  // seconds on the fake clock before the action
    Act act;
    Point point = {0, 0};                      // the press, or the move received on this tick
    bool receives = false;
    int32_t send = QXJCOM_DONE;
    double black, white;                       // UsedTime afterwards, in seconds
    std::vector<std::string> readouts = {};    // time read-outs written by the action
};

struct ClockScenario {
    const char* name;
    int32_t myColor;
    std::vector<ClockStep> steps;
};

const ClockScenario kScenarios[] = {
    {"LocalBlack", Black, {
        {0.0, Act::Start, {}, false, 1, 0, 0},
        {0.1, Act::Tick, {}, false, 1, 0, 0, {"BlackTime 100ms"}},
        {4.9, Act::Press, {4, 4}, false, 1, 5, 0},
        {0.1, Act::Tick, {}, false, 1, 5, 0, {"WhiteTime 100ms"}},          // Black's label stays put
        {2.9, Act::Tick, {16, 4}, true, 1, 5, 3, {"BlackTime 5000ms"}},     // charged on receipt
        {1.0, Act::Tick, {}, false, 1, 5, 3, {"BlackTime 6000ms"}},
        {1.0, Act::Pass, {}, false, 1, 7, 3},                                // a pass charges too
        {0.5, Act::Tick, {10, 10}, true, 1, 7, 3.5, {"BlackTime 7000ms"}},  // only the time since the pass
        {2.0, Act::Press, {5, 5}, false, 0, 7, 3.5},                         // failed send charges nothing
        {0.1, Act::Tick, {}, false, 1, 7, 3.5, {"BlackTime 9100ms"}},       // and the clock runs on
        {1.0, Act::Press, {4, 4}, false, 1, 7, 3.5},                         // refused stone charges nothing
        {1.0, Act::Reset, {}, false, 1, 0, 0, {"BlackTime 0ms", "WhiteTime 0ms"}},
    }},
    {"LocalWhite", White, {
        {0.0, Act::Start, {}, false, 1, 0, 0},
        {0.1, Act::Tick, {}, false, 1, 0, 0, {"BlackTime 100ms"}},          // the opponent's clock from Start
        {2.0, Act::Tick, {4, 4}, true, 1, 2.1, 0, {"WhiteTime 0ms"}},
        {3.0, Act::Tick, {}, false, 1, 2.1, 0, {"WhiteTime 3000ms"}},
        {0.0, Act::Press, {16, 16}, false, 1, 2.1, 3},
        {60.0, Act::Start, {}, false, 1, 2.1, 3},                            // totals kept, stamp renewed
        {1.0, Act::Tick, {}, false, 1, 2.1, 3, {"BlackTime 3100ms"}},
        {0.5, Act::Tick, {16, 16}, true, 1, 3.6, 3},                         // refused, charged all the same
        {60.0, Act::Start, {}, false, 1, 0, 0, {"BlackTime 0ms", "WhiteTime 0ms"}},  // the next game's clocks
        {1.0, Act::Tick, {}, false, 1, 0, 0, {"BlackTime 1000ms"}},
    }},
};

class Clocks : public testing::TestWithParam<ClockScenario> {};

TEST_P(Clocks, ChargeAndShow) {
    const ClockScenario& s = GetParam();
    Rig rig(s.myColor);
    for (size_t i = 0; i < s.steps.size(); ++i) {
        const ClockStep& step = s.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        rig.clock.Advance(step.advance);
        rig.log.clear();
        Script::Get().sends = {step.send};
        Script::Get().received = {step.receives ? std::optional<Point>(step.point) : std::nullopt};
        rig.Do(step.act, step.point);
        EXPECT_NEAR(rig.game.UsedTime[Black] * SecondsPerDay, step.black, 1e-6);
        EXPECT_NEAR(rig.game.UsedTime[White] * SecondsPerDay, step.white, 1e-6);
        std::vector<std::string> readouts;
        for (const auto& line : rig.log)
            if (line.starts_with("BlackTime") || line.starts_with("WhiteTime")) readouts.push_back(line);
        EXPECT_EQ(readouts, step.readouts);
    }
}

INSTANTIATE_TEST_SUITE_P(Match, Clocks, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<ClockScenario>& info) { return info.param.name; });

TEST(Clocks, ResetKeepsTheStampUntilTheNextStart) {
    Rig rig(Black);
    rig.match.Start1Click();
    const double started = rig.game.LastStamp;
    rig.clock.Advance(30);
    rig.match.Reset1Click();
    EXPECT_EQ(rig.game.LastStamp, started);
    rig.clock.Advance(30);
    rig.match.Start1Click();
    EXPECT_EQ(rig.game.LastStamp, rig.clock.days);
}

TEST(MonotonicDays, NeverGoesBackAndCountsInDays) {
    const double first = MonotonicDays();
    double last = first;
    for (int i = 0; i < 100000; ++i) {
        const double now = MonotonicDays();
        ASSERT_GE(now, last);
        last = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE((MonotonicDays() - first) * SecondsPerDay, 0.05);
}

struct SplitCase {
    double seconds;
    int64_t hours;
    int32_t minutes, seconds_;
};

TEST(SplitDays, HoursMinutesSeconds) {
    const SplitCase kCases[] = {
        {0, 0, 0, 0},
        {5, 0, 0, 5},                     // 5 s as a fraction of a day must not read 4 s
        {59.9996, 0, 1, 0},               // whole milliseconds first
        {59.9994, 0, 0, 59},
        {3723, 1, 2, 3},
        {43200, 12, 0, 0},
        {86399, 23, 59, 59},
        {86400 + 3723, 25, 2, 3},         // past a day: total hours
        {3 * 86400, 72, 0, 0},
        {-1, 0, 0, 0},                    // negative reads as zero
        {-86400 * 2, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seconds);
        const ClockReading r = SplitDays(c.seconds / SecondsPerDay);
        EXPECT_EQ(r.hours, c.hours);
        EXPECT_EQ(r.minutes, c.minutes);
        EXPECT_EQ(r.seconds, c.seconds_);
    }
    EXPECT_EQ(SplitDays(std::numeric_limits<double>::quiet_NaN()).hours, 0);
    EXPECT_GT(SplitDays(std::numeric_limits<double>::infinity()).hours, 0);
}

}  // namespace
