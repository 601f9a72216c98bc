#include "processing/LampLines.h"
#include "support/SyntheticLamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The largest difference between a fit and the true calibration over every pixel.
double largestError(const ChannelFit& fit, const Synthetic& s) {
    double largest = 0;
    for (std::size_t p = 0; p < s.counts.size(); ++p)
        largest = std::max(largest, std::fabs(EvaluateCubic(fit.coefficients, double(p)) -
                                              s.wavelength(double(p))));
    return largest;
}

struct LampCase {
    const char* name;
    std::function<Synthetic()> make;
    double largestError; // nm, at any pixel
    std::size_t leastLines;
};

class LampFit : public testing::TestWithParam<LampCase> {};

TEST_P(LampFit, MatchesTheLinesAndFindsTheCalibration) {
    const Synthetic s = GetParam().make();
    const auto peaks = FindLampPeaks(s.counts, 65535);
    const auto fit = MatchLampLines(peaks, MercuryArgonLines(), int(s.counts.size()));
    ASSERT_TRUE(fit);
    EXPECT_GE(fit->lines.size(), GetParam().leastLines);
    EXPECT_LT(largestError(*fit, s), GetParam().largestError);
    EXPECT_LT(fit->rms, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Spectra, LampFit,
    testing::Values(
        LampCase{"CleanLamp", [] { return spectrum(2048, rising(2048), Lamp, 30000, 0); }, 0.01,
                 18},
        LampCase{"NoisyLamp", [] { return spectrum(2048, rising(2048), Lamp, 30000, 60); }, 0.05,
                 18},
        LampCase{"FinePixels", [] { return spectrum(3648, rising(3648), Lamp, 30000, 60); }, 0.05,
                 18},
        // The strongest line clipped: it is left out, the others carry the fit.
        LampCase{"SaturatedLine", [] { return spectrum(2048, rising(2048), Lamp, 90000, 60); },
                 0.05, 12},
        LampCase{"ShiftedAndStretched",
                 [] { return spectrum(2048, rising(2048, 380, 560), Lamp, 30000, 60); }, 0.05, 14},
        // A channel read from the red end: the dispersion falls.
        LampCase{"ReversedChannel",
                 [] {
                     const Calibration up = rising(2048);
                     return spectrum(
                         1024, [up](double p) { return up(2047 - p); }, Lamp, 30000, 60);
                 },
                 0.05, 12}),
    [](const testing::TestParamInfo<LampCase>& info) { return std::string(info.param.name); });

// The standard build's device: one detector read as two halves, channel 2 from the far end.
struct Halves {
    std::vector<double> ch1, ch2;
    Calibration detector;
};

Halves halvesOf(const Synthetic& s) {
    const auto half = std::ptrdiff_t(s.counts.size() / 2);
    return {std::vector<double>(s.counts.begin(), s.counts.begin() + half),
            std::vector<double>(s.counts.rbegin(), s.counts.rbegin() + half), s.wavelength};
}

double largestError(const std::array<double, 4>& c, const Calibration& truth, int pixels) {
    double largest = 0;
    for (int p = 0; p < pixels; ++p)
        largest = std::max(largest, std::fabs(EvaluateCubic(c, p) - truth(p)));
    return largest;
}

// Channel 1 holds only the mercury lines below 580 nm and reaches 680 nm: alone, its cubic runs
// on past its last line. As one detector both channels rest on all lines.
TEST(LampFitAsOneDetector, HalvesShareTheDetectorsCubic) {
    const Halves h = halvesOf(spectrum(2048, rising(2048), Lamp, 30000, 60));
    const auto ch1 = MatchLampLines(FindLampPeaks(h.ch1, 65535), MercuryArgonLines(), 1024);
    const auto ch2 = MatchLampLines(FindLampPeaks(h.ch2, 65535), MercuryArgonLines(), 1024);
    ASSERT_TRUE(ch1 && ch2);
    const auto both = FitAsOneDetector(*ch1, *ch2, MercuryArgonLines(), 1024);
    ASSERT_TRUE(both);
    const Calibration ch2Truth = [d = h.detector](double j) { return d(2047 - j); };
    EXPECT_LT(largestError((*both)[0].coefficients, h.detector, 1024), 0.02);
    EXPECT_LT(largestError((*both)[1].coefficients, ch2Truth, 1024), 0.02);
    EXPECT_LT(largestError((*both)[0].coefficients, h.detector, 1024),
              largestError(ch1->coefficients, h.detector, 1024));
    EXPECT_EQ((*both)[0].lines.size(), ch1->lines.size());
    EXPECT_EQ((*both)[1].lines.size(), ch2->lines.size());
    EXPECT_LT((*both)[1].rms, 0.02);
}

// Two channels that each cover the whole range (the thermal build's two-channel device) do not
// lie on one detector's cubic: each keeps its own.
TEST(LampFitAsOneDetector, ChannelsOverTheSameRangeAreNoHalves) {
    const Synthetic s = spectrum(1024, rising(1024), Lamp, 30000, 60);
    const auto fit = MatchLampLines(FindLampPeaks(s.counts, 65535), MercuryArgonLines(), 1024);
    ASSERT_TRUE(fit);
    EXPECT_FALSE(FitAsOneDetector(*fit, *fit, MercuryArgonLines(), 1024));
}

TEST(LampPeaks, SaturatedAndBlendedPeaksAreMarked) {
    const Synthetic s = spectrum(2048, rising(2048), Lamp, 90000, 0);
    const auto peaks = FindLampPeaks(s.counts, 65535);
    auto at = [&](double nm) {
        for (const LampPeak& p : peaks)
            if (std::fabs(s.wavelength(p.centre) - nm) < 1.0)
                return p;
        ADD_FAILURE() << "no peak near " << nm;
        return LampPeak{};
    };
    EXPECT_TRUE(at(546.074).saturated);
    EXPECT_FALSE(at(912.297).saturated);
    EXPECT_TRUE(at(800.9).blended);
    EXPECT_FALSE(at(912.297).blended);
}

TEST(LampPeaks, DarkSpectrumHasNone) {
    const Synthetic s = spectrum(2048, rising(2048), {}, 0, 60);
    EXPECT_TRUE(FindLampPeaks(s.counts, 65535).empty());
}

TEST(LampMatch, TooFewLinesGiveNoCalibration) {
    const std::vector<Line> few(Lamp.begin(), Lamp.begin() + 4);
    const Synthetic s = spectrum(2048, rising(2048), few, 30000, 60);
    EXPECT_FALSE(MatchLampLines(FindLampPeaks(s.counts, 65535), MercuryArgonLines(), 2048));
}

TEST(LampFitCubic, ReproducesACubicExactly) {
    const std::vector<double> pixels{0, 300, 900, 1500, 2047};
    std::vector<double> nm;
    const std::array<double, 4> c{350.0, 0.33, -1e-5, 1e-9};
    for (double p : pixels)
        nm.push_back(EvaluateCubic(c, p));
    const auto fit = FitCubic(pixels, nm);
    ASSERT_TRUE(fit);
    for (double p : {0.0, 1024.0, 2047.0})
        EXPECT_NEAR(EvaluateCubic(*fit, p), EvaluateCubic(c, p), 1e-9);
    EXPECT_FALSE(FitCubic(std::vector<double>{1, 2, 3}, std::vector<double>{1, 2, 3}));
}

} // namespace
