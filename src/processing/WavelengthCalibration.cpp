/*
 * Builds per-pixel wavelength tables from each channel's cubic calibration and derives the x-axis
 * range from them. ComputeWavelengths fills the tables and sets WavelengthCalibrated.
 * CoverCalibratedRange then widens the range to whole nm, and FirstNonFiniteWavelength scans the
 * same per-channel span; CoverCalibratedRange relies on tables of at least that many entries.
 * evaluate is shared by the tables and ChannelWavelengths, so both give the same unrounded values.
 */
#include "processing/WavelengthCalibration.h"

#include <algorithm>
#include <cmath>

namespace {

// Evaluated in extended precision and in this fixed order, so a calibration gives the same
// table to the last bit every time.
double evaluate(const std::array<double, 4>& c, std::size_t index) {
    const auto i = static_cast<long double>(index);
    const long double a0 = c[0], a1 = c[1], a2 = c[2], a3 = c[3];
    // Computes a0 + a1 i + a2 i^2 + a3 i^3, grouped as written. long double is wider than double
    // only on some platforms.
    return static_cast<double>(((a1 * i + a0) + (a2 * i) * i) + ((a3 * i) * i) * i);
}

// To the nearest 0.01 nm, halves to the even neighbour.
double roundToHundredth(double wavelength) {
    const double scaled = wavelength * 100;
    // nearbyint follows the current rounding mode, by default nearest with ties to even: 400.125
    // scales to 40012.5 and gives 400.12.
    return std::nearbyint(scaled) / 100;
}

void ensureSize(std::vector<double>& table, std::size_t size) {
    if (table.size() < size) {
        // The table only grows: a larger table keeps its size and its entries beyond the ones
        // written.
        table.resize(size, 0.0);
    }
}

} // namespace

void ComputeWavelengths(const std::array<double, 4>& ch1, const std::array<double, 4>& ch2,
                        std::int32_t pixelCount, BuildKind kind, bool& singleChannel,
                        WavelengthTables& tables) {
    // A negative pixelCount counts as 0, which still writes index 0 in the Thermal branch.
    const auto pixels = static_cast<std::size_t>(std::max(pixelCount, 0));
    ensureSize(tables.Ch1Wavelengths, pixels + 1);
    ensureSize(tables.Ch2Wavelengths, pixels + 1);

    if (kind == BuildKind::Thermal) {
        // The Thermal build fills pixels + 1 entries, index pixels included.
        for (std::size_t i = 0; i <= pixels; ++i) {
            tables.Ch1Wavelengths[i] = roundToHundredth(evaluate(ch1, i));
        }
        // The minimum is the coefficient a0, the unrounded value at pixel 0, while the maximum is
        // the rounded table entry of the last pixel.
        tables.WavelengthMin = ch1[0];
        tables.WavelengthMax = pixels > 0 ? tables.Ch1Wavelengths[pixels - 1] : ch1[0];
        if (!singleChannel) {
            // In single-channel mode, channel 2's table keeps what it held.
            for (std::size_t i = 0; i <= pixels; ++i) {
                tables.Ch2Wavelengths[i] = evaluate(ch2, i);
            }
        }
    } else {
        singleChannel = false;
        // Each channel holds half the pixels: 2048 pixels give indexes 0 .. 1023 in both tables,
        // and later entries keep their old values.
        const std::size_t half = pixels / 2;
        for (std::size_t i = 0; i < half; ++i) {
            tables.Ch1Wavelengths[i] = roundToHundredth(evaluate(ch1, i));
        }
        tables.WavelengthMin = ch1[0];
        for (std::size_t i = 0; i < half; ++i) {
            tables.Ch2Wavelengths[i] = evaluate(ch2, i);
        }
        // Channel 2's first pixel marks the top of the range.
        tables.WavelengthMax = half > 0 ? tables.Ch2Wavelengths[0] : ch2[0];
    }
    tables.WavelengthCalibrated = true;
}

std::vector<double> ChannelWavelengths(const std::array<double, 4>& coefficients,
                                       std::size_t pixels) {
    std::vector<double> wavelengths(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        wavelengths[i] = evaluate(coefficients, i);
    return wavelengths;
}

bool MarksNoCalibration(const std::array<double, 4>& ch1) {
    return ch1[0] == 1.0;
}

void CoverCalibratedRange(WavelengthTables& tables, std::int32_t pixelCount, bool singleChannel) {
    if (!tables.WavelengthCalibrated || pixelCount <= 0)
        return;
    const auto p = static_cast<std::size_t>(pixelCount);
    // With two channels, each spans half the pixels. A pixelCount of 1 leaves none, and the range
    // stays unchanged.
    const auto perChannel = static_cast<std::ptrdiff_t>(singleChannel ? p : p / 2);
    if (perChannel == 0)
        return;
    const auto first = tables.Ch1Wavelengths.begin();
    auto [low, high] = std::minmax_element(first, first + perChannel);
    double lowest = *low, highest = *high;
    if (!singleChannel) {
        const auto second = tables.Ch2Wavelengths.begin();
        auto [low2, high2] = std::minmax_element(second, second + perChannel);
        lowest = std::min(lowest, *low2);
        highest = std::max(highest, *high2);
    }
    tables.WavelengthMin = std::floor(lowest);
    // A range of 400.3 .. 899.2 becomes 400 .. 901.
    tables.WavelengthMax = std::ceil(highest) + 1.0;
}

std::optional<PixelOfChannel> FirstNonFiniteWavelength(const WavelengthTables& tables,
                                                       std::int32_t pixelCount,
                                                       bool singleChannel) {
    const auto pixels = static_cast<std::size_t>(std::max(pixelCount, 0));
    const std::size_t perChannel = singleChannel ? pixels : pixels / 2;
    for (int channel = 1; channel <= (singleChannel ? 1 : 2); ++channel) {
        const auto& table = channel == 1 ? tables.Ch1Wavelengths : tables.Ch2Wavelengths;
        // The scan is bounded by the table's size, so a shorter table is only read up to its end.
        // Channel 1 is searched fully before channel 2.
        for (std::size_t i = 0; i < std::min(perChannel, table.size()); ++i)
            if (!std::isfinite(table[i]))
                return PixelOfChannel{channel, static_cast<std::int32_t>(i)};
    }
    return std::nullopt;
}
