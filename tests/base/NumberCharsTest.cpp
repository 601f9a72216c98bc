#include "base/NumberChars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

std::string shortestText(double value) {
    char text[NumberCharsRoom];
    return std::string(text, shortestChars(text, value));
}

std::string fixedText(double value) {
    char text[NumberCharsRoom];
    return std::string(text, fixedOneDecimalChars(text, value));
}

std::string libraryShortest(double value) {
    char text[NumberCharsRoom];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string libraryFixed(double value) {
    char text[NumberCharsRoom];
    return std::string(
        text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr);
}

// Whole numbers and halves around every bound of the quick paths, the signed zeros, the
// non-finite values and random bit patterns of every magnitude.
std::vector<double> values() {
    std::vector<double> all;
    for (int k = -200002; k <= 200002; ++k)
        all.push_back(k / 2.0);
    for (double bound : {1e5, 0x1p51, 0x1p52, 0x1p53, 1e15, 1e16, 1e17, 1e300})
        for (double near : {std::nextafter(bound, 0.0), bound, std::nextafter(bound, 2 * bound)})
            for (double sign : {1.0, -1.0})
                for (double offset : {0.0, 0.5, 1.0})
                    all.push_back(sign * (near + offset));
    const double special[] = {0.0,
                              -0.0,
                              0.25,
                              -0.25,
                              0.05,
                              -0.04,
                              0.1,
                              1e-300,
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    all.insert(all.end(), std::begin(special), std::end(special));
    std::mt19937_64 bits(20261213);
    for (int k = 0; k < 200000; ++k)
        all.push_back(std::bit_cast<double>(bits()));
    std::uniform_real_distribution<double> counts(-70000, 70000);
    for (int k = 0; k < 200000; ++k)
        all.push_back(counts(bits));
    return all;
}

TEST(NumberChars, WriteExactlyWhatTheLibraryWrites) {
    int mismatches = 0;
    for (const double value : values()) {
        const std::string shortest = shortestText(value), fixed = fixedText(value);
        const bool same = shortest == libraryShortest(value) && fixed == libraryFixed(value);
        EXPECT_TRUE(same) << std::hexfloat << value << ": " << shortest << ", " << fixed;
        if (!same && ++mismatches == 10)
            break;
    }
}

// Whatever the text, a value read quickly is what from_chars reads of the whole text; and every
// short decimal is read quickly.
TEST(NumberChars, ShortDecimalsReadAsFromCharsReadsThem) {
    std::mt19937_64 random(7);
    const std::string alphabet = "0123456789.-+e ";
    const std::vector<std::string> fixed{"",
                                         ".",
                                         "-",
                                         "5.",
                                         ".5",
                                         "-.5",
                                         "-0",
                                         "+5",
                                         "1.2.3",
                                         "1e5",
                                         " 1",
                                         "00012.50",
                                         "123456789012345",
                                         "1234567890123456",
                                         "0.000000000000001"};
    int mismatches = 0;
    for (int k = 0; k < 400000 && mismatches < 10; ++k) {
        std::string text;
        if (k < int(fixed.size())) {
            text = fixed[std::size_t(k)];
        } else {
            const std::size_t length = random() % 20;
            for (std::size_t c = 0; c < length; ++c)
                text +=
                    random() % 8 ? alphabet[random() % 11] : alphabet[random() % alphabet.size()];
        }
        double read = 0;
        const std::optional<double> quick =
            readShortDecimal(text, read) ? std::optional(read) : std::nullopt;
        double expected = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
        const bool whole = result.ec == std::errc() && result.ptr == text.data() + text.size();
        int digits = 0;
        for (char c : text)
            digits += c >= '0' && c <= '9';
        const bool shortDecimal =
            whole && digits <= 15 && text.find_first_not_of("0123456789.-") == std::string::npos;
        const bool same = quick ? whole && std::bit_cast<std::uint64_t>(*quick) ==
                                               std::bit_cast<std::uint64_t>(expected)
                                : !shortDecimal;
        mismatches += !same;
        EXPECT_TRUE(same) << "\"" << text << "\"";
    }
}

TEST(NumberChars, UnsignedDigitsAreTheLibrarys) {
    std::mt19937_64 random(3);
    std::vector<std::uint64_t> values{
        0, 1, 9, 10, 99, 100, 65535, 4294967295u, std::numeric_limits<std::uint64_t>::max()};
    for (int k = 0; k < 100000; ++k)
        values.push_back(random() >> (random() % 64));
    for (const std::uint64_t value : values) {
        char quick[24], library[24];
        const std::string written(quick, unsignedChars(quick, value));
        EXPECT_EQ(written, std::string(library, std::to_chars(library, library + 24, value).ptr));
    }
}

} // namespace
