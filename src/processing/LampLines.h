#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The mercury and argon lines of a pen lamp, in nm at their NIST air wavelengths, the ones a line
// within 1.5 nm would blend with left out.
std::span<const double> MercuryArgonLines();

// The lamps a calibration knows: a mercury-argon pen lamp, a compact fluorescent or tube lamp,
// a neon glow lamp.
enum class LampKind { MercuryArgon, Fluorescent, Neon };

// A lamp's lines and what a calibration from them is held to.
struct LampTable {
    // As messages name it: "mercury-argon".
    const char* name;
    // In nm, ascending.
    std::span<const double> lines;
    // The pen lamp's lines span the spectrometer's channel, so every check holds over the whole
    // channel. A camera sees beyond the lines of the others: their checks hold between the
    // outermost matched lines, and beyond them the calibration is extrapolated.
    bool spansTheChannel;
    // Largest RMS residual, and largest standard error of the wavelengths where the checks hold.
    double maximumRmsNm;
    double maximumUncertaintyNm;
    // Least share of the peaks found that must be the lamp's lines, and of the lamp's lines
    // where the checks hold that must be found.
    double leastPeakShare;
    double leastLineShare;
    // Widest lines, in nm at half maximum, that keep the lamp's lines apart.
    double widestLineNm;
};

const LampTable& LampOf(LampKind kind);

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
    // The largest standard error of the fitted wavelength where the checks hold, in nm, from the
    // lines' scatter about the cubic: large where few lines hold it, beyond the last most.
    double uncertainty = 0;
    // The pixels between which the checks hold: the whole channel, or the outermost lines.
    std::array<double, 2> range{};
    // The lines' typical full width at half maximum, in nm.
    double lineWidth = 0;
};

// Lines needed for a cubic with redundancy.
inline constexpr std::size_t MinimumMatchedLines = 6;

// How far beyond the lamp's lines a calibration may reach, in nm.
inline constexpr double LampRangeMarginNm = 100;

// How much a grating's dispersion may change along a channel: its largest over its smallest.
inline constexpr double MaximumDispersionRatio = 1.5;

// What makes a fit no calibration, checked in this order, where the lamp's checks hold.
enum class FitFlaw {
    None,
    TooFewLines,    // fewer than MinimumMatchedLines matched
    NotSteady,      // the wavelengths do not rise, or fall, all along the range
    OutOfOrder,     // the matched lines do not follow the pixels in the dispersion's direction
    OutsideLamp,    // the range reaches beyond the lamp's lines by more than the margin
    UnlikeAGrating, // the dispersion changes by more than MaximumDispersionRatio
    Unresolved,     // the lines are wider than the lamp's widest
    FewOfThePeaks,  // less than the lamp's least share of the peaks found are its lines
    FewOfTheLines,  // less than the lamp's least share of its lines in range were found, as
                    // lines or under saturated or blended peaks
};

// The flaw of a cubic over a channel of `pixels` pixels, with the lines it rests on, against the
// lamp's lines; the counts of lines and peaks are the matcher's to tell. With known lines alone,
// the checks hold over the whole channel.
FitFlaw FlawOf(const std::array<double, 4>& coefficients, std::span<const MatchedLine> lines,
               std::span<const double> knownLines, std::int32_t pixels);
FitFlaw FlawOf(const std::array<double, 4>& coefficients, std::span<const MatchedLine> lines,
               const LampTable& lamp, std::int32_t pixels);

// The wavelengths at a channel's first and last pixel.
std::array<double, 2> WavelengthEnds(const std::array<double, 4>& coefficients,
                                     std::int32_t pixels);

// The smallest and largest dispersion along a channel, in nm per pixel, by magnitude; or between
// two pixels.
std::array<double, 2> DispersionRange(const std::array<double, 4>& coefficients,
                                      std::int32_t pixels);
std::array<double, 2> DispersionRange(const std::array<double, 4>& coefficients,
                                      std::array<double, 2> range);

// A pen lamp shows few peaks besides its lines, and most of its lines: at least this share of the
// peaks found must be lamp lines, and of the lamp lines inside the fitted range must be found.
inline constexpr double LeastMatchedShare = 0.5;

// A channel's match: the fit when it is a calibration; otherwise the flaw, with the fit that had
// it (none for TooFewLines), whose figures a refusal quotes.
struct LampMatch {
    std::optional<ChannelFit> fit;
    FitFlaw flaw = FitFlaw::None;
    std::optional<ChannelFit> flawed;
    // Peaks found below saturation, blended ones too.
    std::size_t peaks = 0;
};

// Matches the usable peaks (neither saturated nor blended) of one channel of `pixels` pixels to
// the known lines, with no calibration to start from: pairs of strong peaks and lines propose a
// rising or falling dispersion, which is refined to a cubic over every line it then explains; of
// the proposals without a flaw, the one that explains most lines, then with the least residual,
// wins, unless too few of the peaks or of the lamp's lines in its range are matched. Without a
// calibration, the flaw of the proposal that explained most lines. With known lines alone, the
// checks hold over the whole channel.
LampMatch MatchLampLines(std::span<const LampPeak> peaks, std::span<const double> knownLines,
                         std::int32_t pixels);
LampMatch MatchLampLines(std::span<const LampPeak> peaks, const LampTable& lamp,
                         std::int32_t pixels);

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
std::optional<std::array<ChannelFit, 2>> FitAsOneDetector(const ChannelFit& ch1,
                                                          const ChannelFit& ch2,
                                                          const LampTable& lamp,
                                                          std::int32_t pixelsPerChannel);

// The least-squares cubic through (pixel, wavelength) points; nothing for fewer than 4 points.
std::optional<std::array<double, 4>> FitCubic(std::span<const double> pixels,
                                              std::span<const double> wavelengths);

double EvaluateCubic(const std::array<double, 4>& c, double pixel);
