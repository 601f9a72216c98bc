#include "simulator/NormalNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The share of a standard normal distribution with |z| below the bound.
double within(double bound) {
    return std::erf(bound / std::sqrt(2.0));
}

struct Band {
    double bound;
    double expected;
};

TEST(NormalNoise, DeviatesFollowTheStandardNormalIntoTheTails) {
    NormalNoise noise(7);
    const int draws = 2'000'000;
    // Bands across the layers' boxes, their wedges and the tail beyond 3.44.
    const std::vector<Band> bands{{0.5, 0}, {1, 0}, {2, 0}, {3, 0}, {3.5, 0}, {4, 0}};
    std::vector<int> inside(bands.size(), 0);
    double sum = 0, squares = 0, fourth = 0;
    for (int k = 0; k < draws; ++k) {
        const double z = noise();
        sum += z;
        squares += z * z;
        fourth += z * z * z * z;
        for (std::size_t b = 0; b < bands.size(); ++b)
            inside[b] += std::abs(z) < bands[b].bound;
    }
    EXPECT_NEAR(sum / draws, 0.0, 0.004);
    EXPECT_NEAR(squares / draws, 1.0, 0.005);
    EXPECT_NEAR(fourth / draws, 3.0, 0.03); // a normal's kurtosis
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const double p = 1.0 - within(bands[b].bound);
        const double outside = double(draws - inside[b]) / draws;
        // Five standard errors of the share outside.
        EXPECT_NEAR(outside, p, 5 * std::sqrt(p * (1 - p) / draws) + 1e-6)
            << "beyond " << bands[b].bound;
    }
}

TEST(NormalNoise, NeighbouringDeviatesAreUncorrelated) {
    NormalNoise noise(99);
    const int draws = 1'000'000;
    double previous = noise(), products = 0;
    for (int k = 0; k < draws; ++k) {
        const double z = noise();
        products += z * previous;
        previous = z;
    }
    EXPECT_NEAR(products / draws, 0.0, 0.005);
}

TEST(NormalNoise, TheSeedDecidesTheSequence) {
    NormalNoise first(0), again(0), other(1);
    std::vector<double> a, b, c;
    for (int k = 0; k < 100; ++k) {
        a.push_back(first());
        b.push_back(again());
        c.push_back(other());
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
