#include "processing/LampLines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace {

// NIST air wavelengths of the mercury and argon lines a pen lamp shows between 350 and 1000 nm,
// without the argon pairs near 751, 801 and 811 nm, whose members lie within 1.5 nm.
constexpr std::array<double, 20> Lines{
    365.015, 404.656, 407.783, 435.833, 546.074, 576.960, 579.066, 696.543, 706.722, 727.294,
    738.398, 763.511, 772.376, 794.818, 826.452, 842.465, 852.144, 866.794, 912.297, 922.450};

// A compact fluorescent or tube lamp: the mercury lines at their NIST air wavelengths (without
// 407.783, faint beside 404.656), and the sharpest peaks of its terbium and europium phosphors
// (Tb3+ 487.7 and 542.4, Eu3+ in Y2O3 611.6, 631.1 and 650.8 nm) as listed with the spectrum of
// a rare-earth fluorescent lamp in Wikipedia's "Fluorescent lamp", the list the Public Lab
// notes "Twin Peaks, Tb or Hg?" (C. Fastie, 2015) and "CFL Cal Error Explained" (stoft, 2015)
// calibrate webcam spectrometers with. A phosphor's peak moves by some tenths of a nm from one
// lamp to another: a calibration from it is held to 0.3 nm, not to the pen lamp's 0.05 nm.
constexpr std::array<double, 10> FluorescentLines{404.656, 435.833, 487.7, 542.4, 546.074,
                                                  576.960, 579.066, 611.6, 631.1, 650.8};

// NIST air wavelengths of the neon lines a glow lamp shows strongly between 540 and 750 nm,
// without 612.845 and 618.215, faint beside 614.306 and 616.359, and the pair near 754 nm, whose
// members lie within 1.5 nm.
constexpr std::array<double, 27> NeonLines{
    540.056, 585.249, 588.190, 594.483, 597.553, 603.000, 607.434, 609.616, 614.306,
    616.359, 621.728, 626.650, 630.479, 633.443, 638.299, 640.225, 650.653, 653.288,
    659.895, 667.828, 671.704, 692.947, 703.241, 717.394, 724.517, 743.890, 748.887};

// The pen lamp's calibration is good to 0.05 nm over the whole channel; a webcam's from the
// others to 0.3 nm between their outermost lines. The standard error may reach two fifths of
// that: the centres' errors are not all independent, the fit's own estimate is low.
// A fluorescent lamp's phosphors show side peaks beside its lines (Eu3+ 587 to 600 and 700 to
// 712 nm, Tb3+ 585 and 620 nm): a third of the peaks found may be its lines. A neon lamp's lines
// lie as close as 1.9 nm: wider than 1.8 nm they blend into peaks that a wrong dispersion matches
// as well as the right one. Its table holds only strong lines: three quarters of those in range
// must be found.
constexpr double AnyWidth = std::numeric_limits<double>::infinity();
constexpr LampTable MercuryArgon{.name = "mercury-argon",
                                 .lines = Lines,
                                 .spansTheChannel = true,
                                 .maximumRmsNm = 0.1,
                                 .maximumUncertaintyNm = 0.02,
                                 .leastPeakShare = LeastMatchedShare,
                                 .leastLineShare = LeastMatchedShare,
                                 .widestLineNm = AnyWidth};
constexpr LampTable Fluorescent{.name = "fluorescent",
                                .lines = FluorescentLines,
                                .spansTheChannel = false,
                                .maximumRmsNm = 0.3,
                                .maximumUncertaintyNm = 0.12,
                                .leastPeakShare = 1.0 / 3,
                                .leastLineShare = 0.5,
                                .widestLineNm = AnyWidth};
constexpr LampTable Neon{.name = "neon",
                         .lines = NeonLines,
                         .spansTheChannel = false,
                         .maximumRmsNm = 0.3,
                         .maximumUncertaintyNm = 0.12,
                         .leastPeakShare = 0.5,
                         .leastLineShare = 0.75,
                         .widestLineNm = 1.8};

