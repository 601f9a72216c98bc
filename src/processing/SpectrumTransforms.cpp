/*
 * Transforms channel values for output: absorbance from percent transmittance, and a centred
 * moving average that skips gaps. transformedChannels cuts the flat buffer into channels, applies
 * absorbance before smoothing to each, and copies the values after the channels untouched. The
 * moving average keeps its window sum in a RunningSum, adding each value as it enters and its
 * negative as it leaves.
 */
#include "processing/SpectrumTransforms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

std::vector<double> absorbanceOf(std::span<const double> percent) {
    std::vector<double> out(percent.size());
    for (std::size_t i = 0; i < percent.size(); ++i) {
        const double t = percent[i];
        // T = 10 gives 1 and T = 100 gives 0. log10 of 0 would be an infinity, so T must be above
        // 0.
        out[i] = std::isfinite(t) && t > 0 ? -std::log10(t / 100.0)
                                           : std::numeric_limits<double>::quiet_NaN();
    }
    return out;
}

// The window's sum is kept with Neumaier's compensation: adding and removing thousands of values
// of different size would otherwise drift from a direct sum.
namespace {

class RunningSum {
public:
    void add(double value) {
        const double next = sum_ + value;
        // The rounding error of each addition is collected, computed from whichever operand is
        // larger in magnitude, and value() adds it back once.
        compensation_ +=
            std::abs(sum_) >= std::abs(value) ? (sum_ - next) + value : (value - next) + sum_;
        sum_ = next;
    }
    double value() const { return sum_ + compensation_; }

private:
    double sum_ = 0;
    double compensation_ = 0;
};

} // namespace

std::vector<double> movingAverage(std::span<const double> values, std::size_t n) {
    if (n == 0 || n % 2 == 0)
        throw std::invalid_argument("movingAverage: the window must hold an odd number of points");
    const std::size_t size = values.size();
    const std::size_t half = n / 2;
    std::vector<double> out(size);
    RunningSum sum;
    std::size_t counted = 0;
    // The window of point i is [i - half, i + half] cut to the values; it gains one point on the
    // right and loses one on the left per step.
    const auto enter = [&](std::size_t k) {
        if (std::isfinite(values[k])) {
            sum.add(values[k]);
            ++counted;
        }
    };
    const auto leave = [&](std::size_t k) {
        if (std::isfinite(values[k])) {
            sum.add(-values[k]);
            --counted;
        }
    };
    // Points 0 .. half - 1 are entered first, so the first step, entering point half, completes
    // the window of point 0. With n = 5, i = 3 enters point 5 and drops point 0.
    for (std::size_t k = 0; k < std::min(half, size); ++k)
        enter(k);
    for (std::size_t i = 0; i < size; ++i) {
        if (i + half < size)
            enter(i + half);
        if (i > half)
            leave(i - half - 1);
        // counted holds only finite values. A finite value[i] is itself in its window, so counted
        // is at least 1 here.
        out[i] = std::isfinite(values[i]) ? sum.value() / double(counted)
                                          : std::numeric_limits<double>::quiet_NaN();
    }
    return out;
}

bool isOfferedSmoothing(long long n) {
    return n == 3 || n == 5 || n == 9 || n == 15 || n == 25;
}

std::vector<double> transformedChannels(std::span<const double> values, std::size_t channels,
                                        std::size_t channelLength,
                                        const ValueTransform& transform) {
    // Dividing rather than multiplying keeps channels * channelLength from overflowing. 2 channels
    // of 1024 fit in 2100 values, and the last 52 are copied as they are.
    if (channelLength != 0 && channels > values.size() / channelLength)
        throw std::invalid_argument("transformedChannels: the channels do not fit in the values");
    std::vector<double> out(values.begin(), values.end());
    for (std::size_t k = 0; k < channels; ++k) {
        std::span<const double> channel = values.subspan(k * channelLength, channelLength);
        std::vector<double> done(channel.begin(), channel.end());
        if (transform.absorbance)
            done = absorbanceOf(done);
        // smoothing must be odd, as movingAverage throws on an even window.
        if (transform.smoothing > 1)
            done = movingAverage(done, transform.smoothing);
        std::copy(done.begin(), done.end(), out.begin() + std::ptrdiff_t(k * channelLength));
    }
    return out;
}
