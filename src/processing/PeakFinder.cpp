/*
 * Finds the prominent peaks of a sampled series. findPeaks turns infinities into NaN gaps and
 * takes the finite range to scale the least prominence. It then walks localMaxima's candidates in
 * index order and gives each the prominence from lowestTowardsHigher on both sides. The survivors
 * are sorted by prominence and cut to maximumCount.
 */
#include "processing/PeakFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The maxima inside runs of numbers: each run of equal values whose neighbours are both lower,
// at its middle.
std::vector<std::size_t> localMaxima(std::span<const double> values) {
    std::vector<std::size_t> maxima;
    const std::size_t n = values.size();
    std::size_t k = 1;
    while (k + 1 < n) {
        const double before = values[k - 1];
        // Only a rise starts a candidate run. Index 0 and the last index are never candidates, and
        // a NaN on either side of a point skips it.
        if (std::isnan(before) || std::isnan(values[k]) || !(values[k] > before)) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end + 1 < n && values[end + 1] == values[k])
            ++end;
        if (end + 1 < n && values[end + 1] < values[k])
            maxima.push_back(k + (end - k) / 2);
        k = end + 1;
    }
    return maxima;
}

// The lowest number from the peak outwards (step -1 or +1) up to the first higher number or the
// data's end.
double lowestTowardsHigher(std::span<const double> values, std::size_t peak, int step) {
    const double height = values[peak];
    double lowest = height;
    for (auto k = static_cast<std::ptrdiff_t>(peak) + step;
         k >= 0 && k < static_cast<std::ptrdiff_t>(values.size()); k += step) {
        const double value = values[static_cast<std::size_t>(k)];
        if (std::isnan(value))
            continue;
        if (value > height)
            break;
        lowest = std::min(lowest, value);
    }
    return lowest;
}

std::optional<double> range(std::span<const double> values) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (double value : values)
        if (std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    if (!(high > low))
        return std::nullopt;
    return high - low;
}

} // namespace

std::vector<Peak> findPeaks(std::span<const double> data, const PeakFinderOptions& options) {
    // Infinities are no measured values; they count as gaps.
    std::vector<double> values(data.begin(), data.end());
    for (double& value : values)
        if (!std::isfinite(value))
            value = std::numeric_limits<double>::quiet_NaN();
    const std::optional<double> span = range(values);
    // Flat, empty or all-gap data has no range. Two finite extremes such as -1e308 and 1e308 can
    // still differ by infinity, and that data gives no peaks either.
    if (!span || !std::isfinite(*span))
        return {};
    const double least = options.minimumProminence * *span;
    std::vector<Peak> peaks;
    for (std::size_t index : localMaxima(values)) {
        // The base is the higher of the two side minima. In 0,5,2,8,1 the peak 8 sees 0 on the
        // left and 1 on the right, so its prominence is 8 - 1 = 7.
        const double base = std::max(lowestTowardsHigher(values, index, -1),
                                     lowestTowardsHigher(values, index, +1));
        const double prominence = values[index] - base;
        if (prominence > 0.0 && prominence >= least)
            peaks.push_back({index, prominence});
    }
    // stable_sort keeps the ascending index order that localMaxima gives among equal prominences,
    // so the lower index comes first.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const Peak& a, const Peak& b) { return a.prominence > b.prominence; });
    // A maximumCount of 0 leaves no peaks.
    if (peaks.size() > options.maximumCount)
        peaks.resize(options.maximumCount);
    return peaks;
}
