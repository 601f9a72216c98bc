#pragma once

#include "base/BuildKind.h"
#include "camera/ICameraServer.h"

#include <cstdint>
#include <vector>

// The individual scans of the latest measurement, one row per scan. Elements are kept whole, so
// devices of more than 16 bits keep every count of every scan.
using RawDataValues = std::vector<std::vector<std::int32_t>>;

// Sums the first `averaging` scans of `block` into rawCounts[0 .. pixelCount - 1] (64-bit totals,
// split into channel halves for a two-channel device). rawCounts must hold at least pixelCount
// entries. A block of the wrong shape throws std::runtime_error before the sums are touched, so
// the previous measurement is kept.
void SumScans(const CountArray& block, std::int32_t averaging, std::int32_t pixelCount,
              bool singleChannel, BuildKind kind, std::vector<std::int64_t>& rawCounts);

// Throws std::runtime_error, saying what the server returned, when a block cannot hold the
// `averaging` scans of pixelCount elements; SumScans makes the same check.
void CheckScanBlock(const CountArray& block, std::int32_t averaging, std::int32_t pixelCount);

// Keeps each of the first `averaging` scans of `block` as a row of seriesData, whole; rows after
// them are left as they are. Apart from the sums so that only a reader of the scans pays for them.
void KeepScans(const CountArray& block, std::int32_t averaging, std::int32_t pixelCount,
               RawDataValues& seriesData);
