#include "processing/LampLines.h"
#include "support/SyntheticLamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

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
    const LampMatch match = MatchLampLines(peaks, MercuryArgonLines(), int(s.counts.size()));
    ASSERT_TRUE(match.fit) << int(match.flaw);
    EXPECT_EQ(match.flaw, FitFlaw::None);
    EXPECT_GE(match.fit->lines.size(), GetParam().leastLines);
    EXPECT_LT(largestError(*match.fit, s), GetParam().largestError);
    EXPECT_LT(match.fit->rms, 0.1);
    EXPECT_LT(match.fit->uncertainty, GetParam().largestError);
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
                 0.05, 12},
        // A coarse converter: the strongest line 160 counts high, most samples at the baseline.
        LampCase{"CoarseConverter",
                 [] { return rounded(spectrum(2048, rising(2048), Lamp, 160, 0.3)); }, 0.05, 18},
        // Lines 25 pixels wide, their tops rippled by the noise.
        LampCase{"WideLines", [] { return spectrum(16384, rising(16384), Lamp, 30000, 60); }, 0.05,
                 18}),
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
    const auto ch1 = MatchLampLines(FindLampPeaks(h.ch1, 65535), MercuryArgonLines(), 1024).fit;
    const auto ch2 = MatchLampLines(FindLampPeaks(h.ch2, 65535), MercuryArgonLines(), 1024).fit;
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
    const auto fit = MatchLampLines(FindLampPeaks(s.counts, 65535), MercuryArgonLines(), 1024).fit;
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

// Each line of the lamp is one peak where it lies, however its samples fall: no ripple of noise
// on a wide line's top, no flat top of a coarse converter makes two peaks or none.
TEST(LampPeaks, OnePeakForEachLine) {
    const std::vector<std::pair<const char*, Synthetic>> cases{
        {"coarse converter", rounded(spectrum(2048, rising(2048), Lamp, 160, 0.3))},
        {"coarse converter, wide lines", rounded(spectrum(16384, rising(16384), Lamp, 160, 0.3))},
        {"wide lines with noise", spectrum(16384, rising(16384), Lamp, 30000, 60)},
        {"flat tops", rounded(spectrum(8192, rising(8192), Lamp, 400, 0))},
    };
    for (const auto& [name, s] : cases) {
        const auto peaks = FindLampPeaks(s.counts, 65535);
        for (double nm : MercuryArgonLines()) {
            const auto near = std::count_if(peaks.begin(), peaks.end(), [&](const LampPeak& p) {
                return std::fabs(s.wavelength(p.centre) - nm) < 0.5;
            });
            EXPECT_EQ(near, 1) << name << ", " << nm << " nm";
        }
        // The three pairs of argon lines 1 nm apart blend into one peak each.
        EXPECT_EQ(peaks.size(), Lamp.size() - 3) << name;
    }
}

TEST(LampMatch, TooFewLinesGiveNoCalibration) {
    const std::vector<Line> few(Lamp.begin(), Lamp.begin() + 4);
    const Synthetic s = spectrum(2048, rising(2048), few, 30000, 60);
    const LampMatch match =
        MatchLampLines(FindLampPeaks(s.counts, 65535), MercuryArgonLines(), 2048);
    EXPECT_FALSE(match.fit);
    EXPECT_EQ(match.flaw, FitFlaw::TooFewLines);
}

// The lamp's lines among as many peaks again that are none of them: no calibration, whatever
// lines matched; and the lamp showing too few of its own lines in the channel's range.
TEST(LampMatch, ALampShowsMostlyItsOwnLinesAndMostOfThem) {
    std::vector<Line> crowded = Lamp;
    for (int k = 0; k < 30; ++k)
        crowded.push_back({372.5 + 20.5 * k, 0.3});
    const std::vector<Line> hgOnly(Lamp.begin(), Lamp.begin() + 7);
    const std::vector<std::tuple<const char*, std::vector<Line>, FitFlaw>> cases{
        {"lamp", Lamp, FitFlaw::None},
        {"lamp among other peaks", crowded, FitFlaw::FewOfThePeaks},
        {"mercury lines over the whole range", hgOnly, FitFlaw::FewOfTheLines},
    };
    for (const auto& [name, lines, flaw] : cases) {
        const Synthetic s = spectrum(2048, rising(2048), lines, 30000, 60);
        const LampMatch match =
            MatchLampLines(FindLampPeaks(s.counts, 65535), MercuryArgonLines(), 2048);
        EXPECT_EQ(match.flaw, flaw) << name;
        EXPECT_EQ(bool(match.fit), flaw == FitFlaw::None) << name;
        EXPECT_EQ(bool(match.flawed), flaw != FitFlaw::None) << name;
    }
}

// A cubic over 2048 pixels with six lines on it, or two of them swapped.
struct FlawCase {
    const char* name;
    std::array<double, 4> cubic;
    bool swapped;
    FitFlaw flaw;
};

TEST(LampFitFlaw, WhatNoCalibrationLooksLike) {
    const std::vector<FlawCase> cases{
        {"the simulator's",
         {350, 680.0 / 2047, -40.0 / 2047 / 2047, 10.0 / 2047 / 2047 / 2047},
         false,
         FitFlaw::None},
        {"falling", {1000, -0.3, 0, 0}, false, FitFlaw::None},
        {"turning back", {350, 0.6, -3e-4, 0}, false, FitFlaw::NotSteady},
        {"lines swapped", {350, 0.3, 0, 0}, true, FitFlaw::OutOfOrder},
        {"beyond the longest line", {350, 0.4, 0, 0}, false, FitFlaw::OutsideLamp},
        {"below the shortest line", {150, 0.3, 0, 0}, false, FitFlaw::OutsideLamp},
        {"dispersion growing fourfold", {400, 0.1, 0.8e-4, 0}, false, FitFlaw::UnlikeAGrating},
        {"dispersion growing by 40 %", {350, 0.26, 0.2 * 0.26 / 2047, 0}, false, FitFlaw::None},
    };
    for (const FlawCase& c : cases) {
        std::vector<MatchedLine> lines;
        for (double p : {100.0, 500.0, 900.0, 1300.0, 1700.0, 2000.0})
            lines.push_back({EvaluateCubic(c.cubic, p), p, 0, 1});
        if (c.swapped)
            std::swap(lines[1].wavelength, lines[2].wavelength);
        EXPECT_EQ(FlawOf(c.cubic, lines, MercuryArgonLines(), 2048), c.flaw) << c.name;
    }
}

TEST(LampFitFlaw, DispersionRangeAndEnds) {
    const std::array<double, 4> cubic{400, 0.1, 0.8e-4, 0};
    const auto range = DispersionRange(cubic, 2048);
    EXPECT_NEAR(range[0], 0.1, 1e-12);
    EXPECT_NEAR(range[1], 0.1 + 2 * 0.8e-4 * 2047, 1e-12);
    const auto falling = DispersionRange({1000, -0.3, 1e-5, 0}, 2048);
    EXPECT_NEAR(falling[0], 0.3 - 2e-5 * 2047, 1e-12);
    EXPECT_NEAR(falling[1], 0.3, 1e-12);
    const auto ends = WavelengthEnds(cubic, 2048);
    EXPECT_EQ(ends[0], 400);
    EXPECT_NEAR(ends[1], EvaluateCubic(cubic, 2047), 1e-9);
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
