/*
 * Checks the spectrum transforms: absorbanceOf turns percent transmission into absorbance and
 * leaves a gap where there is no finite logarithm, and movingAverage smooths with an odd, centred
 * window that shrinks at the ends and skips gaps. isOfferedSmoothing admits only a fixed set of
 * widths, and transformedChannels applies absorbance and then smoothing to each channel's block on
 * its own. The smoothing is compared point by point against directAverage, a plain sum over each
 * clipped window, on seeded random spectra with scattered gaps.
 */
#include "processing/SpectrumTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(TransformAbsorbance, IsMinusLog10OfTheFraction) {
    // 100 % is a fraction of 1 and gives exactly 0, 10 % gives 1, and 0.001 % gives -log10(1e-5) =
    // 5; 200 % is more than the reference, so its absorbance is negative.
    const std::vector<double> percent{100, 10, 1, 50, 200, 0.001};
    const std::vector<double> a = absorbanceOf(percent);
    ASSERT_EQ(a.size(), percent.size());
    EXPECT_EQ(a[0], 0.0);
    EXPECT_DOUBLE_EQ(a[1], 1.0);
    EXPECT_DOUBLE_EQ(a[2], 2.0);
    EXPECT_DOUBLE_EQ(a[3], -std::log10(0.5));
    EXPECT_LT(a[4], 0.0) << "more light than the white reference";
    EXPECT_DOUBLE_EQ(a[5], 5.0);
}

TEST(TransformAbsorbance, NoLightOrNoNumberIsAGapNeverAnInfinity) {
    // Zero, negative zero and negative percents have no finite logarithm, and an infinite percent
    // would give an infinite absorbance, so the first six all become NaN; only the final 50 stays
    // finite.
    const std::vector<double> percent{0, -0.0, -3, NaN, Inf, -Inf, 50};
    const std::vector<double> a = absorbanceOf(percent);
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        EXPECT_TRUE(std::isnan(a[i])) << i;
    EXPECT_TRUE(std::isfinite(a.back()));
    EXPECT_TRUE(absorbanceOf({}).empty());
}

// The average over the points of the window that exist and are no gap, as a reader would sum it.
double directAverage(const std::vector<double>& v, std::size_t i, std::size_t n) {
    // The window reaches n / 2 points on each side of i and is clipped to the vector, so n = 5 at
    // i = 0 covers indices 0 to 2. count is at least 1, because the test calls this only for a
    // point that is not a gap.
    const std::size_t half = n / 2;
    const std::size_t first = i >= half ? i - half : 0;
    const std::size_t last = std::min(v.size() - 1, i + half);
    long double sum = 0;
    int count = 0;
    for (std::size_t k = first; k <= last; ++k)
        if (std::isfinite(v[k])) {
            sum += v[k];
            ++count;
        }
    return double(sum / count);
}

struct SmoothingCase {
    const char* name;
    std::size_t n;
    std::size_t size;
    double gapShare; // of the points, made gaps
};

class TransformMovingAverage : public testing::TestWithParam<SmoothingCase> {};

