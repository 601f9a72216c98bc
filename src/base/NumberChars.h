#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

// Number texts written into a caller's buffer exactly as std::to_chars writes them, and read
// exactly as std::from_chars reads them, with a quick path for the values spectra mostly hold:
// whole counts, their halves, short decimals. The general conversions cost hundreds of
// instructions a number. Neither ever looks at the C locale, which QCoreApplication sets from
// the environment, so '.' is always the decimal point.

// As std::to_chars(out, out + 20, value) for an unsigned value, written inline two digits at a
// time: the program's tables write a pixel number or a count in every record.
inline char* unsignedChars(char* out, std::uint64_t value) {
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                                    "31323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374757677787980"
                                    "81828384858687888990919293949596979899";
    int length = 1;
    for (std::uint64_t bound = 10; length < 20 && value >= bound; bound *= 10)
        ++length;
    char* const end = out + length;
    char* at = end;
    for (; value >= 100; value /= 100) {
        const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
        *--at = Pairs[pair + 1];
        *--at = Pairs[pair];
    }
    if (value >= 10) {
        *--at = Pairs[2 * value + 1];
        *--at = Pairs[2 * value];
    } else {
        *--at = static_cast<char>('0' + value);
    }
    return end;
}

// Room every conversion below may need: a double in fixed notation has up to 309 integer digits.
inline constexpr std::size_t NumberCharsRoom = 400;

// As std::to_chars(out, out + NumberCharsRoom, value): the shortest text that reads back as the
// same double, fixed or scientific, whichever is shorter. Returns the end of the text.
inline char* shortestChars(char* out, double value) {
    // Up to five digits the fixed form is never longer than the scientific one ("1e+04"). The
    // conversions test for a whole number without a call (std::trunc is one on plain x86-64).
    if (value > -100000.0 && value < 100000.0) {
        const auto whole = static_cast<std::int32_t>(value);
        if (whole == value && !(whole == 0 && std::signbit(value))) {
            if (whole < 0)
                *out++ = '-';
            return unsignedChars(out, static_cast<std::uint32_t>(whole < 0 ? -whole : whole));
        }
    }
    return std::to_chars(out, out + NumberCharsRoom, value).ptr;
}

// As std::to_chars(out, out + NumberCharsRoom, value, std::chars_format::fixed, 1), which rounds
// the exact binary value as printf's %.1f does.
inline char* fixedOneDecimalChars(char* out, double value) {
    // A whole or half number below 2^52 is exact in one decimal.
    const double twice = value * 2;
    if (twice > -0x1p52 && twice < 0x1p52) {
        const auto halves = static_cast<std::int64_t>(twice);
        if (static_cast<double>(halves) == twice && !(halves == 0 && std::signbit(value))) {
            if (halves < 0)
                *out++ = '-';
            const auto magnitude = static_cast<std::uint64_t>(halves < 0 ? -halves : halves);
            out = unsignedChars(out, magnitude / 2);
            *out++ = '.';
            *out++ = magnitude % 2 ? '5' : '0';
            return out;
        }
    }
    return std::to_chars(out, out + NumberCharsRoom, value, std::chars_format::fixed, 1).ptr;
}

// Reads a text of the form [-]digits[.digits], with at most 15 digits and at least one, exactly
// as std::from_chars reads it: a whole number below 2^53 divided by an exact power of ten rounds
// once, as from_chars does. False, value untouched, for any other text, which from_chars must
// read.
inline bool readShortDecimal(std::string_view text, double& value) {
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10; };
    const bool negative = !text.empty() && text.front() == '-';
    std::size_t k = negative ? 1 : 0;
    // Unsigned, so more digits than fit wrap harmlessly before they are refused.
    std::uint64_t whole = 0;
    for (; k < text.size() && digit(text[k]); ++k)
        whole = whole * 10 + static_cast<unsigned>(text[k] - '0');
    std::size_t digits = k - (negative ? 1 : 0);
    std::size_t fraction = 0;
    if (k < text.size() && text[k] == '.') {
        const std::size_t first = ++k;
        for (; k < text.size() && digit(text[k]); ++k)
            whole = whole * 10 + static_cast<unsigned>(text[k] - '0');
        fraction = k - first;
        digits += fraction;
    }
    if (k != text.size() || digits == 0 || digits > 15)
        return false;
    double magnitude = static_cast<double>(whole);
    // One decimal of 0 or 5, the counts and their halves, needs no division, whose latency
    // dominates otherwise: whole / 10 is then exactly (whole / 5) * 0.5.
    if (fraction == 1 && whole % 5 == 0)
        magnitude = static_cast<double>(whole / 5) * 0.5;
    else if (fraction > 0)
        magnitude /= PowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}
