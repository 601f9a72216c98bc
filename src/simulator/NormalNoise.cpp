#include "simulator/NormalNoise.h"

#include <cmath>

namespace {

// Where the base layer's tail begins, and the area of each layer.
constexpr double TailStart = 3.442619855899;
constexpr double LayerArea = 9.91256303526217e-3;
constexpr double Scale = 2147483648.0; // 2^31: a value's magnitude as a fraction

double halfGaussian(double x) {
    return std::exp(-0.5 * x * x);
}

} // namespace

const NormalNoise::Table NormalNoise::Layers = NormalNoise::layers();

NormalNoise::Table NormalNoise::layers() {
    Table t{};
    double edge = TailStart;
    double upper = edge;
    // The base layer holds the tail; its box is as wide as its area over the density at the edge.
    const double base = LayerArea / halfGaussian(edge);
    t.limit[0] = static_cast<std::uint32_t>(edge / base * Scale);
    t.limit[1] = 0;
    t.width[0] = base / Scale;
    t.width[127] = edge / Scale;
    t.density[0] = 1.0;
    t.density[127] = halfGaussian(edge);
    for (int i = 126; i >= 1; --i) {
        edge = std::sqrt(-2.0 * std::log(LayerArea / edge + halfGaussian(edge)));
        t.limit[static_cast<std::size_t>(i) + 1] = static_cast<std::uint32_t>(edge / upper * Scale);
        upper = edge;
        t.density[static_cast<std::size_t>(i)] = halfGaussian(edge);
        t.width[static_cast<std::size_t>(i)] = edge / Scale;
    }
    return t;
}

NormalNoise::NormalNoise(std::uint64_t seed) {
    // splitmix64 spreads any seed, 0 included, over the whole state.
    for (std::uint64_t& word : state_) {
        seed += 0x9E3779B97F4A7C15u;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        word = z ^ (z >> 31);
    }
}

double NormalNoise::uniform() {
    return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53;
}

// The rare draws outside their layer's box: the wedge between the box and the curve, or the tail.
double NormalNoise::outside(std::int32_t value, std::size_t layer) {
    for (;;) {
        const double x = value * Layers.width[layer];
        if (layer == 0) {
            double tail = 0, y = 0;
            do {
                tail = -std::log(uniform()) / TailStart;
                y = -std::log(uniform());
            } while (y + y < tail * tail);
            return value > 0 ? TailStart + tail : -TailStart - tail;
        }
        const double below = Layers.density[layer];
        if (below + uniform() * (Layers.density[layer - 1] - below) < halfGaussian(x))
            return x;
        const std::uint64_t bits = next();
        layer = static_cast<std::size_t>(bits & 127);
        value = static_cast<std::int32_t>(bits >> 32);
        if (magnitude(value) < Layers.limit[layer])
            return value * Layers.width[layer];
    }
}
