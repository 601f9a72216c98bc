#pragma once

#include "camera/ICameraServer.h"

#include <cstdint>
#include <string>

// Scans of known counts that differ from one another: element i of scan s holds
// 1000 + 100 i + s^2, so the mean of 4 scans is 1003.5 + 100 i, where a truncating average
// gives 1003 + 100 i.
namespace KnownScans {

inline constexpr std::int32_t Pixels = 8;
inline const std::wstring Device = L"Known Scans";

inline std::int32_t count(std::size_t scan, std::size_t element) {
    return 1000 + 100 * static_cast<std::int32_t>(element) + static_cast<std::int32_t>(scan * scan);
}

// The exact mean of the first `scans` scans of an element.
inline double mean(std::size_t scans, std::size_t element) {
    double sum = 0;
    for (std::size_t s = 0; s < scans; ++s)
        sum += count(s, element);
    return sum / static_cast<double>(scans);
}

inline CountArray block(std::int32_t averaging) {
    const auto rows = static_cast<std::size_t>(averaging > 0 ? averaging : 0);
    CountArray data = CountArray::matrix(rows, Pixels);
    for (std::size_t s = 0; s < rows; ++s)
        for (std::size_t i = 0; i < std::size_t(Pixels); ++i)
            data.values[s * Pixels + i] = count(s, i);
    return data;
}

} // namespace KnownScans
