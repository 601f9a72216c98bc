#pragma once

#include <algorithm>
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

// A webcam spectroscope: a grating of 1000 lines per mm before the lens, its first order across
// `columns` columns, `pixelsPerNm` at the middle column, which sees `middleNm`; red at column 0
// when falling. A flat sensor behind a lens makes the dispersion change along the frame, so no
// cubic follows it exactly.
struct WebcamView {
    int columns;
    double pixelsPerNm;
    double middleNm;
    bool falling;
};

namespace webcam {

inline constexpr double GrooveNm = 1000;

inline double column(const WebcamView& v, double nm) {
    const double angle = std::asin(v.middleNm / GrooveNm);
    const double focal = GrooveNm * std::cos(angle) * v.pixelsPerNm;
    const double offset = focal * std::tan(std::asin(nm / GrooveNm) - angle);
    const double middle = (v.columns - 1) / 2.0;
    return v.falling ? middle - offset : middle + offset;
}

// A camera sees from about 380 to 720 nm: its infrared filter fades the red.
inline double response(double nm) {
    auto step = [](double from, double to, double x) {
        const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    return step(380, 400, nm) * (1 - step(690, 730, nm));
}

} // namespace webcam

inline Calibration webcamCalibration(const WebcamView& v) {
    const double angle = std::asin(v.middleNm / webcam::GrooveNm);
    const double focal = webcam::GrooveNm * std::cos(angle) * v.pixelsPerNm;
    const double middle = (v.columns - 1) / 2.0;
    return [=](double c) {
        const double offset = v.falling ? middle - c : c - middle;
        return webcam::GrooveNm * std::sin(angle + std::atan(offset / focal));
    };
}

// A webcam's band of `rows` rows summed per column: 8-bit rows with a dark level of 8 counts,
// Gaussian lines `width` pixels wide at half maximum (the strongest 180 counts a row), noise of
// 2 counts a row, each row rounded and clipped to 0..255.
inline Synthetic webcamSpectrum(const WebcamView& v, const std::vector<Line>& lines, double width,
                                unsigned seed, int rows = 16) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double sigma = width / 2.3548200450309493;
    std::vector<double> light(std::size_t(v.columns), 8.0);
    for (const Line& line : lines) {
        const double at = webcam::column(v, line.nm);
        const double height = 180 * line.relative * webcam::response(line.nm);
        for (int c = 0; c < v.columns; ++c)
            light[std::size_t(c)] += height * std::exp(-0.5 * std::pow((c - at) / sigma, 2));
    }
    Synthetic s{std::vector<double>(std::size_t(v.columns)), webcamCalibration(v)};
    for (int r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < light.size(); ++c)
            s.counts[c] += std::clamp(std::round(light[c] + 2 * gauss(random)), 0.0, 255.0);
    return s;
}

// The level at which a band of 8-bit rows clips.
inline double webcamSaturation(int rows = 16) {
    return 255.0 * rows;
}

// A compact fluorescent lamp as a webcam sees it: the mercury lines, the terbium and europium
// peaks of its phosphors, and their weaker side peaks.
inline const std::vector<Line> FluorescentLamp{
    {404.656, 0.30}, {407.783, 0.03}, {435.833, 0.75}, {487.7, 0.35}, {542.4, 0.55},
    {546.074, 1.00}, {576.960, 0.10}, {579.066, 0.10}, {584.9, 0.06}, {587.6, 0.06},
    {593.4, 0.06},   {599.7, 0.05},   {611.6, 0.90},   {625.7, 0.08}, {631.1, 0.15},
    {650.8, 0.12},   {662.6, 0.04},   {687.7, 0.04},   {693.7, 0.04}, {707.0, 0.06},
    {709.0, 0.06},   {712.3, 0.05}};

// A neon glow lamp: its lines from 540 to 755 nm, weak ones among them.
inline const std::vector<Line> NeonLamp{
    {540.056, 0.05}, {585.249, 0.80}, {588.190, 0.35}, {594.483, 0.45}, {597.553, 0.20},
    {602.999, 0.30}, {607.434, 0.35}, {609.616, 0.55}, {612.845, 0.08}, {614.306, 0.60},
    {616.359, 0.35}, {618.215, 0.08}, {621.728, 0.30}, {626.650, 0.35}, {630.479, 0.30},
    {633.443, 0.55}, {638.299, 0.60}, {640.225, 1.00}, {650.653, 0.60}, {653.288, 0.35},
    {659.895, 0.45}, {667.828, 0.35}, {671.704, 0.30}, {692.947, 0.55}, {703.241, 0.65},
    {717.394, 0.35}, {724.517, 0.40}, {743.890, 0.20}, {748.887, 0.12}, {753.577, 0.10},
    {754.404, 0.08}};
