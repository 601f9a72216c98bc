#include "processing/PeakFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

std::vector<std::size_t> indices(const std::vector<Peak>& peaks) {
    std::vector<std::size_t> result;
    for (const Peak& peak : peaks)
        result.push_back(peak.index);
    return result;
}

struct PeakCase {
    std::string name;
    std::vector<double> values;
    std::vector<std::size_t> expected; // most prominent first
};

class PeakFinderCases : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakFinderCases, FindsTheProminentMaximaMostProminentFirst) {
    EXPECT_EQ(indices(findPeaks(GetParam().values)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PeakFinderCases,
    ::testing::Values(PeakCase{"SinglePeak", {0, 1, 5, 1, 0}, {2}},
                      PeakCase{"OddPlateauAtItsMiddle", {0, 1, 5, 5, 5, 1, 0}, {3}},
                      PeakCase{"EvenPlateauAtItsLeftMiddle", {0, 5, 5, 5, 5, 0}, {2}},
                      PeakCase{"ShoulderPlateauIsNoPeak", {0, 5, 5, 7, 0}, {3}},
                      PeakCase{"TwoPeaksHigherFirst", {0, 3, 0, 9, 0}, {3, 1}},
                      // The small peak's base is the dip towards the higher one, not the far end.
                      PeakCase{"ProminenceFromTheHigherSide", {0, 10, 2, 4, 1, 0}, {1, 3}},
                      PeakCase{"RisingEdgesAreNoPeaks", {9, 1, 0, 1, 9}, {}},
                      PeakCase{"EdgeMaximumAndInnerPeak", {9, 1, 6, 1, 0}, {2}},
                      PeakCase{"BesideAGapIsNoPeak", {0, 5, Gap, 1, 0}, {}},
                      PeakCase{"PeaksOnBothSidesOfAGap", {0, 6, 1, Gap, 0, 3, 0}, {1, 5}},
                      PeakCase{"AGapInsideAPlateauEndsIt", {0, 5, Gap, 5, 0}, {}},
                      PeakCase{"InfinityIsAGap", {0, 4, 1, Infinity, 1, 7, 0}, {5, 1}},
                      PeakCase{"MinusInfinityIsAGap", {0, 4, 0, -Infinity, 0, 2, 0}, {1, 5}},
                      PeakCase{"FlatDataHasNone", {3, 3, 3, 3, 3}, {}},
                      PeakCase{"AllGaps", {Gap, Gap, Gap}, {}}, PeakCase{"Empty", {}, {}},
                      PeakCase{"OnePoint", {4}, {}},
                      PeakCase{"TinyRipplesBelowTheThresholdAreDropped",
                               {0, 0.02, 0.01, 0.03, 0, 50, 100, 50, 0, 0.02, 0.01, 0},
                               {6}}),
    [](const auto& info) { return info.param.name; });

TEST(PeakFinder, ProminenceIsTheHeightAboveTheHigherOfTheTwoBases) {
    // 4: the higher 10 on the left with 2 between, the data's end on the right with 1 between.
    // 10: no higher point on either side, so 0 on the left and 1 on the right.
    const std::vector<Peak> peaks = findPeaks(std::vector<double>{0, 10, 2, 4, 1, 1});
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_DOUBLE_EQ(peaks[0].prominence, 9.0);
    EXPECT_DOUBLE_EQ(peaks[1].prominence, 2.0);
}

TEST(PeakFinder, TheThresholdIsAFractionOfTheDataRange) {
    // Range 100: a peak of prominence 5 passes at 4 % and fails at 6 %.
    const std::vector<double> values{0, 100, 0, 5, 0};
    EXPECT_EQ(indices(findPeaks(values, {0.04, 20})), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(indices(findPeaks(values, {0.06, 20})), (std::vector<std::size_t>{1}));
}

TEST(PeakFinder, KeepsOnlyTheMostProminentUpToTheCountLowerIndexFirstAmongEquals) {
    std::vector<double> values;
    for (int k = 0; k < 30; ++k) {
        values.push_back(0);
        values.push_back(k == 17 ? 20 : 10);
    }
    values.push_back(0);
    // The high one at 35, then the first 19 of the equal ones.
    std::vector<std::size_t> expected{35};
    for (std::size_t index = 1; expected.size() < 20; index += 2)
        if (index != 35)
            expected.push_back(index);
    EXPECT_EQ(indices(findPeaks(values)), expected);
}

TEST(PeakFinder, NoisyLineFindsTheLineAndNotTheNoise) {
    // A Gaussian line of height 1000 on a baseline with a deterministic +-5 ripple.
    std::vector<double> values;
    for (int k = 0; k < 400; ++k)
        values.push_back(100 + 1000 * std::exp(-std::pow((k - 250) / 6.0, 2)) +
                         5 * std::sin(k * 2.1) * std::cos(k * 0.7));
    const std::vector<Peak> peaks = findPeaks(values);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(static_cast<double>(peaks[0].index), 250.0, 1.0);
}

} // namespace
