#include "acquire/LampCalibration.h"
#include "support/SyntheticLamp.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
