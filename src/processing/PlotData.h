#pragma once

#include "base/BuildKind.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Display mode and the state of the dark and white references.
struct ReferenceFlags {
    bool RawMode = true;
    bool SaveDarkPending = false;
    bool DarkValid = false;
    bool SaveWhitePending = false;
    bool WhiteValid = false;
};

// The white reference divides, so it never falls below this.
inline constexpr double MinimumWhite = 0.01;

// Turns the summed counts of the latest measurement into the values the chart draws: the
// average per element, less the saved dark level, and in the corrected mode as percent of the
// saved white reference. Pending dark and white requests are served from this call's values.
// Every buffer must hold at least pixelCount entries.
void MakePlotData(const std::vector<std::int64_t>& rawCounts, std::int32_t pixelCount,
                  std::int32_t averaging, ReferenceFlags& flags, std::vector<double>& plotValues,
                  std::vector<double>& darkReference, std::vector<double>& whiteReference);

// The values our own outputs give (files, scripts, the chart's transforms), beside the window's:
// the exact mean of the scans, less the dark level with its sign, and in the corrected mode
// 100 x (mean - dark) / white, the white floored as the window floors it. Takes `flags` as they
// stand before MakePlotData serves the pending requests, and keeps its own references from the
// same measurement. Every buffer must hold at least pixelCount entries.
void MakeExactValues(const std::vector<std::int64_t>& rawCounts, std::int32_t pixelCount,
                     std::int32_t averaging, const ReferenceFlags& flags,
                     std::vector<double>& values, std::vector<double>& darkReference,
                     std::vector<double>& whiteReference);

// Why a white reference cannot make percent: none of its elements has light above the noise (it
// is all 0, or at or below the dark level), so every percent would be a ratio of noise. The
// noise is taken from the differences of neighbouring elements, which a spectrum's lines hardly
// move. What shows it ("its highest value is 0.01 counts, the noise about 0 counts"), or nothing
// when it can.
std::optional<QString> whiteWithoutLight(std::span<const double> white);

// The left axis maximum of the counts mode for a device resolution in bits; nullopt leaves the
// axis as it is.
std::optional<double> CountsModeLeftMaximum(std::int32_t resolution, BuildKind kind);

// The left axis maximum for a resolution outside the 10, 12, 16 and 24 bits the axis tables
// name: full scale plus the headroom of the 16-bit axis. nullopt for no converter's resolution
// (below 1 or above the 31 bits a signed 32-bit count holds).
std::optional<double> FullScaleLeftMaximum(std::int32_t resolution);
