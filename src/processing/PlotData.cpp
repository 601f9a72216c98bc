/*
 * Prepares chart and output values from summed detector counts and derives the left axis limits.
 * MakePlotData rewrites the chart's buffer in place, in a fixed order: average, save a pending
 * dark, subtract the dark, save a pending white, then scale to percent. It clears each pending
 * flag it serves and sets the matching valid flag. MakeExactValues runs the same steps in floating
 * point without touching the flags, so it must see them before MakePlotData changes them.
 * whiteWithoutLight tests a white reference against its own noise.
 */
#include "processing/PlotData.h"

#include "processing/NoiseLevel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Plotted where the sample lies below the dark level.
constexpr double BelowDarkValue = 1.0;

} // namespace

void MakePlotData(const std::vector<std::int64_t>& rawCounts, std::int32_t pixelCount,
                  std::int32_t averaging, ReferenceFlags& flags, std::vector<double>& plotValues,
                  std::vector<double>& darkReference, std::vector<double>& whiteReference) {
    if (pixelCount <= 0) {
        return;
    }
    const auto pixels = static_cast<std::size_t>(pixelCount);
    if (rawCounts.size() < pixels || plotValues.size() < pixels || darkReference.size() < pixels ||
        whiteReference.size() < pixels) {
        throw std::invalid_argument("MakePlotData: a buffer holds fewer than pixelCount entries");
    }

    for (std::size_t i = 0; i < pixels; ++i) {
        // Integer division truncates the average: 1003 counts over 4 scans plot as 250. An
        // averaging of 1 or less keeps the sum.
        plotValues[i] = averaging > 1 ? static_cast<double>(rawCounts[i] / averaging)
                                      : static_cast<double>(rawCounts[i]);
    }

    // The dark is taken before the subtraction, so the measurement that saves it is then
    // subtracted from itself and plots as 0 everywhere.
    if (flags.SaveDarkPending) {
        std::copy(plotValues.begin(), plotValues.begin() + pixelCount, darkReference.begin());
        flags.SaveDarkPending = false;
        flags.DarkValid = true;
    }

    if (flags.DarkValid) {
        for (std::size_t i = 0; i < pixels; ++i) {
            const double d = plotValues[i] - darkReference[i];
            // A sample below the dark plots as BelowDarkValue, so 100 against a dark of 120 gives
            // 1, not -20. A sample exactly at the dark stays 0.
            plotValues[i] = d >= 0 ? d : BelowDarkValue;
        }
    }

    if (flags.SaveWhitePending) {
        for (std::size_t i = 0; i < pixels; ++i) {
            // The white is saved after the dark subtraction, so it holds the light above the dark.
            whiteReference[i] = plotValues[i] < MinimumWhite ? MinimumWhite : plotValues[i];
        }
        flags.SaveWhitePending = false;
        flags.WhiteValid = true;
    }

    // In RawMode a valid white is kept but not applied. Otherwise 50 over a white of 200 plots as
    // 25.
    if (flags.WhiteValid && !flags.RawMode) {
        for (std::size_t i = 0; i < pixels; ++i) {
            plotValues[i] = plotValues[i] / whiteReference[i] * 100;
        }
    }
}

void MakeExactValues(const std::vector<std::int64_t>& rawCounts, std::int32_t pixelCount,
                     std::int32_t averaging, const ReferenceFlags& flags,
                     std::vector<double>& values, std::vector<double>& darkReference,
                     std::vector<double>& whiteReference) {
    if (pixelCount <= 0)
        return;
    const auto pixels = static_cast<std::size_t>(pixelCount);
    if (rawCounts.size() < pixels || values.size() < pixels || darkReference.size() < pixels ||
        whiteReference.size() < pixels)
        throw std::invalid_argument(
            "MakeExactValues: a buffer holds fewer than pixelCount entries");
    // Here 1003 over 4 scans gives 250.75, and a value below the dark stays negative.
    const double scans = averaging > 1 ? averaging : 1;
    // subtract and percent treat a pending request as already served, as MakePlotData would after
    // serving it.
    const bool subtract = flags.SaveDarkPending || flags.DarkValid;
    const bool percent = (flags.SaveWhitePending || flags.WhiteValid) && !flags.RawMode;
    for (std::size_t i = 0; i < pixels; ++i) {
        double value = static_cast<double>(rawCounts[i]) / scans;
        if (flags.SaveDarkPending)
            darkReference[i] = value;
        if (subtract)
            value -= darkReference[i];
        if (flags.SaveWhitePending)
            whiteReference[i] = value >= MinimumWhite ? value : MinimumWhite;
        if (percent)
            value = value / whiteReference[i] * 100;
        values[i] = value;
    }
}

std::optional<QString> whiteWithoutLight(std::span<const double> white) {
    if (white.empty())
        return std::nullopt;
    const double noise = noiseOfNeighbours(white);
    // Its zero is the dark level, so the light is counted from there.
    constexpr double LeastLight = 1;
    const double highest = *std::max_element(white.begin(), white.end());
    // The light must pass both 1 count and NoiseDeviations times the noise. With a noise of 0.5
    // the highest value must exceed 3; with 0.1 it must exceed 1.
    if (highest > std::max(LeastLight, NoiseDeviations * noise))
        return std::nullopt;
    return QString("its highest value is %1 counts, the noise about %2 counts")
        .arg(QString::number(highest, 'g', 3), QString::number(noise, 'g', 2));
}

std::optional<double> CountsModeLeftMaximum(std::int32_t resolution, BuildKind kind) {
    switch (resolution) {
    case 10:
        // The 10- and 24-bit entries exist only for the Thermal build. In any other build, nullopt
        // leaves the axis unchanged.
        return kind == BuildKind::Thermal ? std::optional<double>(1050) : std::nullopt;
    case 12:
        return 4100;
    case 16:
        return 65550;
    case 24:
        return kind == BuildKind::Thermal ? std::optional<double>(65550) : std::nullopt;
    default:
        // Any other resolution gets full scale plus headroom, e.g. 14 bits gives 16383 + 15 =
        // 16398.
        return FullScaleLeftMaximum(resolution);
    }
}

std::optional<double> FullScaleLeftMaximum(std::int32_t resolution) {
    if (resolution < 1 || resolution > 31)
        return std::nullopt;
    // The same few counts of headroom as the 16-bit axis (65535 + 15), so a saturated line stays
    // in view below the top edge.
    constexpr std::int64_t Margin = 65550 - 65535;
    // resolution is at most 31 here, so the shift fits in 64 bits.
    const std::int64_t fullScale = (std::int64_t{1} << resolution) - 1;
    return static_cast<double>(fullScale + Margin);
}
