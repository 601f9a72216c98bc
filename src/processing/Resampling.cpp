#include "processing/Resampling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// As a message shows a number: up to 15 digits, without an exponent where it is short.
std::string text(double value) {
    char out[32];
    return std::string(
        out, std::to_chars(out, out + sizeof out, value, std::chars_format::general, 15).ptr);
}

// The grid's indexes as doubles stay whole and exact below this.
constexpr double MaxGridIndex = 0x1p52;

struct GridRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// The multiples of step from low to high, both included. ceil and floor of the quotients may be
// one off where the division rounds; the products decide.
GridRange gridRange(double low, double high, double step) {
    GridRange range{static_cast<std::int64_t>(std::ceil(low / step)),
                    static_cast<std::int64_t>(std::floor(high / step))};
    while (double(range.first) * step < low)
        ++range.first;
    while (double(range.first - 1) * step >= low)
        --range.first;
    while (double(range.last) * step > high)
        --range.last;
    while (double(range.last + 1) * step <= high)
        ++range.last;
    return range;
}

// x in rising order, without copying: falling x are read from the end.
class Rising {
public:
    Rising(std::span<const double> x, std::span<const double> y)
        : x_(x), y_(y), falling_(x.size() > 1 && x.back() < x.front()) {}
    std::size_t size() const { return x_.size(); }
    double x(std::size_t i) const { return x_[index(i)]; }
    double y(std::size_t i) const { return y_[index(i)]; }

private:
    std::size_t index(std::size_t i) const { return falling_ ? x_.size() - 1 - i : i; }
    std::span<const double> x_, y_;
    bool falling_;
};

} // namespace

bool isResamplingStep(double step) {
    return step >= MinResamplingStep && step <= MaxResamplingStep;
}

void checkResampling(std::span<const double> x, double step) {
    if (!isResamplingStep(step))
        throw std::invalid_argument("A resampling step of " + text(step) + " nm is none from " +
                                    text(MinResamplingStep) + " to " + text(MaxResamplingStep) +
                                    " nm.");
    for (const double value : x)
        if (!std::isfinite(value))
            throw std::invalid_argument("A wavelength is not a number, so the values have no "
                                        "place on an even grid.");
    if (x.size() > 1) {
        const bool rising = x[1] > x[0];
        for (std::size_t i = 1; i < x.size(); ++i)
            if (rising ? !(x[i] > x[i - 1]) : !(x[i] < x[i - 1]))
                throw std::invalid_argument(
                    "The wavelengths neither rise nor fall throughout, so the values have no "
                    "neighbours to interpolate between on an even grid.");
    }
    if (x.empty())
        return;
    const auto [low, high] = std::minmax(x.front(), x.back());
    if (!(std::abs(low / step) < MaxGridIndex && std::abs(high / step) < MaxGridIndex))
        throw std::invalid_argument("The wavelengths lie too far from 0 for a grid of " +
                                    text(step) + " nm.");
    if ((high - low) / step > double(MaxResampledPoints) - 1)
        throw std::invalid_argument("A resampling step of " + text(step) + " nm gives more than " +
                                    std::to_string(MaxResampledPoints) +
                                    " points over the wavelengths.");
}

EvenSamples resampledLinear(std::span<const double> x, std::span<const double> y, double step) {
    checkResampling(x, step);
    if (y.size() < x.size())
        throw std::invalid_argument("resampledLinear: fewer values than wavelengths");
    EvenSamples out;
    out.step = step;
    if (x.empty())
        return out;
    const Rising points(x, y.first(x.size()));
    const std::size_t n = points.size();
    const GridRange range = gridRange(points.x(0), points.x(n - 1), step);
    out.first = range.first;
    if (range.last < range.first)
        return out;
    out.values.reserve(static_cast<std::size_t>(range.last - range.first + 1));
    std::size_t i = 0;
    for (std::int64_t k = range.first; k <= range.last; ++k) {
        const double g = double(k) * step;
        while (i + 1 < n && points.x(i + 1) <= g)
            ++i;
        // points.x(i) <= g, and g is below points.x(i + 1) where there is one.
        double value = std::numeric_limits<double>::quiet_NaN();
        if (points.x(i) == g) {
            value = points.y(i);
        } else if (i + 1 < n) {
            const double x0 = points.x(i);
            const double y0 = points.y(i);
            const double t = (g - x0) / (points.x(i + 1) - x0);
            value = y0 + (points.y(i + 1) - y0) * t;
        }
        out.values.push_back(std::isfinite(value) ? value
                                                  : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
}

double suggestedResamplingStep(std::span<const double> x) {
    if (x.size() < 2)
        return 1.0;
    const double spacing = std::abs(x.back() - x.front()) / double(x.size() - 1);
    if (!std::isfinite(spacing) || spacing <= 0)
        return 1.0;
    if (spacing <= MinResamplingStep)
        return MinResamplingStep;
    if (spacing >= MaxResamplingStep)
        return MaxResamplingStep;
    // A negative power of ten is divided by, so 0.2 is the double nearest 0.2. The logarithm may
    // round up to the next decade, so the one below is tried as well.
    const int exponent = static_cast<int>(std::floor(std::log10(spacing)));
    for (const int e : {exponent, exponent - 1}) {
        const double power = std::pow(10.0, std::abs(e));
        for (const double m : {5.0, 2.0, 1.0}) {
            const double step = e < 0 ? m / power : m * power;
            if (step <= spacing)
                return std::max(step, MinResamplingStep);
        }
    }
    return MinResamplingStep;
}
