#include "processing/PlotData.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

// The window's plot values and, from the same inputs, the exact values of our own outputs: the
// mean is exact, a sample below the dark level keeps its sign, and so does its percent.
struct PlotCase {
    std::string name;
    std::vector<std::int64_t> rawCounts;
    std::int32_t averaging;
    ReferenceFlags flags;
    std::vector<double> dark;
    std::vector<double> white;
    std::vector<double> expectedPlot;
    std::vector<double> expectedExact;
};

ReferenceFlags darkValid() {
    ReferenceFlags f;
    f.DarkValid = true;
    return f;
}

ReferenceFlags percentShown() {
    ReferenceFlags f;
    f.RawMode = false;
    f.WhiteValid = true;
    return f;
}

class PlotValuesFrom : public testing::TestWithParam<PlotCase> {};

TEST_P(PlotValuesFrom, OneCall) {
    const PlotCase& c = GetParam();
    const auto pixels = static_cast<std::int32_t>(c.rawCounts.size());
    ReferenceFlags flags = c.flags;
    std::vector<double> plot(pixels, -1);
    std::vector<double> dark = c.dark;
    std::vector<double> white = c.white;

    MakePlotData(c.rawCounts, pixels, c.averaging, flags, plot, dark, white);

    EXPECT_EQ(plot, c.expectedPlot);
}

TEST_P(PlotValuesFrom, ExactValues) {
    const PlotCase& c = GetParam();
    const auto pixels = static_cast<std::int32_t>(c.rawCounts.size());
    std::vector<double> exact(pixels, -1);
    std::vector<double> dark = c.dark;
    std::vector<double> white = c.white;

    MakeExactValues(c.rawCounts, pixels, c.averaging, c.flags, exact, dark, white);

    EXPECT_EQ(exact, c.expectedExact);
}

constexpr std::int64_t Max32 = 2147483647;

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotValuesFrom,
    testing::Values(
        PlotCase{"AverageTruncates",
                 {10, 11, 12},
                 3,
                 {},
                 {0, 0, 0},
                 {1, 1, 1},
                 {3, 3, 4},
                 {10 / 3.0, 11 / 3.0, 4}},
        PlotCase{"MeanOfFourScans",
                 {4014, 4015},
                 4,
                 {},
                 {0, 0},
                 {1, 1},
                 {1003, 1003},
                 {1003.5, 1003.75}},
        PlotCase{"NegativeSumsTruncateTowardZero", {-7}, 2, {}, {0}, {1}, {-3}, {-3.5}},
        PlotCase{"AveragingOneTakesTheSums", {10, 11}, 1, {}, {0, 0}, {1, 1}, {10, 11}, {10, 11}},
        PlotCase{"AveragingZeroDoesNotDivide", {10, 11}, 0, {}, {0, 0}, {1, 1}, {10, 11}, {10, 11}},
        PlotCase{"SumsBeyond32BitsAverageTrue",
                 {2 * Max32, 2147483648},
                 2,
                 {},
                 {0, 0},
                 {1, 1},
                 {2147483647.0, 1073741824.0},
                 {2147483647.0, 1073741824.0}},
        PlotCase{
            "SumOf2Pow31IsPositive", {2147483648}, 1, {}, {0}, {1}, {2147483648.0}, {2147483648.0}},
        PlotCase{"DarkSubtracted", {10, 4}, 1, darkValid(), {4, 4}, {1, 1}, {6, 0}, {6, 0}},
        PlotCase{
            "DarkAboveSignalPlotsOneButKeepsItsSign", {5}, 1, darkValid(), {8}, {1}, {1.0}, {-3}},
        PlotCase{"DarkIgnoredUntilValid", {5}, 1, {}, {8}, {1}, {5}, {5}},
        PlotCase{
            "PercentOfWhite", {50, 30}, 1, percentShown(), {0, 0}, {200, 30}, {25, 100}, {25, 100}},
        PlotCase{"PercentBelowDarkIsNegative",
                 {5, 30},
                 1,
                 ReferenceFlags{.RawMode = false, .DarkValid = true, .WhiteValid = true},
                 {7, 10},
                 {40, 40},
                 {2.5, 50},
                 {-5, 50}},
        PlotCase{"CountsModeIgnoresWhite",
                 {50},
                 1,
                 ReferenceFlags{.WhiteValid = true},
                 {0},
                 {200},
                 {50},
                 {50}}),
    [](const testing::TestParamInfo<PlotCase>& info) { return info.param.name; });

// The simulator's noise: a normal deviate of deviation 8 per element, drawn the same each run.
std::vector<double> noise(std::size_t count, double deviation = 8) {
    std::mt19937_64 bits(7);
    std::normal_distribution<double> normal(0, deviation);
    std::vector<double> values(count);
    for (double& value : values)
        value = normal(bits);
    return values;
}