// A Gaussian's full width at half maximum over its standard deviation.
constexpr double FwhmPerSigma = 2.3548200450309493;

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// A running median over 2w + 1 samples, taken every few samples and joined by straight lines:
// it follows a broad continuum and passes under narrow lines.
std::vector<double> baselineOf(std::span<const double> counts) {
    const std::size_t n = counts.size();
    const std::size_t w = std::max<std::size_t>(8, n / 32);
    const std::size_t step = std::max<std::size_t>(1, w / 4);
    std::vector<std::size_t> at;
    for (std::size_t g = 0; g < n; g += step)
        at.push_back(g);
    if (at.back() != n - 1)
        at.push_back(n - 1);
    std::vector<double> level;
    for (std::size_t g : at) {
        const std::size_t lo = g > w ? g - w : 0;
        const std::size_t hi = std::min(n, g + w + 1);
        level.push_back(
            median(std::vector<double>(counts.begin() + static_cast<std::ptrdiff_t>(lo),
                                       counts.begin() + static_cast<std::ptrdiff_t>(hi))));
    }
    std::vector<double> baseline(n);
    for (std::size_t k = 0; k + 1 < at.size(); ++k)
        for (std::size_t i = at[k]; i <= at[k + 1]; ++i) {
            const double t = double(i - at[k]) / double(at[k + 1] - at[k]);
            baseline[i] = level[k] + t * (level[k + 1] - level[k]);
        }
    if (at.size() == 1)
        baseline[0] = level[0];
    return baseline;
}

// A point of a weighted fit.
struct Weighted {
    long double x, y, weight;
};

