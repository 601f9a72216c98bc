#include "processing/LampLines.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// NIST air wavelengths of the mercury and argon lines a pen lamp shows between 350 and 1000 nm,
// without the argon pairs near 751, 801 and 811 nm, whose members lie within 1.5 nm.
constexpr std::array<double, 20> Lines{
    365.015, 404.656, 407.783, 435.833, 546.074, 576.960, 579.066, 696.543, 706.722, 727.294,
    738.398, 763.511, 772.376, 794.818, 826.452, 842.465, 852.144, 866.794, 912.297, 922.450};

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

// Solves the normal equations of a least-squares polynomial of `degree` through (x, y), in
// extended precision; the coefficients over x.
std::optional<std::vector<long double>> fitPolynomial(std::span<const long double> x,
                                                      std::span<const long double> y,
                                                      std::span<const long double> weight,
                                                      std::size_t degree) {
    const std::size_t m = degree + 1;
    if (x.size() < m)
        return std::nullopt;
    std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1, 0.0L));
    for (std::size_t k = 0; k < x.size(); ++k) {
        std::vector<long double> power(2 * m, 1.0L);
        for (std::size_t p = 1; p < 2 * m; ++p)
            power[p] = power[p - 1] * x[k];
        for (std::size_t r = 0; r < m; ++r) {
            for (std::size_t c = 0; c < m; ++c)
                a[r][c] += weight[k] * power[r + c];
            a[r][m] += weight[k] * power[r] * y[k];
        }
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
    std::vector<long double> coefficients(m);
    for (std::size_t r = 0; r < m; ++r)
        coefficients[r] = a[r][m] / a[r][r];
    return coefficients;
}

