#pragma once

#include <cstdint>
#include <optional>

// The starts of measurements at intervals. They sit on a grid, the first start plus whole
// intervals, so a timer that fires late or a measurement that runs long never pushes the later
// starts back. A start after a measurement that ran past its slot takes the last slot it passed,
// so the one after it waits for the next grid point: no burst of starts to catch up. Times are
// nanoseconds of one monotonic clock.
class IntervalSchedule {
public:
    // intervalNs above 0.
    explicit IntervalSchedule(std::int64_t intervalNs);

    // Nanoseconds from nowNs to the next start; 0 when it is due, as the first start always is.
    std::int64_t dueInNs(std::int64_t nowNs) const;
    // A start at nowNs: the first one is the grid's origin, a later one takes the last slot
    // not after nowNs. Returns the nanoseconds from the first start to this one.
    std::int64_t startAt(std::int64_t nowNs);

private:
    std::int64_t intervalNs_;
    std::optional<std::int64_t> firstNs_;
    // The grid point of the last start, counted from the first start's 0.
    std::int64_t slot_ = 0;
};