// Solves the normal equations of a weighted least-squares polynomial of `degree` (up to 3)
// through `count` points, point(k) giving each, in extended precision; the coefficients over x.
// Without allocation: the matcher fits many thousands of proposals.
template <class Point>
std::optional<std::array<long double, 4>> fitPolynomial(std::size_t count, std::size_t degree,
                                                        Point point) {
    const std::size_t m = degree + 1;
    if (m > 4 || count < m)
        return std::nullopt;
    // The normal matrix holds the weighted sums of the powers of x, each power in many places.
    std::array<long double, 7> powers{};
    std::array<long double, 4> moments{};
    for (std::size_t k = 0; k < count; ++k) {
        const Weighted p = point(k);
        long double power = p.weight;
        for (std::size_t e = 0; e + 1 < 2 * m; ++e) {
            powers[e] += power;
            if (e < m)
                moments[e] += power * p.y;
            power *= p.x;
        }
    }
    std::array<std::array<long double, 5>, 4> a{};
    for (std::size_t r = 0; r < m; ++r) {
        for (std::size_t c = 0; c < m; ++c)
            a[r][c] = powers[r + c];
        a[r][m] = moments[r];
    }
    for (std::size_t col = 0; col < m; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < m; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-30L)
            return std::nullopt;
        std::swap(a[col], a[pivot]);
        for (std::size_t r = 0; r < m; ++r) {
            if (r == col)
                continue;
            const long double f = a[r][col] / a[col][col];
            for (std::size_t c = col; c <= m; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    std::array<long double, 4> coefficients{};
    for (std::size_t r = 0; r < m; ++r)
        coefficients[r] = a[r][m] / a[r][r];
    return coefficients;
}

// A weighted polynomial of up to third degree over the pixel index, fitted with the pixels scaled
// to about 1 so the normal equations stay well conditioned; point(k) gives pixel, wavelength and
// weight.
template <class Point>
std::optional<std::array<double, 4>> fitOverPixels(std::size_t count, std::size_t degree,
                                                   Point point) {
    if (count == 0)
        return std::nullopt;
    long double scale = 1.0L;
    for (std::size_t k = 0; k < count; ++k)
        scale = std::max(scale, point(k).x);
    const auto fitted = fitPolynomial(count, degree, [&](std::size_t k) {
        const Weighted p = point(k);
        return Weighted{p.x / scale, p.y, p.weight};
    });
    if (!fitted)
        return std::nullopt;
    std::array<double, 4> c{};
    long double power = 1.0L;
    for (std::size_t k = 0; k <= degree; ++k) {
        c[k] = static_cast<double>((*fitted)[k] / power);
        power *= scale;
    }
    return c;
}

struct Pair {
    double centre;
    double wavelength;
    // A centre's error falls with the line's height over the noise: its weight in a fit.
    double weight;
};

// Each known line takes the peak whose predicted wavelength is nearest it, within tolerance.
// Keeps its buffers, as the matcher pairs many thousands of times.
class Pairing {
public:
    explicit Pairing(std::span<const double> known)
        : known_(known), distance_(known.size()), nearest_(known.size()) {}

    // Into `pairs`, in the order of the known lines.
    void operator()(const std::array<double, 4>& model, std::span<const LampPeak> peaks,
                    double tolerance, std::vector<Pair>& pairs) {
        pairs.clear();
        std::fill(distance_.begin(), distance_.end(), tolerance);
        std::fill(nearest_.begin(), nearest_.end(), nullptr);
        const std::size_t count = known_.size();
        for (const LampPeak& peak : peaks) {
            const double predicted = EvaluateCubic(model, peak.centre);
            // The first line not below the prediction, and the one before it.
            std::size_t next = 0;
            for (std::size_t span = count; span > 0;) {
                const std::size_t half = span / 2;
                if (known_[next + half] < predicted) {
                    next += half + 1;
                    span -= half + 1;
                } else {
                    span = half;
                }
            }
            for (std::size_t k = next > 0 ? next - 1 : next; k <= next && k < count; ++k) {
                const double d = std::fabs(known_[k] - predicted);
                if (d < distance_[k]) {
                    distance_[k] = d;
                    nearest_[k] = &peak;
                }
            }
        }
        for (std::size_t k = 0; k < known_.size(); ++k)
            if (nearest_[k])
                pairs.push_back(
                    {nearest_[k]->centre, known_[k], nearest_[k]->height * nearest_[k]->height});
    }

private:
    std::span<const double> known_;
    std::vector<double> distance_;
    std::vector<const LampPeak*> nearest_;
};

std::optional<std::array<double, 4>> fitPairs(const std::vector<Pair>& pairs) {
    // Two points more than the unknowns, where there are that many.
    const std::size_t degree = std::min<std::size_t>(3, pairs.size() >= 3 ? pairs.size() - 2 : 1);
    return fitOverPixels(pairs.size(), degree, [&pairs](std::size_t k) {
        return Weighted{pairs[k].centre, pairs[k].wavelength, pairs[k].weight};
    });
}

// Which peaks a step of the matcher paired with which lines, hashed (FNV-1a over the numbers):
// two steps alike go on alike.
std::uint64_t fingerprint(std::size_t step, const std::vector<Pair>& pairs) {
    std::uint64_t hash = 14695981039346656037ULL;
    auto mix = [&hash](std::uint64_t word) { hash = (hash ^ word) * 1099511628211ULL; };
    mix(step);
    for (const Pair& p : pairs) {
        mix(std::bit_cast<std::uint64_t>(p.centre));
        mix(std::bit_cast<std::uint64_t>(p.wavelength));
    }
    return hash;
}

double rmsOf(const std::array<double, 4>& model, const std::vector<Pair>& pairs) {
    double sum = 0;
    for (const Pair& p : pairs) {
        const double r = EvaluateCubic(model, p.centre) - p.wavelength;
        sum += r * r;
    }
    return pairs.empty() ? 0.0 : std::sqrt(sum / double(pairs.size()));
}

// The largest standard error of a weighted cubic through the pairs between two pixels: the
// weighted scatter about it through the inverse of the normal equations.
double largestStandardError(const std::array<double, 4>& model, const std::vector<Pair>& pairs,
                            double first, double last) {
    constexpr std::size_t m = 4;
    if (pairs.size() <= m)
        return std::numeric_limits<double>::infinity();
    long double scale = std::max({1.0L, std::fabs(static_cast<long double>(first)),
                                  std::fabs(static_cast<long double>(last))});
    for (const Pair& p : pairs)
        scale = std::max(scale, std::fabs(static_cast<long double>(p.centre)));
    // The normal matrix beside the identity, reduced to the identity beside its inverse.
    std::array<std::array<long double, 2 * m>, m> a{};
    long double scatter = 0;
    for (const Pair& p : pairs) {
        const long double x = p.centre / scale;
        const long double r = EvaluateCubic(model, p.centre) - p.wavelength;
        scatter += p.weight * r * r;
        for (std::size_t row = 0; row < m; ++row)
            for (std::size_t col = 0; col < m; ++col)
                a[row][col] += p.weight * std::pow(x, static_cast<int>(row + col));
    }
    const long double variance = scatter / static_cast<long double>(pairs.size() - m);
    for (std::size_t row = 0; row < m; ++row)
        a[row][m + row] = 1;
    for (std::size_t col = 0; col < m; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < m; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        if (!(std::fabs(a[pivot][col]) > 1e-30L))
            return std::numeric_limits<double>::infinity();
        std::swap(a[col], a[pivot]);
        const long double top = a[col][col];
        for (long double& v : a[col])
            v /= top;
        for (std::size_t row = 0; row < m; ++row)
            if (row != col) {
                const long double f = a[row][col];
                for (std::size_t c = 0; c < 2 * m; ++c)
                    a[row][c] -= f * a[col][c];
            }
    }
    // A cubic's error is smooth: a few dozen pixels along the range find its largest.
    constexpr int steps = 64;
    long double largest = 0;
    for (int k = 0; k <= steps; ++k) {
        const long double x = (first + (last - first) * k / steps) / scale;
        const std::array<long double, m> v{1, x, x * x, x * x * x};
        long double quadratic = 0;
        for (std::size_t row = 0; row < m; ++row)
            for (std::size_t col = 0; col < m; ++col)
                quadratic += v[row] * a[row][m + col] * v[col];
        largest = std::max(largest, variance * quadratic);
    }
    return static_cast<double>(std::sqrt(largest));
}

std::array<double, 2> channelRange(std::int32_t pixels) {
    return {0.0, pixels - 1.0};
}

// The range a lamp's checks hold over, for lines found on a channel.
std::array<double, 2> rangeOf(std::span<const MatchedLine> lines, std::int32_t pixels,
                              bool wholeChannel) {
    if (wholeChannel || lines.empty())
        return channelRange(pixels);
    const auto [low, high] = std::minmax_element(
        lines.begin(), lines.end(),
        [](const MatchedLine& a, const MatchedLine& b) { return a.centre < b.centre; });
    return {low->centre, high->centre};
}

// A channel's fit as reported: each line's residual, the RMS, the known lines inside the
// checked range that no line matched.
ChannelFit channelFit(const std::array<double, 4>& model, const std::vector<Pair>& pairs,
                      std::span<const double> known, std::int32_t pixels, bool wholeChannel) {
    ChannelFit fit;
    fit.coefficients = model;
    for (const Pair& p : pairs)
        fit.lines.push_back(
            {p.wavelength, p.centre, EvaluateCubic(model, p.centre) - p.wavelength, p.weight});
    fit.range = rangeOf(fit.lines, pixels, wholeChannel);
    fit.uncertainty = largestStandardError(model, pairs, fit.range[0], fit.range[1]);
    fit.rms = rmsOf(model, pairs);
    const double ends[2] = {EvaluateCubic(model, fit.range[0]), EvaluateCubic(model, fit.range[1])};
    for (double line : known) {
        const bool inside =
            std::min(ends[0], ends[1]) <= line && line <= std::max(ends[0], ends[1]);
        const bool matched =
            std::any_of(fit.lines.begin(), fit.lines.end(),
                        [line](const MatchedLine& m) { return m.wavelength == line; });
        if (inside && !matched)
            fit.unmatched.push_back(line);
    }
    return fit;
}

// The smallest and largest slope of a cubic between two pixels, in nm per pixel.
std::array<double, 2> derivativeRange(const std::array<double, 4>& c, std::array<double, 2> range) {
    const auto [first, last] = range;
    auto slope = [&c](double p) { return c[1] + p * (2 * c[2] + 3 * c[3] * p); };
    double low = std::min(slope(first), slope(last)), high = std::max(slope(first), slope(last));
    if (c[3] != 0) {
        const double vertex = -c[2] / (3 * c[3]);
        if (vertex > first && vertex < last) {
            low = std::min(low, slope(vertex));
            high = std::max(high, slope(vertex));
        }
    }
    return {low, high};
}

FitFlaw flawOver(const std::array<double, 4>& coefficients, std::span<const MatchedLine> lines,
                 std::span<const double> knownLines, std::array<double, 2> range) {
    const auto [low, high] = derivativeRange(coefficients, range);
    if (!(low > 0 || high < 0))
        return FitFlaw::NotSteady;
    std::vector<MatchedLine> ordered(lines.begin(), lines.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const MatchedLine& a, const MatchedLine& b) { return a.centre < b.centre; });
    const double direction = low > 0 ? 1.0 : -1.0;
    for (std::size_t k = 1; k < ordered.size(); ++k)
        if (!(direction * (ordered[k].wavelength - ordered[k - 1].wavelength) > 0))
            return FitFlaw::OutOfOrder;
    if (!knownLines.empty()) {
        const auto [shortest, longest] = std::minmax_element(knownLines.begin(), knownLines.end());
        for (double end : range) {
            const double wavelength = EvaluateCubic(coefficients, end);
            if (!(wavelength >= *shortest - LampRangeMarginNm &&
                  wavelength <= *longest + LampRangeMarginNm))
                return FitFlaw::OutsideLamp;
        }
    }
    const auto [least, most] = DispersionRange(coefficients, range);
    if (!(most <= MaximumDispersionRatio * least))
        return FitFlaw::UnlikeAGrating;
    return FitFlaw::None;
}

} // namespace