TEST(WhiteWithoutLight, IsNamedWhereNoElementStandsAboveTheNoise) {
    const auto with = [](std::vector<double> values, auto change) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = change(i, values[i]);
        return values;
    };
    const struct {
        const char* name;
        std::vector<double> white;
        bool refused;
    } cases[] = {
        {"all zero", std::vector<double>(2048, 0), true},
        {"at the floor", std::vector<double>(2048, MinimumWhite), true},
        {"below the dark", std::vector<double>(2048, -3), true},
        {"noise about zero", noise(2048), true},
        {"a lamp line over the noise",
         with(noise(2048), [](std::size_t i, double v) { return i == 700 ? v + 4000 : v; }),
         false},
        {"light over part of the range",
         with(noise(2048), [](std::size_t i, double v) { return i < 1000 ? v + 200 : v; }), false},
        {"a whole count of light without noise", std::vector<double>(8, 2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whiteWithoutLight(c.white).has_value(), c.refused) << c.name;
    EXPECT_EQ(whiteWithoutLight(std::vector<double>(4, 0)),
              QString("its highest value is 0 counts, the noise about 0 counts"));
}

TEST(ExactReferences, AreTakenFromTheExactMeansOfTheirOwnMeasurement) {
    std::vector<double> values(2), dark(2), white(2);
    ReferenceFlags flags;
    flags.SaveDarkPending = true;
    MakeExactValues({4, 6}, 2, 4, flags, values, dark, white);
    EXPECT_EQ(dark, (std::vector<double>{1, 1.5}));
    EXPECT_EQ(values, (std::vector<double>{0, 0}));

    // A white below the floor is raised to it as the window's is, after the dark.
    flags = {.RawMode = false, .DarkValid = true, .SaveWhitePending = true};
    MakeExactValues({406, 6}, 2, 4, flags, values, dark, white);
    EXPECT_EQ(white, (std::vector<double>{100.5, MinimumWhite}));
    EXPECT_EQ(values, (std::vector<double>{100, 0}));
}

// One device's buffers and flags across several calls, as the main window holds them.
class References : public testing::Test {
protected:
    void make(std::vector<std::int64_t> counts, std::int32_t averaging = 1) {
        raw = std::move(counts);
        MakePlotData(raw, static_cast<std::int32_t>(raw.size()), averaging, flags, plot, dark,
                     white);
    }

    std::vector<std::int64_t> raw;
    ReferenceFlags flags;
    std::vector<double> plot = std::vector<double>(3);
    std::vector<double> dark = std::vector<double>(3);
    std::vector<double> white = std::vector<double>(3);
};

TEST_F(References, SavedDarkIsTheAverageAndShowsZeroAtOnce) {
    flags.SaveDarkPending = true;
    make({30, 60, 90}, 3);

    EXPECT_EQ(dark, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(plot, (std::vector<double>{0, 0, 0}));
    EXPECT_FALSE(flags.SaveDarkPending);
    EXPECT_TRUE(flags.DarkValid);

    make({30, 60, 90}, 3);
    EXPECT_EQ(plot, (std::vector<double>{0, 0, 0}));
}

TEST_F(References, WhiteIsTakenAfterDarkAndRaisedToMinimum) {
    flags.SaveDarkPending = true;
    make({5, 5, 5});
    flags.SaveWhitePending = true;
    make({105, 5, 3});

    EXPECT_EQ(white, (std::vector<double>{100, 0.01, 1.0}));
    EXPECT_FALSE(flags.SaveWhitePending);
    EXPECT_TRUE(flags.WhiteValid);

    // A sample 2 counts above dark over the raised white reference.
    flags.RawMode = false;
    make({55, 7, 8});
    EXPECT_DOUBLE_EQ(plot[0], 50);
    EXPECT_DOUBLE_EQ(plot[1], 20000);
    EXPECT_DOUBLE_EQ(plot[2], 300);
}

TEST_F(References, WhiteSavedInPercentModeShowsHundred) {
    flags.RawMode = false;
    flags.SaveWhitePending = true;
    make({40, 7, 0});

    EXPECT_EQ(plot, (std::vector<double>{100, 100, 0}));
}

TEST(MakePlotData, PixelCountZeroTouchesNothing) {
    ReferenceFlags flags;
    flags.SaveDarkPending = true;
    std::vector<double> none;
    MakePlotData({}, 0, 1, flags, none, none, none);
    EXPECT_TRUE(flags.SaveDarkPending);
}

TEST(MakePlotData, RefusesBuffersShorterThanThePixels) {
    ReferenceFlags flags;
    std::vector<double> full(2), shorter(1);
    EXPECT_THROW(MakePlotData({1, 2}, 2, 1, flags, full, full, shorter), std::invalid_argument);
}

struct MaximumCase {
    const char* name;
    std::int32_t resolution;
    BuildKind kind;
    std::optional<double> expected;
};

class LeftMaximum : public testing::TestWithParam<MaximumCase> {};

TEST_P(LeftMaximum, ByResolutionAndBuild) {
    EXPECT_EQ(CountsModeLeftMaximum(GetParam().resolution, GetParam().kind), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftMaximum,
    testing::Values(MaximumCase{"TenBitsThermal", 10, BuildKind::Thermal, 1050},
                    MaximumCase{"TwelveBitsThermal", 12, BuildKind::Thermal, 4100},
                    MaximumCase{"SixteenBitsThermal", 16, BuildKind::Thermal, 65550},
                    MaximumCase{"TwentyFourBitsThermal", 24, BuildKind::Thermal, 65550},
                    // Resolutions outside the table: full scale and the 16-bit axis's headroom.
                    MaximumCase{"FourteenBitsThermalFullScale", 14, BuildKind::Thermal, 16398},
                    MaximumCase{"EightBitsStandardFullScale", 8, BuildKind::Standard, 270},
                    MaximumCase{"ThirtyOneBitsFullScale", 31, BuildKind::Standard, 2147483662.0},
                    MaximumCase{"ZeroBitsHasNone", 0, BuildKind::Thermal, std::nullopt},
                    MaximumCase{"ThirtyTwoBitsHasNone", 32, BuildKind::Standard, std::nullopt},
                    MaximumCase{"TenBitsStandardHasNone", 10, BuildKind::Standard, std::nullopt},
                    MaximumCase{"TwelveBitsStandard", 12, BuildKind::Standard, 4100},
                    MaximumCase{"SixteenBitsStandard", 16, BuildKind::Standard, 65550},
                    MaximumCase{"TwentyFourBitsStandardHasNone", 24, BuildKind::Standard,
                                std::nullopt}),
    [](const testing::TestParamInfo<MaximumCase>& info) { return std::string(info.param.name); });

} // namespace
