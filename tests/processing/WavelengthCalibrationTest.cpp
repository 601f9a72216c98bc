/*
 * Checks ComputeWavelengths, which fills each channel's wavelength table from cubic coefficients
 * in the pixel index, marks the tables calibrated and sets the wavelength range; it also checks
 * MarksNoCalibration and CoverCalibratedRange. Parameterised cases probe chosen indices for both
 * build kinds: Thermal fills indices 0 to pixelCount, while Standard fills only the first half and
 * clears the single-channel flag. Channel 1 entries are compared exactly because they come out
 * rounded to two decimals; channel 2 entries are compared with a tolerance because they are not
 * rounded.
 */
#include "processing/WavelengthCalibration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Coefficients = std::array<double, 4>;

// Tables get pixelCount + 1 entries, because Thermal writes index pixelCount as well.
WavelengthTables zeroTables(std::int32_t pixelCount) {
    WavelengthTables t;
    t.Ch1Wavelengths.assign(pixelCount + 1, 0.0);
    t.Ch2Wavelengths.assign(pixelCount + 1, 0.0);
    return t;
}

struct Probe {
    std::size_t index;
    double ch1;
    double ch2;
};

struct CalibrationCase {
    std::string name;
    Coefficients ch1;
    Coefficients ch2;
    std::int32_t pixelCount;
    BuildKind kind;
    bool singleChannelBefore;
    bool singleChannelAfter;
    double min;
    double max;
    std::vector<Probe> probes;
};

class Calibration : public testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, FillsTablesAndRange) {
    const CalibrationCase& c = GetParam();
    WavelengthTables tables = zeroTables(c.pixelCount);
    bool singleChannel = c.singleChannelBefore;

    // singleChannel is passed as a variable because ComputeWavelengths may change it; its new
    // value is checked next.
    ComputeWavelengths(c.ch1, c.ch2, c.pixelCount, c.kind, singleChannel, tables);

    EXPECT_EQ(singleChannel, c.singleChannelAfter);
    EXPECT_TRUE(tables.WavelengthCalibrated);
    EXPECT_EQ(tables.WavelengthMin, c.min);
    EXPECT_EQ(tables.WavelengthMax, c.max);
    EXPECT_EQ(tables.Ch1Wavelengths.size(), static_cast<std::size_t>(c.pixelCount) + 1);
    EXPECT_EQ(tables.Ch2Wavelengths.size(), static_cast<std::size_t>(c.pixelCount) + 1);
    for (const Probe& p : c.probes) {
        EXPECT_EQ(tables.Ch1Wavelengths[p.index], p.ch1) << "index " << p.index;
        EXPECT_DOUBLE_EQ(tables.Ch2Wavelengths[p.index], p.ch2) << "index " << p.index;
    }
}

// Linear350 rises 0.5 nm per pixel from 350 and Ch2Linear900 rises 0.25 nm per pixel from 900, so
// index 2048 gives 1374 and 1412.
const Coefficients Linear350{350, 0.5, 0, 0};
const Coefficients Ch2Linear900{900, 0.25, 0, 0};

// For Thermal the range top is the wavelength at index 2047, 1373.5, although index 2048 holds
// 1374. Standard fills up to index 1023 (861.5 and 1155.75), leaves index 1024 at zero and takes
// its range top from channel 2's start, 900. HalfRoundsToEven keeps the unrounded 400.125 as the
// range bottom while its entries become 400.12. With no pixels, Standard writes nothing but still
// sets the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, Calibration,
    testing::Values(
        // 400.125 lies exactly halfway: the half goes to the even neighbour.
        CalibrationCase{"HalfRoundsToEven",
                        {400.125, 0, 0, 0},
                        {0, 0, 0, 0},
                        4,
                        BuildKind::Thermal,
                        true,
                        true,
                        400.125,
                        400.12,
                        {{0, 400.12, 0}, {4, 400.12, 0}}},
        CalibrationCase{"ThermalFillsIndexPixelCountToo",
                        Linear350,
                        Ch2Linear900,
                        2048,
                        BuildKind::Thermal,
                        false,
                        false,
                        350,
                        1373.5,
                        {{0, 350, 900}, {2047, 1373.5, 1411.75}, {2048, 1374, 1412}}},
        CalibrationCase{"ThermalSingleChannelLeavesChannel2",
                        Linear350,
                        Ch2Linear900,
                        2048,
                        BuildKind::Thermal,
                        true,
                        true,
                        350,
                        1373.5,
                        {{0, 350, 0}, {2048, 1374, 0}}},
        CalibrationCase{"StandardHalvesAndRangeTopIsChannel2Start",
                        Linear350,
                        Ch2Linear900,
                        2048,
                        BuildKind::Standard,
                        true,
                        false,
                        350,
                        900,
                        {{0, 350, 900}, {1023, 861.5, 1155.75}, {1024, 0, 0}}},
        CalibrationCase{"Channel1RoundedChannel2Not",
                        {500, 0.123456, 0, 0},
                        {600, 0.123456, 0, 0},
                        4,
                        BuildKind::Thermal,
                        false,
                        false,
                        500,
                        500.37,
                        {{1, 500.12, 600.123456}, {3, 500.37, 600.370368}}},
        CalibrationCase{"ThermalNoPixels",
                        Linear350,
                        Ch2Linear900,
                        0,
                        BuildKind::Thermal,
                        false,
                        false,
                        350,
                        350,
                        {{0, 350, 900}}},
        CalibrationCase{"StandardNoPixels",
                        Linear350,
                        Ch2Linear900,
                        0,
                        BuildKind::Standard,
                        true,
                        false,
                        350,
                        900,
                        {{0, 0, 0}}}),
    [](const testing::TestParamInfo<CalibrationCase>& info) { return info.param.name; });

