#include "processing/NoiseLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The median of |N(0, 2 s^2)|, the difference of two normal deviates of deviation s, is 0.954 s.
constexpr double MedianStepPerDeviation = 0.954;

double median(std::vector<double> values) {
    auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

double noiseOfNeighbours(std::span<const double> values) {
    if (values.size() < 2)
        return 0;
    std::vector<double> steps;
    steps.reserve(values.size() - 1);
    for (std::size_t i = 1; i < values.size(); ++i)
        steps.push_back(std::abs(values[i] - values[i - 1]));
    return median(std::move(steps)) / MedianStepPerDeviation;
}

bool standsAboveNoise(std::span<const double> values, double least) {
    if (values.empty())
        return false;
    const double highest = *std::max_element(values.begin(), values.end());
    const double baseline = median(std::vector<double>(values.begin(), values.end()));
    return highest - baseline > std::max(least, NoiseDeviations * noiseOfNeighbours(values));
}