std::span<const double> MercuryArgonLines() {
    return Lines;
}

const LampTable& LampOf(LampKind kind) {
    switch (kind) {
    case LampKind::Fluorescent:
        return Fluorescent;
    case LampKind::Neon:
        return Neon;
    case LampKind::MercuryArgon:
        break;
    }
    return MercuryArgon;
}

double EvaluateCubic(const std::array<double, 4>& c, double pixel) {
    return c[0] + pixel * (c[1] + pixel * (c[2] + pixel * c[3]));
}

std::optional<std::array<double, 4>> FitCubic(std::span<const double> pixels,
                                              std::span<const double> wavelengths) {
    if (pixels.size() < 4 || pixels.size() != wavelengths.size())
        return std::nullopt;
    return fitOverPixels(pixels.size(), 3, [&](std::size_t k) {
        return Weighted{pixels[k], wavelengths[k], 1.0L};
    });
}

std::vector<LampPeak> FindLampPeaks(std::span<const double> counts, double saturation,
                                    double signalToNoise) {
    const std::size_t n = counts.size();
    std::vector<LampPeak> peaks;
    if (n < 5)
        return peaks;
    const std::vector<double> baseline = baselineOf(counts);
    std::vector<double> above(n), deviation(n);
    for (std::size_t i = 0; i < n; ++i) {
        above[i] = counts[i] - baseline[i];
        deviation[i] = std::fabs(above[i]);
    }
    // Counts of a coarse converter mostly equal the baseline, so their deviation says nothing of
    // the noise: the rounding to the smallest step between samples is noise all the same.
    double step = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (const double d = std::fabs(counts[i + 1] - counts[i]); d > 0)
            step = std::min(step, d);
    const double rounding = std::isfinite(step) ? step / std::sqrt(12.0) : 0.0;
    const double noise = std::max(1.4826 * median(deviation), rounding);
    const double tallest = *std::max_element(above.begin(), above.end());
    // Without noise, a ripple of the continuum must not count as a line.
    const double threshold = std::max(signalToNoise * noise, 0.005 * tallest);
    if (!(tallest > threshold))
        return peaks;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // The first sample of a flat top.
        if (!(above[i] > threshold && above[i] > above[i - 1] && above[i] >= above[i + 1]))
            continue;
        // The samples above half the peak, contiguous around its top. A higher one among them
        // makes this maximum a ripple of noise on a line's top or flank; of two equal tops the
        // first is kept.
        const double half = 0.5 * above[i];
        std::size_t lo = i, hi = i;
        while (lo > 0 && above[lo - 1] > half)
            --lo;
        while (hi + 1 < n && above[hi + 1] > half)
            ++hi;
        const auto top = above.begin() + static_cast<std::ptrdiff_t>(i);
        if (std::any_of(above.begin() + static_cast<std::ptrdiff_t>(lo), top,
                        [&](double a) { return a >= above[i]; }) ||
            std::any_of(top + 1, above.begin() + static_cast<std::ptrdiff_t>(hi) + 1,
                        [&](double a) { return a > above[i]; }))
            continue;
        // Peaks' halves never overlap: a centre inside its own half keeps the peaks in order.
        const double first = std::max(0.0, double(lo) - 0.5), last = double(hi) + 0.5;
        lo = std::min(lo, i - 1);
        hi = std::max(hi, i + 1);
        bool saturated = false;
        for (std::size_t k = lo; k <= hi; ++k)
            saturated = saturated || counts[k] >= saturation;
        LampPeak peak{double(i), above[i], double(hi - lo + 1), saturated, false};
        // A Gaussian is a parabola in the logarithm; its top is the centre.
        const auto parabola = fitPolynomial(hi - lo + 1, 2, [&](std::size_t k) {
            return Weighted{double(lo + k) - double(i),
                            std::log(std::max(above[lo + k], 1e-9 * above[i])), 1.0L};
        });
        if (parabola && (*parabola)[2] < 0) {
            const long double b = (*parabola)[1], c = (*parabola)[2];
            const double centre = double(i) + static_cast<double>(-b / (2 * c));
            if (centre > first && centre < last) {
                peak.centre = centre;
                peak.width = FwhmPerSigma * static_cast<double>(std::sqrt(-1.0L / (2 * c)));
            }
        }
        peaks.push_back(peak);
    }
    std::vector<double> widths;
    for (const LampPeak& p : peaks)
        if (!p.saturated)
            widths.push_back(p.width);
    const double typical = median(widths);
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        // Half a pixel more than the typical width is noise on a line narrower than a pixel.
        const bool wide = typical > 0 && peaks[k].width > std::max(1.3 * typical, typical + 0.5);
        const bool crowded =
            (k > 0 && peaks[k].centre - peaks[k - 1].centre < 1.5 * typical) ||
            (k + 1 < peaks.size() && peaks[k + 1].centre - peaks[k].centre < 1.5 * typical);
        peaks[k].blended = wide || crowded;
    }
    return peaks;
}

