/*
 * Tests CsvHeader and CsvRows, which turn a measurement's plot values and optional per-channel
 * wavelengths into CSV text. Each row carries a pixel index, its channel's wavelength, and the
 * value in its own channel's column with the other left empty. A measurement number and a time in
 * seconds follow when they are given. The table of CsvCase values runs the layouts through one
 * parameterised test.
 */
#include "files/CsvTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace {

struct CsvCase {
    const char* name;
    std::int32_t pixelCount;
    bool singleChannel;
    std::vector<double> plotValues;
    // An empty vector leaves the wavelength field of every row of that channel empty.
    std::vector<double> ch1, ch2; // empty: no calibration
    std::optional<std::int64_t> measurement;
    QByteArray rows;
};

class CsvRowsOf : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvRowsOf, OneRowPerElementInItsChannelsColumn) {
    const CsvCase& c = GetParam();
    const CsvMeasurement in{c.pixelCount, c.singleChannel, c.plotValues, c.ch1, c.ch2};
    EXPECT_EQ(CsvRows(in, c.measurement), c.rows);
}

// With two channels each gets pixelCount / 2 elements, and channel 2's values start at that index.
// For example, 5 pixels give 2 rows per channel, the fifth element is dropped, and channel 2 reads
// values[2] and values[3]. Doubles are written in their shortest exact form, such as 1e-07.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CsvRowsOf,
    testing::Values(
        CsvCase{"OneChannelWithoutCalibration",
                3,
                true,
                {10, 11.5, 12},
                {},
                {},
                std::nullopt,
                "0,,10,\n1,,11.5,\n2,,12,\n"},
        // Channel 2's values follow channel 1's in the plot values; each row takes the
        // wavelength of its own channel.
        CsvCase{"TwoChannelsWithCalibration",
                4,
                false,
                {10, 11, 20, 21, 0},
                {400, 401.25, 402},
                {800, 799.5, 799},
                std::nullopt,
                "0,400,10,\n1,401.25,11,\n0,800,,20\n1,799.5,,21\n"},
        CsvCase{"OddElementOfTwoChannelsIsLeftOut",
                5,
                false,
                {1, 2, 3, 4, 5, 6},
                {},
                {},
                std::nullopt,
                "0,,1,\n1,,2,\n0,,,3\n1,,,4\n"},
        CsvCase{
            "NumberedMeasurement", 2, false, {0.125, -3}, {}, {}, 41, "0,,0.125,,41\n0,,,-3,41\n"},
        CsvCase{"ShortestExactNumbers",
                2,
                true,
                {1.0 / 3.0, 1e-7},
                {},
                {},
                std::nullopt,
                "0,,0.3333333333333333,\n1,,1e-07,\n"}),
    [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

// The measurement column appears only when true is passed, which is the case for several
// measurements.
TEST(CsvHeader, NamesTheMeasurementColumnOnlyForSeveral) {
    EXPECT_EQ(CsvHeader(false), "pixel,wavelength_nm,ch1,ch2\n");
    EXPECT_EQ(CsvHeader(true), "pixel,wavelength_nm,ch1,ch2,measurement\n");
}

// Measurements at intervals: the seconds since the first one started close every row.
TEST(CsvHeader, NamesTheTimeColumnOnlyForTimedMeasurements) {
    EXPECT_EQ(CsvHeader(true, true), "pixel,wavelength_nm,ch1,ch2,measurement,time_s\n");
    const std::vector<double> values{2, 3};
    // The time, 12.5, follows the measurement number 4 on every row.
    EXPECT_EQ(CsvRows({2, false, values, {}, {}}, 4, 12.5), "0,,2,,4,12.5\n0,,,3,4,12.5\n");
}

// A value that does not exist, as absorbance where no light came, is an empty field.
TEST(CsvRows, GapIsAnEmptyField) {
    // The NaN gives an empty ch1 field on row 0, while its wavelength 400 is still written.
    const std::vector<double> values{std::numeric_limits<double>::quiet_NaN(), 0.5};
    const std::vector<double> wavelengths{400, 401};
    EXPECT_EQ(CsvRows({2, true, values, wavelengths, {}}, std::nullopt), "0,400,,\n1,401,0.5,\n");
}

TEST(CsvRows, BufferShorterThanTheRowsIsRefusedNotOverread) {
    const std::vector<double> values(3, 1.0), wavelengths(1, 400.0);
    // Four rows need four values but only three are given, so the call throws instead of reading
    // past the buffer.
    EXPECT_THROW(CsvRows({4, true, values, {}, {}}, std::nullopt), std::invalid_argument);
    // Two rows with a single wavelength are refused in the same way.
    EXPECT_THROW(CsvRows({2, true, values, wavelengths, {}}, std::nullopt), std::invalid_argument);
    // Zero pixels with empty buffers give empty text and no throw.
    EXPECT_TRUE(CsvRows({0, true, {}, {}, {}}, std::nullopt).isEmpty());
}

} // namespace
