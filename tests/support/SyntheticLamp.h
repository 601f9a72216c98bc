#pragma once

#include <cmath>
#include <functional>
#include <random>
#include <vector>

// Lamp spectra made to order, for the line finder and the calibration from a lamp.

struct Line {
    double nm;
    double relative;
};

// The lamp as a pen lamp shows it: mercury and argon lines, three argon pairs among them that a
// 1 nm wide line profile blends.
inline const std::vector<Line> Lamp{
    {365.015, 0.15}, {404.656, 0.35}, {407.783, 0.08}, {435.833, 0.90}, {546.074, 1.00},
    {576.960, 0.25}, {579.066, 0.28}, {696.543, 0.30}, {706.722, 0.20}, {727.294, 0.10},
    {738.398, 0.15}, {750.387, 0.45}, {751.465, 0.18}, {763.511, 0.85}, {772.376, 0.25},
    {794.818, 0.30}, {800.616, 0.30}, {801.479, 0.15}, {810.369, 0.25}, {811.531, 0.80},
    {826.452, 0.35}, {842.465, 0.40}, {852.144, 0.12}, {866.794, 0.04}, {912.297, 0.45},
    {922.450, 0.20}};

using Calibration = std::function<double(double pixel)>;

// 350 .. 1000 nm over the channel, rising, as a cubic of the relative position.
inline Calibration rising(int pixels, double from = 350, double span = 650) {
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
inline Synthetic spectrum(int pixels, const Calibration& wavelength, const std::vector<Line>& lines,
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

// The counts of a converter, whole numbers: a coarse one leaves most samples at the baseline.
inline Synthetic rounded(Synthetic s) {
    for (double& value : s.counts)
        value = std::round(value);
    return s;
}

// No lamp: `count` Gaussian peaks of random place, height and width over a floor of 1000 counts
// with white noise of 10 counts, from the seed.
inline std::vector<double> randomPeaks(int pixels, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    struct Peak {
        double centre, height, sigma;
    };
    std::vector<Peak> peaks;
    for (int k = 0; k < count; ++k)
        peaks.push_back(
            {uniform(random) * pixels, 500 + 30000 * uniform(random), 0.5 + 3 * uniform(random)});
    std::vector<double> counts(std::size_t(pixels), 1000.0);
    for (int p = 0; p < pixels; ++p) {
        for (const Peak& peak : peaks)
            counts[std::size_t(p)] +=
                peak.height * std::exp(-0.5 * std::pow((p - peak.centre) / peak.sigma, 2));
        counts[std::size_t(p)] = std::round(counts[std::size_t(p)] + 10 * gauss(random));
    }
    return counts;
}