std::array<double, 2> WavelengthEnds(const std::array<double, 4>& coefficients,
                                     std::int32_t pixels) {
    return {EvaluateCubic(coefficients, 0), EvaluateCubic(coefficients, pixels - 1.0)};
}

std::array<double, 2> DispersionRange(const std::array<double, 4>& coefficients,
                                      std::array<double, 2> range) {
    const auto [low, high] = derivativeRange(coefficients, range);
    if (low > 0)
        return {low, high};
    if (high < 0)
        return {-high, -low};
    return {0, std::max(-low, high)};
}

std::array<double, 2> DispersionRange(const std::array<double, 4>& coefficients,
                                      std::int32_t pixels) {
    return DispersionRange(coefficients, channelRange(pixels));
}

FitFlaw FlawOf(const std::array<double, 4>& coefficients, std::span<const MatchedLine> lines,
               std::span<const double> knownLines, std::int32_t pixels) {
    return flawOver(coefficients, lines, knownLines, channelRange(pixels));
}

FitFlaw FlawOf(const std::array<double, 4>& coefficients, std::span<const MatchedLine> lines,
               const LampTable& lamp, std::int32_t pixels) {
    return flawOver(coefficients, lines, lamp.lines, rangeOf(lines, pixels, lamp.spansTheChannel));
}