// A weighted polynomial of up to third degree over the pixel index, fitted with the pixels scaled
// to about 1 so the normal equations stay well conditioned.
std::optional<std::array<double, 4>> fitOverPixels(std::span<const double> pixels,
                                                   std::span<const double> wavelengths,
                                                   std::span<const double> weights,
                                                   std::size_t degree) {
    if (pixels.size() != wavelengths.size() || pixels.size() != weights.size() || pixels.empty())
        return std::nullopt;
    const long double scale =
        std::max(1.0L, static_cast<long double>(*std::max_element(pixels.begin(), pixels.end())));
    std::vector<long double> x, y, w;
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        x.push_back(pixels[k] / scale);
        y.push_back(wavelengths[k]);
        w.push_back(weights[k]);
    }
    const auto fitted = fitPolynomial(x, y, w, degree);
    if (!fitted)
        return std::nullopt;
    std::array<double, 4> c{};
    long double power = 1.0L;
    for (std::size_t k = 0; k < fitted->size(); ++k) {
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
std::vector<Pair> pairsFor(const std::array<double, 4>& model, std::span<const LampPeak> peaks,
                           std::span<const double> known, double tolerance) {
    std::vector<Pair> pairs;
    std::vector<double> distance(known.size(), tolerance);
    std::vector<const LampPeak*> nearest(known.size(), nullptr);
    for (const LampPeak& peak : peaks) {
        const double predicted = EvaluateCubic(model, peak.centre);
        const auto next = std::lower_bound(known.begin(), known.end(), predicted);
        for (auto it : {next, next == known.begin() ? next : next - 1}) {
            if (it == known.end())
                continue;
            const auto k = static_cast<std::size_t>(it - known.begin());
            const double d = std::fabs(*it - predicted);
            if (d < distance[k]) {
                distance[k] = d;
                nearest[k] = &peak;
            }
        }
    }
    for (std::size_t k = 0; k < known.size(); ++k)
        if (nearest[k])
            pairs.push_back(
                {nearest[k]->centre, known[k], nearest[k]->height * nearest[k]->height});
    return pairs;
}

std::optional<std::array<double, 4>> fitPairs(const std::vector<Pair>& pairs) {
    std::vector<double> x, y, w;
    for (const Pair& p : pairs) {
        x.push_back(p.centre);
        y.push_back(p.wavelength);
        w.push_back(p.weight);
    }
    // Two points more than the unknowns, where there are that many.
    const std::size_t degree = std::min<std::size_t>(3, pairs.size() >= 3 ? pairs.size() - 2 : 1);
    return fitOverPixels(x, y, w, degree);
}

double rmsOf(const std::array<double, 4>& model, const std::vector<Pair>& pairs) {
    double sum = 0;
    for (const Pair& p : pairs) {
        const double r = EvaluateCubic(model, p.centre) - p.wavelength;
        sum += r * r;
    }
    return pairs.empty() ? 0.0 : std::sqrt(sum / double(pairs.size()));
}

// A channel's fit as reported: each line's residual, the RMS, the known lines inside the
// channel's range that no line matched.
ChannelFit channelFit(const std::array<double, 4>& model, const std::vector<Pair>& pairs,
                      std::span<const double> known, std::int32_t pixels) {
    ChannelFit fit;
    fit.coefficients = model;
    for (const Pair& p : pairs)
        fit.lines.push_back(
            {p.wavelength, p.centre, EvaluateCubic(model, p.centre) - p.wavelength, p.weight});
    fit.rms = rmsOf(model, pairs);
    const double ends[2] = {EvaluateCubic(model, 0), EvaluateCubic(model, pixels - 1)};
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

} // namespace

std::span<const double> MercuryArgonLines() {
    return Lines;
}

double EvaluateCubic(const std::array<double, 4>& c, double pixel) {
    return c[0] + pixel * (c[1] + pixel * (c[2] + pixel * c[3]));
}

std::optional<std::array<double, 4>> FitCubic(std::span<const double> pixels,
                                              std::span<const double> wavelengths) {
    if (pixels.size() < 4)
        return std::nullopt;
    const std::vector<double> equal(pixels.size(), 1.0);
    return fitOverPixels(pixels, wavelengths, equal, 3);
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
    const double noise = 1.4826 * median(deviation);
    const double tallest = *std::max_element(above.begin(), above.end());
    // Without noise, a ripple of the continuum must not count as a line.
    const double threshold = std::max(signalToNoise * noise, 0.005 * tallest);
    if (!(tallest > threshold))
        return peaks;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!(above[i] > threshold && above[i] >= above[i - 1] && above[i] > above[i + 1]))
            continue;
        // The samples above half the peak, contiguous around its top.
        std::size_t lo = i, hi = i;
        while (lo > 0 && above[lo - 1] > 0.5 * above[i] && above[lo - 1] <= above[lo])
            --lo;
        while (hi + 1 < n && above[hi + 1] > 0.5 * above[i] && above[hi + 1] <= above[hi])
            ++hi;
        lo = std::min(lo, i - 1);
        hi = std::max(hi, i + 1);
        bool saturated = false;
        std::vector<double> x, y;
        for (std::size_t k = lo; k <= hi; ++k) {
            saturated = saturated || counts[k] >= saturation;
            x.push_back(double(k) - double(i));
            y.push_back(std::log(std::max(above[k], 1e-9 * above[i])));
        }
        LampPeak peak{double(i), above[i], double(hi - lo + 1), saturated, false};
        // A Gaussian is a parabola in the logarithm; its top is the centre.
        std::vector<long double> lx(x.begin(), x.end()), ly(y.begin(), y.end());
        const std::vector<long double> equal(lx.size(), 1.0L);
        if (const auto parabola = fitPolynomial(lx, ly, equal, 2); parabola && (*parabola)[2] < 0) {
            const long double b = (*parabola)[1], c = (*parabola)[2];
            const double offset = static_cast<double>(-b / (2 * c));
            if (std::fabs(offset) < 1.0) {
                peak.centre = double(i) + offset;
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
        const bool wide = typical > 0 && peaks[k].width > 1.3 * typical;
        const bool crowded =
            (k > 0 && peaks[k].centre - peaks[k - 1].centre < 1.5 * typical) ||
            (k + 1 < peaks.size() && peaks[k + 1].centre - peaks[k].centre < 1.5 * typical);
        peaks[k].blended = wide || crowded;
    }
    return peaks;
}

std::optional<ChannelFit> MatchLampLines(std::span<const LampPeak> peaks,
                                         std::span<const double> knownLines, std::int32_t pixels) {
    std::vector<LampPeak> usable;
    for (const LampPeak& p : peaks)
        if (!p.saturated && !p.blended)
            usable.push_back(p);
    if (usable.size() < MinimumMatchedLines || pixels < 2)
        return std::nullopt;
    std::vector<double> known(knownLines.begin(), knownLines.end());
    std::sort(known.begin(), known.end());
    std::vector<LampPeak> strong = usable;
    std::sort(strong.begin(), strong.end(),
              [](const LampPeak& a, const LampPeak& b) { return a.height > b.height; });
    strong.resize(std::min<std::size_t>(strong.size(), 10));

    struct Candidate {
        std::array<double, 4> model;
        std::vector<Pair> pairs;
        double rms;
    };
    std::optional<Candidate> best;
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
                    if (pairsFor(model, strong, known, 8.0).size() < 4)
                        continue;
                    std::vector<Pair> pairs;
                    bool lost = false;
                    for (double tolerance : {8.0, 3.0, 1.0, 0.3}) {
                        pairs = pairsFor(model, usable, known, tolerance);
                        const auto refined = pairs.size() >= 3 ? fitPairs(pairs) : std::nullopt;
                        if (!refined) {
                            lost = true;
                            break;
                        }
                        model = *refined;
                    }
                    if (lost)
                        continue;
                    pairs = pairsFor(model, usable, known, 0.3);
                    if (pairs.size() < MinimumMatchedLines)
                        continue;
                    const double rms = rmsOf(model, pairs);
                    if (!best || pairs.size() > best->pairs.size() ||
                        (pairs.size() == best->pairs.size() && rms < best->rms))
                        best = Candidate{model, pairs, rms};
                }
        }
    if (!best)
        return std::nullopt;
    const auto model = fitPairs(best->pairs);
    return channelFit(model ? *model : best->model, best->pairs, known, pixels);
}

std::optional<std::array<ChannelFit, 2>> FitAsOneDetector(const ChannelFit& ch1,
                                                          const ChannelFit& ch2,
                                                          std::span<const double> knownLines,
                                                          std::int32_t pixelsPerChannel) {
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
    return std::array<ChannelFit, 2>{channelFit(*d, own1, known, pixelsPerChannel),
                                     channelFit(reversed, own2, known, pixelsPerChannel)};
}
