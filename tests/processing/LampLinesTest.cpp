#include "processing/LampLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

struct Line {
    double nm;
    double relative;
};

// The lamp as a pen lamp shows it: mercury and argon lines, three argon pairs among them that a
// 1 nm wide line profile blends.
const std::vector<Line> Lamp{{365.015, 0.15}, {404.656, 0.35}, {407.783, 0.08}, {435.833, 0.90},
                             {546.074, 1.00}, {576.960, 0.25}, {579.066, 0.28}, {696.543, 0.30},
                             {706.722, 0.20}, {727.294, 0.10}, {738.398, 0.15}, {750.387, 0.45},
                             {751.465, 0.18}, {763.511, 0.85}, {772.376, 0.25}, {794.818, 0.30},
                             {800.616, 0.30}, {801.479, 0.15}, {810.369, 0.25}, {811.531, 0.80},
                             {826.452, 0.35}, {842.465, 0.40}, {852.144, 0.12}, {866.794, 0.04},
                             {912.297, 0.45}, {922.450, 0.20}};

using Calibration = std::function<double(double pixel)>;

// 350 .. 1000 nm over the channel, rising, as a cubic of the relative position.
Calibration rising(int pixels, double from = 350, double span = 650) {
    return [=](double p) {
        const double x = p / (pixels - 1);
        return from + span / 650.0 * (680 * x - 40 * x * x + 10 * x * x * x);
    };
}

struct Synthetic {
    std::vector<double> counts;
    Calibration wavelength;
};

// A spectrum of `pixels` samples: a flat floor, Gaussian lines of 1 nm full width at half maximum
// whose strongest reaches `peak` counts, white noise of `noise` counts, clipped at `clip`.
Synthetic spectrum(int pixels, const Calibration& wavelength, const std::vector<Line>& lines,
                   double peak, double noise, double clip = 65535) {
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double sigma = 1.0 / 2.3548200450309493;
    Synthetic s{std::vector<double>(std::size_t(pixels)), wavelength};
    for (int p = 0; p < pixels; ++p) {
        const double nm = wavelength(p);
        double value = 1000;
        for (const Line& line : lines)
            value += peak * line.relative * std::exp(-0.5 * std::pow((nm - line.nm) / sigma, 2));
        value += noise * gauss(random);
        s.counts[std::size_t(p)] = std::min(clip, value);
    }
    return s;
}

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
