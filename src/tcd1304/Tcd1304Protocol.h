#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The UART protocol of the TCD1304 board's firmware: a 12-byte command ('E', 'R', the SH and
// ICG periods big-endian, the continuous flag, the number of integrations the board averages),
// answered by one read-out of 3694 little-endian 16-bit ADC values.
namespace tcd1304 {

// The CCD's master clock; SH and ICG count its ticks.
inline constexpr std::int64_t MasterClockHz = 2'000'000;
inline constexpr std::uint32_t LeastShTicks = 20;
// The read-out takes 4 ticks for each of 3694 elements plus the ICG pulse: ICG may not be
// shorter.
inline constexpr std::uint32_t ReadoutTicks = 14776;
inline constexpr std::int32_t MostBoardAveraging = 15;

inline constexpr std::size_t CommandBytes = 12;
inline constexpr std::size_t FrameElements = 3694;
inline constexpr std::size_t FrameBytes = 2 * FrameElements;
// 32 leading elements (16 dummy, 13 light-shielded, 3 dummy), the pixels, 14 trailing dummies.
inline constexpr std::size_t FirstPixelElement = 32;
inline constexpr std::size_t PixelCount = 3648;
inline constexpr std::size_t FirstShieldedElement = 16;
inline constexpr std::size_t LastShieldedElement = 28;
inline constexpr std::uint16_t AdcMaximum = 4095;
inline constexpr std::int32_t AdcBits = 12;

// The longest integration SH's 32 bits hold: (2^32 - 1) ticks is 2147 s.
inline constexpr std::int32_t MostIntegrationMs = 2'147'483;

struct Timing {
    std::uint32_t sh = 0;
    std::uint32_t icg = 0;
};

// SH for the integration time (0 ms takes the shortest SH, 10 us); ICG the smallest whole
// multiple of SH that covers the read-out.
Timing timingFor(std::int32_t milliseconds);

using Command = std::array<std::uint8_t, CommandBytes>;
Command encode(Timing timing, bool continuous, std::int32_t averaged);

// How long a read-out may take before the board counts as silent: at least 2 s, or three times
// the frame's time on the wire plus the board's time for its integrations. After a command the
// firmware flushes the CCD and lets a few ICG periods pass before its ADC starts, so those count
// as integrations too.
std::chrono::milliseconds patience(Timing timing, std::int32_t averaged, std::int32_t baud);

// The least time the board takes from a command to its answer: its integrations.
std::chrono::microseconds integrationsTime(Timing timing, std::int32_t averaged);

// The time a frame takes on the wire: 10 bits a byte.
std::chrono::milliseconds wireTime(std::int32_t baud);

class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The frame's ADC values; a value beyond 12 bits means the bytes are not aligned or not a frame.
std::vector<std::uint16_t> decode(std::span<const std::uint8_t> bytes);

// Counts that rise with light: the dark level (the rounded mean of the light-shielded elements)
// less each pixel's value, the ADC reading the CCD's falling output.
void turnOver(std::span<const std::uint16_t> frame, std::span<std::int32_t> pixels);
std::int32_t darkLevel(std::span<const std::uint16_t> frame);

} // namespace tcd1304
