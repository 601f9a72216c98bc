#include "webcam/SpectrumBand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Ten standard deviations of the rows' noise: a dark frame's brightest row never reaches it.
constexpr double LightInNoise = 10.0;
// A noise-free dark frame has no noise to measure; light is at least two white pixels' worth.
constexpr std::int64_t LeastLight = 2 * PixelFullScale;

template <typename T> T lowerQuartile(std::vector<T> values) {
    const auto quarter = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 4);
    std::nth_element(values.begin(), quarter, values.end());
    return *quarter;
}

// The standard deviation of one row's total, from the differences of neighbouring rows: their
// median is blind to the band's two edges, however wide the band.
double rowNoise(const std::vector<std::int64_t>& totals) {
    if (totals.size() < 2)
        return 0.0;
    std::vector<std::int64_t> steps;
    for (std::size_t r = 1; r < totals.size(); ++r)
        steps.push_back(std::llabs(totals[r] - totals[r - 1]));
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    // The median absolute value of a difference of two normal samples is 0.954 sigma.
    return double(*middle) / 0.954;
}

} // namespace

std::vector<std::int64_t> rowTotals(const RgbFrame& frame) {
    std::vector<std::int64_t> totals(static_cast<std::size_t>(frame.height), 0);
    const std::size_t rowBytes = std::size_t(frame.width) * 3;
    for (std::size_t r = 0; r < totals.size(); ++r) {
        const std::uint8_t* row = frame.pixels.data() + r * rowBytes;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < rowBytes; ++i)
            total += row[i];
        totals[r] = total;
    }
    return totals;
}

std::optional<RowBand> findBand(const RgbFrame& frame) {
    const std::vector<std::int64_t> totals = rowTotals(frame);
    if (totals.empty())
        return std::nullopt;
    const std::int64_t background = lowerQuartile(totals);
    const auto peak = std::max_element(totals.begin(), totals.end());
    const std::int64_t excess = *peak - background;
    if (excess < LeastLight || double(excess) <= LightInNoise * rowNoise(totals))
        return std::nullopt;
    const auto bright = [&](std::size_t r) { return 2 * (totals[r] - background) >= excess; };
    std::size_t first = static_cast<std::size_t>(peak - totals.begin());
    std::size_t last = first;
    while (first > 0 && bright(first - 1))
        --first;
    while (last + 1 < totals.size() && bright(last + 1))
        ++last;
    return RowBand{int(first), int(last)};
}

void sumBand(const RgbFrame& frame, RowBand band, std::span<std::int32_t> scan) {
    std::fill(scan.begin(), scan.end(), 0);
    const std::size_t rowBytes = std::size_t(frame.width) * 3;
    for (int r = band.first; r <= band.last; ++r) {
        const std::uint8_t* pixel = frame.pixels.data() + std::size_t(r) * rowBytes;
        for (std::int32_t& element : scan) {
            element += pixel[0] + pixel[1] + pixel[2];
            pixel += 3;
        }
    }
}

int bandResolution(int rows) {
    const std::int64_t largest = std::int64_t(rows) * PixelFullScale;
    int bits = 1;
    while ((std::int64_t{1} << bits) - 1 < largest)
        ++bits;
    return bits;
}
