#include "processing/Resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A cubic calibration's wavelengths, uneven, over 200 pixels.
std::vector<double> cubicWavelengths() {
    std::vector<double> x;
    for (int j = 0; j < 200; ++j)
        x.push_back(350.2 + 0.31 * j + 2e-4 * j * j - 3e-7 * j * j * j);
    return x;
}

// A straight line is kept by linear interpolation, whatever the grid.
TEST(Resampling, PutsEveryMultipleOfTheStepWithinTheRangeOnTheLine) {
    const std::vector<double> x = cubicWavelengths();
    std::vector<double> y;
    for (double nm : x)
        y.push_back(12.5 - 0.02 * nm);
    const EvenSamples grid = resampledLinear(x, y, 0.5);
    // From 350.2 to 350.2 + 61.69 + 7.9202 - 2.352637... = 417.4575...
    EXPECT_EQ(grid.first, 701);
    EXPECT_EQ(grid.step, 0.5);
    ASSERT_EQ(grid.values.size(), 134u);
    EXPECT_EQ(grid.x(0), 350.5);
    EXPECT_EQ(grid.x(grid.values.size() - 1), 417.0);
    for (std::size_t i = 0; i < grid.values.size(); ++i)
        EXPECT_NEAR(grid.values[i], 12.5 - 0.02 * grid.x(i), 1e-12) << i;
}

// Between two samples the value is theirs weighted by the distance; a grid point on a sample
// takes the sample's value; the ends of the range count when they are multiples.
TEST(Resampling, InterpolatesBetweenTheTwoNeighbours) {
    const std::vector<double> x{1.0, 1.5, 3.0};
    const std::vector<double> y{10.0, 20.0, 50.0};
    const EvenSamples grid = resampledLinear(x, y, 0.5);
    EXPECT_EQ(grid.first, 2);
    EXPECT_EQ(grid.values, (std::vector<double>{10.0, 20.0, 30.0, 40.0, 50.0}));
}

// Falling wavelengths give the grid rising, the same as their rising mirror.
TEST(Resampling, FallingWavelengthsGiveTheSameGrid) {
    const std::vector<double> x = cubicWavelengths();
    std::vector<double> y;
    for (std::size_t j = 0; j < x.size(); ++j)
        y.push_back(std::sin(0.1 * double(j)));
    const std::vector<double> fallingX(x.rbegin(), x.rend());
    const std::vector<double> fallingY(y.rbegin(), y.rend());
    const EvenSamples rising = resampledLinear(x, y, 0.2);
    const EvenSamples falling = resampledLinear(fallingX, fallingY, 0.2);
    EXPECT_EQ(falling.first, rising.first);
    EXPECT_EQ(falling.values, rising.values);
}

