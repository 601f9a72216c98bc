#include "acquire/LampCalibration.h"
#include "support/SyntheticLamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CalibrateFromLamp, OneChannelRepeatsItsCubicAsChannelTwo) {
    const Synthetic s = spectrum(2048, rising(2048), Lamp, 30000, 60);
    const LampCalibration calibration = CalibrateFromLamp({s.counts}, 65535);
    ASSERT_TRUE(calibration.coefficients) << calibration.failure.toStdString();
    EXPECT_EQ(calibration.coefficients->ch1, calibration.coefficients->ch2);
    EXPECT_TRUE(calibration.report.contains("channel 1: 546.074 nm at pixel "));
    EXPECT_TRUE(calibration.report.contains("lines used, RMS residual"));
}

// A calibration no cubic follows (a ripple of 0.25 nm along the channel) leaves residuals the
// fit cannot take: it is refused, not written.
TEST(CalibrateFromLamp, ResidualAboveATenthOfANanometreIsRefused) {
    const Calibration cubic = rising(2048);
    const Synthetic s = spectrum(
        2048, [cubic](double p) { return cubic(p) + 0.25 * std::sin(p / 40.0); }, Lamp, 30000, 0);
    const LampCalibration calibration = CalibrateFromLamp({s.counts}, 65535);
    EXPECT_FALSE(calibration.coefficients);
    EXPECT_TRUE(calibration.failure.startsWith("channel 1: the fit's RMS residual is "))
        << calibration.failure.toStdString();
    EXPECT_TRUE(calibration.failure.endsWith(" nm, more than 0.1 nm."));
}

// The strong lines clipped and too few weak ones left: the message says how many are
// saturated, so the user knows to shorten the exposure.
TEST(CalibrateFromLamp, TooFewLinesBesideSaturatedOnesAsksForAShorterExposure) {
    const Synthetic s = spectrum(2048, rising(2048), Lamp, 600000, 60);
    const LampCalibration calibration = CalibrateFromLamp({s.counts}, 65535);
    EXPECT_FALSE(calibration.coefficients);
    EXPECT_TRUE(calibration.failure.startsWith(
        "channel 1: too few lamp lines could be matched; 6 are needed. "))
        << calibration.failure.toStdString();
    EXPECT_TRUE(calibration.failure.endsWith(
        " lines found are saturated; measure with a shorter integration time."))
        << calibration.failure.toStdString();
}

TEST(CalibrateFromLamp, SecondChannelThatFailsSaysWhichChannel) {
    const Synthetic lamp = spectrum(1024, rising(1024), Lamp, 30000, 60);
    const Synthetic dark = spectrum(1024, rising(1024), {}, 0, 60);
    const LampCalibration calibration = CalibrateFromLamp({lamp.counts, dark.counts}, 65535);
    EXPECT_FALSE(calibration.coefficients);
    EXPECT_EQ(calibration.failure, "channel 2: no lamp lines found (is the lamp on?).");
}

struct SaturationCase {
    const char* name;
    std::vector<std::vector<double>> channels;
    double saturation;
};

constexpr double NotClipped = std::numeric_limits<double>::infinity();

// Only neighbours at the highest value of the whole file are a clipped line's flat top.
TEST(DisplayFileSaturation, IsTheFlatTopOfTheHighestValue) {
    const std::vector<SaturationCase> cases{
        {"flat top in channel 1", {{1000, 52000, 52000, 1000}}, 52000},
        {"flat top in channel 2", {{1000, 2000, 1000}, {1000, 4000, 4000, 1000}}, 4000},
        {"highest values apart", {{1000, 52000, 1000, 52000}}, NotClipped},
        {"flat below the highest", {{3000, 3000, 1000}, {1000, 5000, 1000}}, NotClipped},
        {"highest at the ends of two channels", {{1000, 7000}, {7000, 1000}}, NotClipped},
        {"no values", {{}}, NotClipped},
    };
    for (const SaturationCase& c : cases)
        EXPECT_EQ(displayFileSaturation(c.channels), c.saturation) << c.name;
}

TEST(DisplayFileSaturation, FindsWhereALampSpectrumWasClipped) {
    const Synthetic clipped = spectrum(2048, rising(2048), Lamp, 600000, 60, 40000);
    EXPECT_EQ(displayFileSaturation({clipped.counts}), 40000);
    const Synthetic below = spectrum(2048, rising(2048), Lamp, 30000, 60);
    EXPECT_EQ(displayFileSaturation({below.counts}), NotClipped);
}

// Averaged counts reach at most the converter's largest code.
TEST(DeviceSaturation, IsTheConvertersFullScale) {
    const std::vector<std::pair<std::int32_t, double>> cases{{12, 4095}, {14, 16383}, {16, 65535}};
    for (const auto& [resolution, fullScale] : cases)
        EXPECT_EQ(deviceSaturation(resolution), fullScale) << resolution << " bits";
}

} // namespace
