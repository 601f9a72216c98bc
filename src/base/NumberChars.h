#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>

// Number texts written into a caller's buffer exactly as std::to_chars writes them, with a quick
// path for the values spectra mostly hold: whole counts and their halves. The general conversions
// cost hundreds of instructions a number.

// Room every conversion below may need: a double in fixed notation has up to 309 integer digits.
inline constexpr std::size_t NumberCharsRoom = 400;

// As std::to_chars(out, out + NumberCharsRoom, value): the shortest text that reads back as the
// same double, fixed or scientific, whichever is shorter. Returns the end of the text.
inline char* shortestChars(char* out, double value) {
    // Up to five digits the fixed form is never longer than the scientific one ("1e+04").
    if (value > -100000.0 && value < 100000.0 && value == std::trunc(value) &&
        !(value == 0 && std::signbit(value)))
        return std::to_chars(out, out + 24, static_cast<std::int32_t>(value)).ptr;
    return std::to_chars(out, out + NumberCharsRoom, value).ptr;
}

// As std::to_chars(out, out + NumberCharsRoom, value, std::chars_format::fixed, 1), which rounds
// the exact binary value as printf's %.1f does.
inline char* fixedOneDecimalChars(char* out, double value) {
    // A whole or half number below 2^52 is exact in one decimal.
    const double twice = value * 2;
    if (twice > -0x1p52 && twice < 0x1p52 && twice == std::trunc(twice) &&
        !(value == 0 && std::signbit(value))) {
        const auto halves = static_cast<std::int64_t>(twice);
        if (halves < 0)
            *out++ = '-';
        const std::uint64_t magnitude = halves < 0 ? 0 - static_cast<std::uint64_t>(halves)
                                                   : static_cast<std::uint64_t>(halves);
        out = std::to_chars(out, out + 24, magnitude / 2).ptr;
        *out++ = '.';
        *out++ = magnitude % 2 ? '5' : '0';
        return out;
    }
    return std::to_chars(out, out + NumberCharsRoom, value, std::chars_format::fixed, 1).ptr;
}