TEST(ComputeWavelengths, CubicTermsInFullPrecision) {
    // Two pixels are enough to reach index 2, where every cubic term counts.
    WavelengthTables tables = zeroTables(2);
    bool singleChannel = false;

    ComputeWavelengths({100, 2, 0.5, 0.25}, {100, 2, 0.5, 0.25}, 2, BuildKind::Thermal,
                       singleChannel, tables);

    // 100 + 2·2 + 0.5·4 + 0.25·8
    EXPECT_EQ(tables.Ch1Wavelengths[2], 108);
    EXPECT_EQ(tables.Ch2Wavelengths[2], 108);
}

TEST(ComputeWavelengths, GrowsShortTablesKeepingTheirEntries) {
    WavelengthTables tables;
    tables.Ch2Wavelengths = {7};
    bool singleChannel = true;

    // With singleChannel set, channel 1 grows from empty to 9 entries and index 8 gets 350 + 0.5 ×
    // 8 = 354. Channel 2 is only resized, so its 7 stays and the new entries are zero.
    ComputeWavelengths(Linear350, Ch2Linear900, 8, BuildKind::Thermal, singleChannel, tables);

    EXPECT_EQ(tables.Ch1Wavelengths.size(), 9u);
    EXPECT_EQ(tables.Ch1Wavelengths[8], 354);
    EXPECT_EQ(tables.Ch2Wavelengths, (std::vector<double>{7, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MarksNoCalibration, OnlyExactlyOne) {
    // Only a first coefficient of exactly 1.0 counts, whatever the other three are; 1.0000000001,
    // or a 1 in another place, does not.
    EXPECT_TRUE(MarksNoCalibration({1.0, 5, 5, 5}));
    EXPECT_FALSE(MarksNoCalibration({1.0000000001, 0, 0, 0}));
    EXPECT_FALSE(MarksNoCalibration({0, 1, 0, 0}));
}

} // namespace

// Both channels' wavelengths lie within the range, also a falling channel 2; without a
// calibration the range stays as it was.
TEST(CoverCalibratedRange, SpansEveryChannelsWavelengths) {
    WavelengthTables tables;
    tables.Ch1Wavelengths = {350.2, 500.0, 680.7, 0.0};
    tables.Ch2Wavelengths = {1000.4, 800.0, 680.9, 0.0};
    tables.WavelengthMin = 1;
    tables.WavelengthMax = 2;
    // The tables are not yet calibrated, so the range stays at 1 to 2.
    CoverCalibratedRange(tables, 6, false);
    EXPECT_EQ(tables.WavelengthMin, 1);
    tables.WavelengthCalibrated = true;
    CoverCalibratedRange(tables, 6, false);
    // The range now spans both channels: 350 is at or below channel 1's 350.2, and 1002 is at or
    // above channel 2's 1000.4.
    EXPECT_EQ(tables.WavelengthMin, 350);
    EXPECT_EQ(tables.WavelengthMax, 1002);
    // With 3 and the single-channel flag, the top falls to 682, so channel 2's 1000.4 no longer
    // counts.
    CoverCalibratedRange(tables, 3, true);
    EXPECT_EQ(tables.WavelengthMin, 350);
    EXPECT_EQ(tables.WavelengthMax, 682);
}