// Spectrum-like data: a large offset with noise, so a running sum that drifts shows.
TEST_P(TransformMovingAverage, EqualsTheDirectAverageOfEachWindow) {
    const SmoothingCase& c = GetParam();
    std::mt19937_64 random(1234);
    std::normal_distribution<double> noise(0, 300);
    std::bernoulli_distribution gap(c.gapShare);
    std::vector<double> values(c.size);
    for (std::size_t i = 0; i < c.size; ++i)
        values[i] = gap(random) ? NaN : 40000 + 20000 * std::sin(double(i) / 90) + noise(random);
    const std::vector<double> smoothed = movingAverage(values, c.n);
    ASSERT_EQ(smoothed.size(), values.size());
    for (std::size_t i = 0; i < c.size; ++i) {
        if (std::isnan(values[i])) {
            EXPECT_TRUE(std::isnan(smoothed[i])) << "a gap stays a gap at " << i;
            continue;
        }
        const double expected = directAverage(values, i, c.n);
        // The tolerance is relative, 1e-9 of the expected value, so it scales with the large
        // offset.
        ASSERT_NEAR(smoothed[i], expected, std::abs(expected) * 1e-9) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TransformMovingAverage,
    testing::Values(SmoothingCase{"One", 1, 50, 0}, SmoothingCase{"Three", 3, 2048, 0},
                    SmoothingCase{"Five", 5, 2048, 0}, SmoothingCase{"Nine", 9, 2048, 0.05},
                    SmoothingCase{"Fifteen", 15, 3648, 0.2},
                    SmoothingCase{"TwentyFive", 25, 65536, 0.01},
                    SmoothingCase{"WiderThanTheSpectrum", 25, 7, 0},
                    SmoothingCase{"OnePoint", 5, 1, 0}),
    [](const testing::TestParamInfo<SmoothingCase>& info) { return std::string(info.param.name); });

TEST(TransformMovingAverageEnds, ShrinkTheWindowInsteadOfInventingValues) {
    const std::vector<double> values{1, 2, 3, 4, 10};
    const std::vector<double> smoothed = movingAverage(values, 5);
    // n = 5 reaches two points on each side: index 0 averages {1,2,3} = 2, index 1 averages
    // {1,2,3,4} = 2.5, index 3 averages {2,3,4,10} = 4.75, and index 4 averages {3,4,10} = 17/3.
    const std::vector<double> expected{2, 2.5, 4, 4.75, 17.0 / 3};
    ASSERT_EQ(smoothed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(smoothed[i], expected[i]) << i;
}

TEST(TransformMovingAverageEnds, AGapReachesNoFurtherThanItsNeighboursWindows) {
    std::vector<double> values(21, 7.0);
    // The neighbours' windows drop the gap and average only 7s, so they stay exactly 7; the gap
    // itself is not filled.
    values[10] = NaN;
    const std::vector<double> smoothed = movingAverage(values, 5);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (i == 10)
            EXPECT_TRUE(std::isnan(smoothed[i]));
        else
            EXPECT_EQ(smoothed[i], 7.0) << i;
    const std::vector<double> allGaps = movingAverage(std::vector<double>(4, NaN), 3);
    for (double v : allGaps)
        EXPECT_TRUE(std::isnan(v));
}

TEST(TransformMovingAverageEnds, EvenOrEmptyWindowIsRefusedAndOnlyTheOfferedOnesAreOffered) {
    const std::vector<double> values{1, 2, 3};
    // A width of zero or an even width has no centre point and is refused; an empty input with a
    // valid width gives an empty result.
    EXPECT_THROW(movingAverage(values, 0), std::invalid_argument);
    EXPECT_THROW(movingAverage(values, 4), std::invalid_argument);
    EXPECT_TRUE(movingAverage({}, 3).empty());
    // movingAverage accepts a width of 1, yet isOfferedSmoothing rejects it, and it also rejects
    // other odd widths such as 7 and 27.
    for (long long n : {3LL, 5LL, 9LL, 15LL, 25LL})
        EXPECT_TRUE(isOfferedSmoothing(n)) << n;
    for (long long n : {-3LL, 0LL, 1LL, 2LL, 7LL, 11LL, 27LL, 1LL << 40})
        EXPECT_FALSE(isOfferedSmoothing(n)) << n;
}

} // namespace

namespace {

// Each channel on its own: smoothing does not reach across from channel 1 into channel 2, and
// the element after them stays as it was.
TEST(TransformChannels, AbsorbanceThenSmoothingPerChannel) {
    // Channel 1 at 10 % has absorbance 1 and channel 2 at 100 % has 0. A window of 3 that reached
    // across indices 2 and 3 would mix 1 and 0, so the exact results show that the channels are
    // kept apart. Index 6 lies past 2 × 3 and keeps 55.
    const std::vector<double> percent{10, 10, 10, 100, 100, 100, 55};
    const std::vector<double> out = transformedChannels(percent, 2, 3, {true, 3});
    const std::vector<double> expected{1, 1, 1, 0, 0, 0, 55};
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(transformedChannels(percent, 1, 7, {}), percent);
    // 2 channels of 4 pixels need 8 values, but only 7 are given.
    EXPECT_THROW(transformedChannels(percent, 2, 4, {}), std::invalid_argument);
}

} // namespace
