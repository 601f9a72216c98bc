#pragma once

#include <array>
#include <bit>
#include <cstdint>

// Standard normal deviates (and plain random bits), fast enough to draw one per element of every
// simulated scan: the ziggurat method of Marsaglia and Tsang (2000) with 128 layers, over
// xoshiro256** (Blackman and Vigna). The layer comes from other bits than the value, so the two are
// independent. The same seed gives the same deviates.
class NormalNoise {
public:
    explicit NormalNoise(std::uint64_t seed);

    double operator()() {
        const std::uint64_t bits = next();
        const auto layer = static_cast<std::size_t>(bits & 127);
        const auto value = static_cast<std::int32_t>(bits >> 32);
        if (magnitude(value) < Layers.limit[layer])
            return value * Layers.width[layer];
        return outside(value, layer);
    }

    // 64 uniformly random bits.
    std::uint64_t next() {
        const std::uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = std::rotl(state_[3], 45);
        return result;
    }

private:
    struct Table {
        // A value whose magnitude is below limit lies inside its layer's box: accepted at once.
        std::array<std::uint32_t, 128> limit;
        std::array<double, 128> width;
        // The density at each layer's upper edge.
        std::array<double, 128> density;
    };
    static const Table Layers;
    static Table layers();

    static std::uint32_t magnitude(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        return value < 0 ? 0u - bits : bits;
    }
    // Uniform in (0, 1), never 0.
    double uniform();
    double outside(std::int32_t value, std::size_t layer);

    std::array<std::uint64_t, 4> state_;
};