namespace {

// The typical full width at half maximum of a fit's lines, in nm: their widths in pixels through
// the dispersion where each lies.
double lineWidthOf(const ChannelFit& fit, std::span<const LampPeak> usable) {
    const auto& c = fit.coefficients;
    std::vector<double> widths;
    for (const MatchedLine& line : fit.lines)
        for (const LampPeak& p : usable)
            if (p.centre == line.centre)
                widths.push_back(p.width *
                                 std::fabs(c[1] + p.centre * (2 * c[2] + 3 * c[3] * p.centre)));
    return median(widths);
}

LampMatch matchLines(std::span<const LampPeak> peaks, const LampTable& lamp, std::int32_t pixels) {
    const std::span<const double> knownLines = lamp.lines;
    const bool wholeChannel = lamp.spansTheChannel;
    LampMatch match;
    std::vector<LampPeak> usable;
    for (const LampPeak& p : peaks)
        if (!p.saturated && !p.blended)
            usable.push_back(p);
    match.peaks = static_cast<std::size_t>(
        std::count_if(peaks.begin(), peaks.end(), [](const LampPeak& p) { return !p.saturated; }));
    match.flaw = FitFlaw::TooFewLines;
    if (usable.size() < MinimumMatchedLines || pixels < 2)
        return match;
    std::vector<double> known(knownLines.begin(), knownLines.end());
    std::sort(known.begin(), known.end());
    std::vector<LampPeak> strong = usable;
    std::sort(strong.begin(), strong.end(),
              [](const LampPeak& a, const LampPeak& b) { return a.height > b.height; });
    strong.resize(std::min<std::size_t>(strong.size(), 10));

    struct Candidate {
        ChannelFit fit;
        FitFlaw flaw;
    };
    // The best proposal without a flaw, and the best with one, for the refusal.
    std::optional<Candidate> best, bestFlawed;
    std::unordered_set<std::uint64_t> tried;
    Pairing pairing(known);
    std::vector<Pair> pairs;
    auto better = [](std::size_t lines, double rms, const std::optional<Candidate>& b) {
        return !b || lines > b->fit.lines.size() ||
               (lines == b->fit.lines.size() && rms < b->fit.rms);
    };
    for (std::size_t i = 0; i < strong.size(); ++i)
        for (std::size_t j = 0; j < strong.size(); ++j) {
            const double span = strong[j].centre - strong[i].centre;
            if (span < pixels / 20.0)
                continue;
            for (double first : known)
                for (double second : known) {
                    if (first == second)
                        continue;
                    const double dispersion = (second - first) / span;
                    // The whole channel covers between 20 and 3000 nm.
                    const double range = std::fabs(dispersion) * pixels;
                    if (range < 20 || range > 3000)
                        continue;
                    std::array<double, 4> model{first - dispersion * strong[i].centre, dispersion,
                                                0, 0};
                    // Most proposals place the strong peaks nowhere near known lines.
                    pairing(model, strong, 8.0, pairs);
                    if (pairs.size() < 4)
                        continue;
                    // Refined to a cubic through the lines paired ever more closely, ending
                    // with the one through the closest pairs. Many proposals pair the same peaks
                    // and lines at some step, and go on alike: each such step is taken once.
                    constexpr std::array<double, 5> tolerances{8.0, 3.0, 1.0, 0.3, 0.3};
                    std::optional<std::array<double, 4>> refined = model;
                    for (std::size_t step = 0; refined && step < tolerances.size(); ++step) {
                        pairing(*refined, usable, tolerances[step], pairs);
                        // Lines that are not near by now do not come later.
                        if (pairs.size() < MinimumMatchedLines ||
                            !tried.insert(fingerprint(step, pairs)).second)
                            refined.reset();
                        else
                            refined = fitPairs(pairs);
                    }
                    if (!refined)
                        continue;
                    model = *refined;
                    // Most proposals end in a match already seen: only a better one is checked.
                    const double rms = rmsOf(model, pairs);
                    if (!better(pairs.size(), rms, best) && !better(pairs.size(), rms, bestFlawed))
                        continue;
                    const ChannelFit fit = channelFit(model, pairs, known, pixels, wholeChannel);
                    const FitFlaw flaw = flawOver(fit.coefficients, fit.lines, known, fit.range);
                    auto& slot = flaw == FitFlaw::None ? best : bestFlawed;
                    if (better(pairs.size(), rms, slot))
                        slot = Candidate{fit, flaw};
                }
        }
    if (best) {
        const auto found = double(best->fit.lines.size());
        // A line under a saturated or blended peak is there all the same.
        const auto hidden =
            std::count_if(best->fit.unmatched.begin(), best->fit.unmatched.end(), [&](double line) {
                return std::any_of(peaks.begin(), peaks.end(), [&](const LampPeak& p) {
                    return (p.saturated || p.blended) &&
                           std::fabs(EvaluateCubic(best->fit.coefficients, p.centre) - line) < 2.0;
                });
            });
        const auto missing = double(best->fit.unmatched.size()) - double(hidden);
        best->fit.lineWidth = lineWidthOf(best->fit, usable);
        if (!(best->fit.lineWidth <= lamp.widestLineNm))
            best->flaw = FitFlaw::Unresolved;
        else if (found < lamp.leastPeakShare * double(match.peaks))
            best->flaw = FitFlaw::FewOfThePeaks;
        else if (found < lamp.leastLineShare * (found + missing))
            best->flaw = FitFlaw::FewOfTheLines;
        if (best->flaw == FitFlaw::None) {
            match.flaw = FitFlaw::None;
            match.fit = best->fit;
            return match;
        }
    }
    // Refused: the proposal that explained most lines says why.
    if (bestFlawed && (!best || bestFlawed->fit.lines.size() > best->fit.lines.size()))
        best = bestFlawed;
    if (best) {
        match.flaw = best->flaw;
        match.flawed = best->fit;
    }
    return match;
}

std::optional<std::array<ChannelFit, 2>>
fitAsOneDetector(const ChannelFit& ch1, const ChannelFit& ch2, std::span<const double> knownLines,
                 std::int32_t pixelsPerChannel, bool wholeChannel) {
    const double last = 2.0 * pixelsPerChannel - 1.0;
    std::vector<Pair> detector, own1, own2;
    for (const MatchedLine& m : ch1.lines) {
        detector.push_back({m.centre, m.wavelength, m.weight});
        own1.push_back({m.centre, m.wavelength, m.weight});
    }
    for (const MatchedLine& m : ch2.lines) {
        detector.push_back({last - m.centre, m.wavelength, m.weight});
        own2.push_back({m.centre, m.wavelength, m.weight});
    }
    if (detector.size() < 4 || pixelsPerChannel < 2)
        return std::nullopt;
    const auto d = fitPairs(detector);
    if (!d)
        return std::nullopt;
    const double pooled = std::sqrt((ch1.rms * ch1.rms * double(ch1.lines.size()) +
                                     ch2.rms * ch2.rms * double(ch2.lines.size())) /
                                    double(detector.size()));
    if (rmsOf(*d, detector) > std::max(2 * pooled, 0.02))
        return std::nullopt;
    // Channel 2's cubic over j is the detector's at last - j.
    const std::array<double, 4> reversed{
        (*d)[0] + last * ((*d)[1] + last * ((*d)[2] + last * (*d)[3])),
        -((*d)[1] + 2 * (*d)[2] * last + 3 * (*d)[3] * last * last), (*d)[2] + 3 * (*d)[3] * last,
        -(*d)[3]};
    std::vector<double> known(knownLines.begin(), knownLines.end());
    std::sort(known.begin(), known.end());
    std::array<ChannelFit, 2> both{
        channelFit(*d, own1, known, pixelsPerChannel, wholeChannel),
        channelFit(reversed, own2, known, pixelsPerChannel, wholeChannel)};
    // Each channel's cubic rests on the lines of both; channel 2's pixel j is detector pixel
    // last - j.
    both[0].uncertainty = largestStandardError(*d, detector, both[0].range[0], both[0].range[1]);
    both[1].uncertainty =
        largestStandardError(*d, detector, last - both[1].range[1], last - both[1].range[0]);
    return both;
}

} // namespace

LampMatch MatchLampLines(std::span<const LampPeak> peaks, std::span<const double> knownLines,
                         std::int32_t pixels) {
    LampTable lamp = MercuryArgon;
    lamp.lines = knownLines;
    return matchLines(peaks, lamp, pixels);
}

LampMatch MatchLampLines(std::span<const LampPeak> peaks, const LampTable& lamp,
                         std::int32_t pixels) {
    return matchLines(peaks, lamp, pixels);
}

std::optional<std::array<ChannelFit, 2>> FitAsOneDetector(const ChannelFit& ch1,
                                                          const ChannelFit& ch2,
                                                          std::span<const double> knownLines,
                                                          std::int32_t pixelsPerChannel) {
    return fitAsOneDetector(ch1, ch2, knownLines, pixelsPerChannel, true);
}

std::optional<std::array<ChannelFit, 2>> FitAsOneDetector(const ChannelFit& ch1,
                                                          const ChannelFit& ch2,
                                                          const LampTable& lamp,
                                                          std::int32_t pixelsPerChannel) {
    return fitAsOneDetector(ch1, ch2, lamp.lines, pixelsPerChannel, lamp.spansTheChannel);
}
