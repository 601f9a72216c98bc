#include "session/IntervalSchedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t S = 1000 * Ms;
constexpr std::int64_t Interval = 10 * S;
// The clock's reading at the first start: the grid is counted from there, not from the clock's 0.
constexpr std::int64_t First = 1234 * S + 567;

struct Case {
    const char* name;
    // The starts made, in nanoseconds after the first; the first is at 0.
    std::vector<std::int64_t> starts;
    std::int64_t now;
    std::int64_t dueIn;
};

class IntervalScheduleCase : public testing::TestWithParam<Case> {};

TEST_P(IntervalScheduleCase, NextStartIsDueOnTheGrid) {
    const Case& c = GetParam();
    IntervalSchedule schedule(Interval);
    for (const std::int64_t start : c.starts)
        EXPECT_EQ(schedule.startAt(First + start), start);
    EXPECT_EQ(schedule.dueInNs(First + c.now), c.dueIn);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, IntervalScheduleCase,
    testing::Values(
        Case{"FirstStartIsDueAtOnce", {}, 0, 0},
        Case{"OnTimeWaitsForTheNextSlot", {0}, 3 * S, 7 * S},
        Case{"TimerFiredEarlyWaitsTheRest", {0}, 10 * S - Ms / 2, Ms / 2},
        Case{"DueExactlyAtTheSlot", {0}, 10 * S, 0},
        Case{"StartLateByALittleKeepsTheGrid", {0, 10 * S + 2 * Ms}, 12 * S, 8 * S},
        Case{"StartExactlyAtASlot", {0, 10 * S}, 10 * S, 10 * S},
        Case{"MeasurementPastItsSlotIsDueAtOnce", {0}, 25 * S, 0},
        Case{"StartPastOneSlotWaitsForTheNext", {0, 15 * S}, 15 * S, 5 * S},
        Case{"StartPastSeveralSlotsWaitsForTheNext", {0, 25 * S}, 25 * S, 5 * S},
        Case{"StartPastSlotsExactlyAtOneWaitsAWholeInterval", {0, 20 * S}, 20 * S, 10 * S},
        Case{"StartBeforeItsSlotStillTakesIt", {0, 9 * S}, 9 * S, 11 * S}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A timer of whole milliseconds that fires late, and a measurement between starts: a thousand
// starts each stay within the timer's lateness of their own grid point.
TEST(IntervalSchedule, ManyStartsLateByTheTimerNeverAccumulate) {
    constexpr std::int64_t Short = 10 * Ms;
    constexpr std::int64_t TimerLate = Ms / 5;
    constexpr std::int64_t Measuring = 3 * Ms + 123;
    IntervalSchedule schedule(Short);
    std::int64_t now = First;
    for (std::int64_t k = 0; k < 1000; ++k) {
        ASSERT_EQ(schedule.dueInNs(now), 0) << k;
        const std::int64_t start = schedule.startAt(now);
        ASSERT_GE(start, k * Short) << k;
        ASSERT_LT(start, k * Short + Ms + TimerLate) << k;
        now += Measuring;
        const std::int64_t wait = schedule.dueInNs(now);
        ASSERT_GT(wait, 0) << k;
        now += (wait + Ms - 1) / Ms * Ms + TimerLate;
    }
}

// At 10 s intervals a first measurement of 25 s: the next starts at once, the one after at 30 s
// and the one after that at 40 s.
TEST(IntervalSchedule, LongMeasurementStartsTheNextAtOnceAndThenKeepsTheGrid) {
    IntervalSchedule schedule(Interval);
    EXPECT_EQ(schedule.startAt(First), 0);
    EXPECT_EQ(schedule.dueInNs(First + 25 * S), 0);
    EXPECT_EQ(schedule.startAt(First + 25 * S), 25 * S);
    EXPECT_EQ(schedule.dueInNs(First + 26 * S), 4 * S);
    EXPECT_EQ(schedule.dueInNs(First + 30 * S), 0);
    EXPECT_EQ(schedule.startAt(First + 30 * S + Ms), 30 * S + Ms);
    EXPECT_EQ(schedule.dueInNs(First + 31 * S), 9 * S);
}

TEST(IntervalSchedule, IntervalOfNothingIsRefused) {
    EXPECT_THROW(IntervalSchedule(0), std::invalid_argument);
    EXPECT_THROW(IntervalSchedule(-Ms), std::invalid_argument);
}

} // namespace
