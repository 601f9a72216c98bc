#include "base/NumberChars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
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

} // namespace