// A grid point between a gap and its neighbour is a gap; one on a sample beside a gap keeps the
// sample's value, and a gap at the end leaves the grid over the whole range.
TEST(Resampling, AGridPointNextToAGapIsAGap) {
    const std::vector<double> x{0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
    const std::vector<double> y{1.0, 2.0, NaN, 4.0, 5.0, NaN};
    const EvenSamples grid = resampledLinear(x, y, 0.5);
    ASSERT_EQ(grid.values.size(), 11u);
    const std::vector<bool> gap{false, false, false, true, true, true,
                                false, false, false, true, true};
    for (std::size_t i = 0; i < gap.size(); ++i)
        EXPECT_EQ(std::isnan(grid.values[i]), gap[i]) << grid.x(i);
    EXPECT_EQ(grid.values[2], 2.0);
    EXPECT_EQ(grid.values[6], 4.0);
    EXPECT_EQ(grid.values[7], 4.5);
}

// Few samples: none gives no grid, one gives a point only on a multiple, a range between two
// multiples gives none.
TEST(Resampling, FewSamplesGiveWhatLiesOnTheGrid) {
    EXPECT_TRUE(resampledLinear({}, {}, 1.0).values.empty());
    const std::vector<double> on{500.0}, off{500.3}, between{500.1, 500.4}, values{7.0, 8.0};
    EXPECT_EQ(resampledLinear(on, values, 0.5).values, std::vector<double>{7.0});
    EXPECT_EQ(resampledLinear(on, values, 0.5).first, 1000);
    EXPECT_TRUE(resampledLinear(off, values, 0.5).values.empty());
    EXPECT_TRUE(resampledLinear(between, values, 0.5).values.empty());
}

// A step like 0.1 is not a binary fraction; its multiples are still the doubles k * 0.1, from the
// first at or above the lowest wavelength, whatever the division rounds.
TEST(Resampling, GridStartsAtTheFirstMultipleAtOrAboveTheLowest) {
    const std::vector<double> x{0.3, 0.7};
    const std::vector<double> y{1.0, 1.0};
    const EvenSamples grid = resampledLinear(x, y, 0.1);
    ASSERT_FALSE(grid.values.empty());
    EXPECT_GE(grid.x(0), 0.3);
    EXPECT_LT(double(grid.first - 1) * 0.1, 0.3);
    EXPECT_LE(grid.x(grid.values.size() - 1), 0.7);
    EXPECT_GT(double(grid.first + std::int64_t(grid.values.size())) * 0.1, 0.7);
}

struct Refusal {
    const char* name;
    std::vector<double> x;
    double step;
    std::string message;
};

class ResamplingRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(ResamplingRefusal, SaysWhy) {
    const Refusal& c = GetParam();
    const std::vector<double> y(c.x.size(), 1.0);
    try {
        resampledLinear(c.x, y, c.step);
        FAIL() << "resampled";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_THROW(checkResampling(c.x, c.step), std::invalid_argument);
}

const std::string NoGrid =
    "The wavelengths neither rise nor fall throughout, so the values have no neighbours to "
    "interpolate between on an even grid.";

INSTANTIATE_TEST_SUITE_P(
    Cases, ResamplingRefusal,
    testing::Values(
        Refusal{"ZeroStep", {1, 2}, 0.0, "A resampling step of 0 nm is none from 0.001 to 100 nm."},
        Refusal{"NegativeStep",
                {1, 2},
                -1.0,
                "A resampling step of -1 nm is none from 0.001 to 100 nm."},
        Refusal{
            "NaNStep", {1, 2}, NaN, "A resampling step of nan nm is none from 0.001 to 100 nm."},
        Refusal{"TooFine",
                {1, 2},
                0.0005,
                "A resampling step of 0.0005 nm is none from 0.001 to 100 nm."},
        Refusal{
            "TooCoarse", {1, 2}, 101, "A resampling step of 101 nm is none from 0.001 to 100 nm."},
        Refusal{"NaNWavelength",
                {1, NaN, 3},
                1.0,
                "A wavelength is not a number, so the values have no place on an even grid."},
        Refusal{"Turning", {1, 3, 2}, 1.0, NoGrid}, Refusal{"Repeated", {1, 1, 2}, 1.0, NoGrid},
        Refusal{"TooManyPoints",
                {0, 2000},
                0.001,
                "A resampling step of 0.001 nm gives more than 1000000 points over the "
                "wavelengths."},
        Refusal{
            "FarFromZero", {1e300}, 1.0, "The wavelengths lie too far from 0 for a grid of 1 nm."}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

struct StepCase {
    const char* name;
    std::vector<double> x;
    double step;
};

class SuggestedStep : public testing::TestWithParam<StepCase> {};

TEST_P(SuggestedStep, IsOneTwoOrFiveTimesAPowerOfTenWithinTheSpacing) {
    EXPECT_EQ(suggestedResamplingStep(GetParam().x), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuggestedStep,
                         testing::Values(StepCase{"ThirdOfANanometre", {350, 350.32, 350.64}, 0.2},
                                         StepCase{"Falling", {700, 699.4, 698.8}, 0.5},
                                         StepCase{"ExactlyOne", {400, 401, 402}, 1.0},
                                         StepCase{"Three", {400, 403}, 2.0},
                                         StepCase{"ExactlyATenth", {400, 400.1}, 0.1},
                                         StepCase{"BelowTheFinest", {400, 400.0001}, 0.001},
                                         StepCase{"AboveTheCoarsest", {0, 1000}, 100.0},
                                         StepCase{"OnePoint", {400}, 1.0},
                                         StepCase{"NoSpacing", {400, 400}, 1.0}),
                         [](const testing::TestParamInfo<StepCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
