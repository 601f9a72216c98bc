/*
 * Derives the bound the averaging edit accepts and the hints that show it.
 */
#include "measurement/SetupChecks.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t ScanBufferElements = std::int64_t{1} << 26;

} // namespace

std::int32_t AveragingLimit(std::int32_t averagingLimitDivisor, std::int32_t pixelCount) {
    const std::int64_t byDivisor = 1048576 / std::max(averagingLimitDivisor, std::int32_t{1});
    // With divisor 32 and 2048 pixels, 1048576/32 = 32768 and 67108864/2048 + 1 = 32769, so the
    // exclusive limit is 32768 and at most 32767 scans of 2048 elements are summed.
    const std::int64_t byBuffer = ScanBufferElements / std::max(pixelCount, std::int32_t{1}) + 1;
    return static_cast<std::int32_t>(std::min(byDivisor, byBuffer));
}

QString AveragingBoundText(std::int32_t averagingLimitDivisor, std::int32_t pixelCount) {
    return QStringLiteral("Up to %1 scans for this device's %2 elements (a measurement holds at "
                          "most %3 elements)")
        .arg(AveragingLimit(averagingLimitDivisor, pixelCount) - 1)
        .arg(pixelCount)
        .arg(ScanBufferElements);
}

QString AveragingRangeText(std::int32_t pixelCount, bool connected) {
    if (!connected || pixelCount <= 0)
        return QStringLiteral("(1- ? )");
    // Reached only with a positive count, so the divisor is never zero.
    return QStringLiteral("(1-%1)").arg(65536u / static_cast<std::uint32_t>(pixelCount));
}
