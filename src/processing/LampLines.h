#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The mercury and argon lines of a pen lamp, in nm at their NIST air wavelengths, the ones a line
// within 1.5 nm would blend with left out.
std::span<const double> MercuryArgonLines();

// A line of the lamp found in a spectrum.
struct LampPeak {
    double centre; // pixel, to a fraction
    double height; // above the baseline
    double width;  // full width at half maximum, in pixels
    bool saturated;
    bool blended;
};

// Local maxima well above the noise of the baseline: the baseline is a running median, the noise
// the median absolute deviation from it, and a peak must stand `signalToNoise` times the noise
// above the baseline. Each centre is the top of a Gaussian fitted through the samples above half
// the peak. A peak that reaches `saturation` is marked saturated; one much wider than the others,
// or closer to a neighbour than their widths allow, is marked blended. In pixel order.
std::vector<LampPeak> FindLampPeaks(std::span<const double> counts, double saturation,
                                    double signalToNoise = 12.0);

struct MatchedLine {
    double wavelength;
    double centre;
    double residual; // fitted minus known wavelength, nm
    double weight;   // in the fit: a centre's error falls with the line's height
};

// A channel's cubic wavelength = c0 + c1 p + c2 p^2 + c3 p^3 over its pixel index p.
struct ChannelFit {
    std::array<double, 4> coefficients{};
    std::vector<MatchedLine> lines;
    double rms = 0;
    // Known lines inside the fitted range that no usable peak matched.
    std::vector<double> unmatched;
};

// Lines needed for a cubic with redundancy.
inline constexpr std::size_t MinimumMatchedLines = 6;

// Matches the usable peaks (neither saturated nor blended) of one channel of `pixels` pixels to
// the known lines, with no calibration to start from: pairs of strong peaks and lines propose a
// rising or falling dispersion, which is refined to a cubic over every line it then explains; the
// proposal that explains most lines, then with the least residual, wins. Nothing when fewer than
// MinimumMatchedLines lines match.
std::optional<ChannelFit> MatchLampLines(std::span<const LampPeak> peaks,
                                         std::span<const double> knownLines, std::int32_t pixels);

// The standard build's two channels are the halves of one detector: channel 1's pixel j is
// detector pixel j, channel 2's pixel j detector pixel 2 x pixelsPerChannel - 1 - j. Refits both
// channels' matched lines as one cubic over the detector, so each channel's cubic also rests on
// the other's lines instead of running on beyond its own last line; gives each channel's cubic over
// its own pixels. Nothing when the lines do not lie on one cubic as well as on the channels' own
// (an RMS residual above twice theirs, and above 0.02 nm).
std::optional<std::array<ChannelFit, 2>> FitAsOneDetector(const ChannelFit& ch1,
                                                          const ChannelFit& ch2,
                                                          std::span<const double> knownLines,
                                                          std::int32_t pixelsPerChannel);

// The least-squares cubic through (pixel, wavelength) points; nothing for fewer than 4 points.
std::optional<std::array<double, 4>> FitCubic(std::span<const double> pixels,
                                              std::span<const double> wavelengths);

double EvaluateCubic(const std::array<double, 4>& c, double pixel);
