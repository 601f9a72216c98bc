#include "tcd1304/Tcd1304Protocol.h"

#include <algorithm>

namespace tcd1304 {

namespace {

constexpr std::chrono::milliseconds LeastPatience{2000};
// The firmware's flush and the ICG periods before its ADC starts, in ICG periods.
constexpr std::int64_t StartPeriods = 3;

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

void putBigEndian(Command& command, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        command[at + i] = std::uint8_t(value >> (8 * (3 - i)));
}

} // namespace

Timing timingFor(std::int32_t milliseconds) {
    const std::int64_t ticks = std::int64_t(milliseconds) * MasterClockHz / 1000;
    const auto sh = std::uint32_t(std::max<std::int64_t>(LeastShTicks, ticks));
    const auto icg = std::uint32_t(ceilDiv(ReadoutTicks, sh) * sh);
    return {sh, icg};
}

Command encode(Timing timing, bool continuous, std::int32_t averaged) {
    Command command{'E', 'R'};
    putBigEndian(command, 2, timing.sh);
    putBigEndian(command, 6, timing.icg);
    command[10] = continuous ? 1 : 0;
    command[11] = std::uint8_t(averaged);
    return command;
}

std::chrono::milliseconds wireTime(std::int32_t baud) {
    return std::chrono::milliseconds(ceilDiv(std::int64_t(FrameBytes) * 10 * 1000, baud));
}

std::chrono::milliseconds patience(Timing timing, std::int32_t averaged, std::int32_t baud) {
    const std::int64_t ticks = (averaged + StartPeriods) * std::int64_t(timing.icg);
    const std::chrono::milliseconds board(ceilDiv(ticks * 1000, MasterClockHz));
    return std::max(LeastPatience, 3 * wireTime(baud) + board);
}

std::chrono::microseconds integrationsTime(Timing timing, std::int32_t averaged) {
    return std::chrono::microseconds(std::int64_t(averaged) * timing.icg * 1'000'000 /
                                     MasterClockHz);
}

std::vector<std::uint16_t> decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != FrameBytes)
        throw FrameError("a frame of " + std::to_string(bytes.size()) + " bytes, not " +
                         std::to_string(FrameBytes));
    std::vector<std::uint16_t> values(FrameElements);
    for (std::size_t i = 0; i < FrameElements; ++i) {
        values[i] = std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (values[i] > AdcMaximum)
            throw FrameError("element " + std::to_string(i) + " reads " +
                             std::to_string(values[i]) + ", beyond the 12-bit ADC's " +
                             std::to_string(AdcMaximum));
    }
    return values;
}

std::int32_t darkLevel(std::span<const std::uint16_t> frame) {
    std::int64_t sum = 0;
    for (std::size_t i = FirstShieldedElement; i <= LastShieldedElement; ++i)
        sum += frame[i];
    const std::int64_t count = LastShieldedElement - FirstShieldedElement + 1;
    return std::int32_t((2 * sum + count) / (2 * count));
}

void turnOver(std::span<const std::uint16_t> frame, std::span<std::int32_t> pixels) {
    const std::int32_t dark = darkLevel(frame);
    for (std::size_t p = 0; p < PixelCount; ++p)
        pixels[p] = dark - std::int32_t(frame[FirstPixelElement + p]);
}

} // namespace tcd1304
