#include "session/IntervalSchedule.h"

#include <algorithm>
#include <stdexcept>

IntervalSchedule::IntervalSchedule(std::int64_t intervalNs) : intervalNs_(intervalNs) {
    if (intervalNs <= 0)
        throw std::invalid_argument("the interval between starts must be above 0");
}

std::int64_t IntervalSchedule::dueInNs(std::int64_t nowNs) const {
    if (!firstNs_)
        return 0;
    return std::max<std::int64_t>(0, *firstNs_ + (slot_ + 1) * intervalNs_ - nowNs);
}

std::int64_t IntervalSchedule::startAt(std::int64_t nowNs) {
    if (!firstNs_) {
        firstNs_ = nowNs;
        return 0;
    }
    const std::int64_t sinceFirst = nowNs - *firstNs_;
    // Never the slot already taken, also for a start the caller made before it was due.
    slot_ = std::max(slot_ + 1, sinceFirst / intervalNs_);
    return sinceFirst;
}
